#include "shell/gtk/window_reveal.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace varduna::shell::gtk {
namespace {

// The page's scripts run apart from the page's own, in a world of their own.
constexpr const char* script_world = "varduna-reveal";
constexpr const char* background_script = "return getComputedStyle(document.documentElement).backgroundColor;";

void call_page(WebKitWebView* view, const char* script, GCancellable* cancellable, GAsyncReadyCallback done,
               gpointer self) {
    webkit_web_view_call_async_javascript_function(view, script, -1, nullptr, script_world, nullptr, cancellable, done,
                                                   self);
}

// The script's value; nullptr after a failure. False when the call was cancelled: the reveal is
// gone, or stopped, and must not be touched.
bool finish_call(GObject* view, GAsyncResult* result, GObjectPtr<JSCValue>& value) {
    GError* raw = nullptr;
    value.reset(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw));
    GErrorPtr error(raw);
    return !(error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED));
}

// The work area of the primary monitor (of the first, when none is primary); empty without one.
GdkRectangle work_area(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle area{};
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    return area;
}

// Centred on the work area, or at its start; never before its start, where the window's
// title and first buttons would be cut off.
int place_on(int area_start, int area_length, int length, bool centre) {
    return area_start + (centre ? std::max(0, (area_length - length) / 2) : 0);
}

}  // namespace

WindowReveal::WindowReveal(GtkWindow* window, WebKitWebView* view, const char* background, Placement placement,
                           std::function<void()> shown)
    : window_(window),
      view_(view),
      placement_(placement),
      shown_(std::move(shown)),
      css_(gtk_css_provider_new()),
      page_calls_(g_cancellable_new()) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)), GTK_STYLE_PROVIDER(css_.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    GdkRGBA colour;
    gdk_rgba_parse(&colour, background);
    paint(colour);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // Mapped beyond the screen's upper-left corner and out of any window manager's hands (one would
    // bring a window it manages onto the screen): WebKit starts its renderer and draws the page in
    // the window itself, where no one sees it.
    gdk_window_set_override_redirect(gtk_widget_get_window(GTK_WIDGET(window_)), TRUE);
    // Sized for the work area before the page is drawn, so that the page is laid out once, at the
    // width that it is shown in.
    int width = 0;
    int height = 0;
    gtk_window_get_default_size(window_, &width, &height);
    if (const GdkRectangle area = work_area(window_); area.width > 0 && area.height > 0) {
        width = std::max(std::min(width, area.width), placement_.least_width);
        height = std::max(std::min(height, area.height), placement_.least_height);
        gtk_window_set_default_size(window_, width, height);
    }
    gtk_window_move(window_, -(width + 100), -(height + 100));
    gtk_widget_show(GTK_WIDGET(window_));
}

WindowReveal::~WindowReveal() { stop(); }

void WindowReveal::show() {
    if (stage_ != Stage::hidden) return;
    stage_ = Stage::revealing;
    call_page(view_, background_script, page_calls_.get(), on_background, this);
}

void WindowReveal::stop() {
    stage_ = Stage::stopped;
    g_cancellable_cancel(page_calls_.get());
}

void WindowReveal::paint(const GdkRGBA& colour) {
    webkit_web_view_set_background_color(view_, &colour);
    GCharPtr text(gdk_rgba_to_string(&colour));
    const std::string rule = std::string("window { background-color: ") + text.get() + "; }";
    gtk_css_provider_load_from_data(css_.get(), rule.c_str(), -1, nullptr);
    // The X window's own background: the server fills the window with it the moment it comes on
    // screen, before GTK has drawn anything into it.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_))) gdk_window_set_background_rgba(native, &colour);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void WindowReveal::on_background(GObject* view, GAsyncResult* result, gpointer self) {
    GObjectPtr<JSCValue> value;
    if (!finish_call(view, result, value)) return;
    auto* reveal = static_cast<WindowReveal*>(self);
    if (value && jsc_value_is_string(value.get())) {
        GCharPtr text(jsc_value_to_string(value.get()));
        GdkRGBA colour;
        if (gdk_rgba_parse(&colour, text.get()) && colour.alpha > 0) reveal->paint(colour);
    }
    reveal->come_into_place();
}

void WindowReveal::come_into_place() {
    if (stage_ != Stage::revealing) return;
    stage_ = Stage::shown;
    // The page is drawn: the window leaves its hiding place by being unmapped and mapped again, now
    // for a window manager to manage. Unmapped below GTK alone, so that the view stays mapped and
    // WebKit keeps what it has drawn for the window's next showing.
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
    gdk_window_hide(native);
    gdk_window_set_override_redirect(native, FALSE);
    // Placed before it is mapped: a window manager puts a window where it asks to be at mapping,
    // and a window first mapped anywhere else would be seen there. Not centred, it goes to the
    // work area's upper-left corner: left where it was, it would stay off the screen.
    const GdkRectangle area = work_area(window_);
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    gtk_window_move(window_, place_on(area.x, area.width, width, placement_.centre),
                    place_on(area.y, area.height, height, placement_.centre));
    gdk_window_show(native);
    gtk_window_present(window_);
    if (shown_) shown_();
}

}  // namespace varduna::shell::gtk
