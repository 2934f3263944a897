/*
 * Builds the program's window around a WebKit view and connects the two to the shell. Page and
 * local files are served through custom URI schemes, script messages go to the core and are
 * answered through a Responder, and outside drags pass through the drag tracker to the page's
 * events. The callbacks are static and receive the window as their data pointer, so the object
 * must stay in place while GTK or WebKit can call it. Closing the window sets destroyed_, after
 * which show and evaluate do nothing.
 */
#include "shell/gtk/web_window.hpp"

#include <utility>

#include "shell/asset_table.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/test_switches.hpp"
#include "shell/local_file_scope.hpp"

namespace varduna::shell::gtk {
namespace {

constexpr const char* file_scheme = "varduna-file";
// The light theme's background: the window's colour until the page gives its own.
constexpr const char* page_background = "#f2f0e9";

void finish(WebKitURISchemeRequest* request, int status, const char* reason, const std::string& content_type,
            const std::vector<std::uint8_t>& body) {
    const gint64 size = static_cast<gint64>(body.size());
    // g_bytes_new copies the body and the stream takes its own reference, so the caller's vector
    // may go away before WebKit has read the answer.
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

bool offers_uri_list(GdkDragContext* context) {
    const GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
    // The list belongs to the drag context and must not be freed here. Atoms are interned, so
    // comparing them compares the names.
    for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == uri_list) return true;
    }
    return false;
}

std::vector<std::string> dropped_paths(GtkSelectionData* data) {
    std::vector<std::string> paths;
    gchar** uris = gtk_selection_data_get_uris(data);
    // GTK returns null when the selection holds no URIs, hence the test in the loop; g_strfreev
    // accepts null. A URI that is not a local file yields no path and is skipped.
    for (gchar** uri = uris; uri && *uri; ++uri) {
        GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
        if (path) paths.emplace_back(path.get());
    }
    g_strfreev(uris);
    return paths;
}

}  // namespace

WebWindow::WebWindow(const config::AppContext& context, ShellCore& core, std::function<void()> on_closed)
    : context_(context),
      core_(core),
      on_closed_(std::move(on_closed)),
      drag_([this](const std::string& event, const Json& payload) { core_.events().emit(event, payload, core_.host()); }) {
    // The page's storage (localStorage and the like) lives under the user's data folder for the
    // application identifier.
    GCharPtr data_dir(g_build_filename(g_get_user_data_dir(), context.identifier.c_str(), nullptr));
    GCharPtr cache_dir(g_build_filename(g_get_user_cache_dir(), context.identifier.c_str(), nullptr));
    GObjectPtr<WebKitWebsiteDataManager> data_manager(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
        WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.get(), "base-cache-directory",
        cache_dir.get(), nullptr)));
    // The context keeps its own reference to the data manager, so the local handle may release its
    // one at the end of the constructor.
    web_context_ = webkit_web_context_new_with_website_data_manager(data_manager.get());

    const std::string page_scheme(config::page_scheme);
    webkit_web_context_register_uri_scheme(web_context_, page_scheme.c_str(), on_page_request, this, nullptr);
    webkit_web_context_register_uri_scheme(web_context_, file_scheme, on_file_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    for (const char* scheme : {page_scheme.c_str(), file_scheme}) {
        // Secure keeps WebKit from treating these schemes as insecure content; CORS-enabled lets
        // the page make cross-origin requests to them.
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }

    content_manager_ = webkit_user_content_manager_new();
    // Connected before the handler is registered, so that no message can arrive unheard. The
    // signal's detail "ipc" must equal the registered name.
    g_signal_connect(content_manager_, "script-message-with-reply-received::ipc", G_CALLBACK(on_ipc), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_, "ipc", nullptr);

    const config::WindowConfig& config = context.window;
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-javascript", gboolean(config.javascript_enabled), "enable-developer-extras", FALSE, nullptr);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                         content_manager_, "settings", settings, nullptr));
    g_object_unref(settings);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    // Without these handlers WebKit's own drag handling stays in charge and the tracker sees
    // nothing.
    if (config.drag_drop_enabled) {
        g_signal_connect(view_, "drag-motion", G_CALLBACK(on_drag_motion), this);
        g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drag_drop), this);
        g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
        g_signal_connect(view_, "drag-leave", G_CALLBACK(on_drag_leave), this);
    }

    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, config.title.c_str());
    gtk_window_set_default_size(window_, config.width, config.height);
    GdkGeometry limits{};
    limits.min_width = config.min_width;
    limits.min_height = config.min_height;
    // Only the minimum-size flag is passed, so the other fields of the geometry are ignored.
    gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(window_, config.center ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
    gtk_window_set_resizable(window_, config.resizable);
    gtk_window_set_decorated(window_, config.decorations);
    gtk_window_set_deletable(window_, config.closable);
    gtk_window_set_keep_above(window_, config.always_on_top);
    gtk_window_set_skip_taskbar_hint(window_, config.skip_taskbar);
    gtk_window_set_accept_focus(window_, config.focusable);
    gtk_window_set_focus_on_map(window_, config.focus);

    // The pixbuf does not copy the pixels, so the context's icon data must outlive it. Each row
    // takes four bytes per pixel: red, green, blue and alpha.
    GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_data(context.window_icon.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                        config::window_icon_size, config::window_icon_size,
                                                        config::window_icon_size * 4, nullptr, nullptr));
    gtk_window_set_icon(window_, icon.get());

    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    // Realized before it is first mapped: the reveal keeps it out of a window manager's hands and
    // off the screen while the page is drawn in it.
    gtk_widget_show(GTK_WIDGET(view_));
    gtk_widget_realize(GTK_WIDGET(window_));
    const Placement placement{.centre = config.center, .least_width = config.min_width, .least_height = config.min_height};
    // The callback body is compiled out of a build without the test switches.
    reveal_ = std::make_unique<WindowReveal>(window_, view_, page_background, placement, [this] {
        if constexpr (test_switches::enabled) test_switches::run_page_script(view_);
    });
}

WebWindow::~WebWindow() {
    // The idle source holds a plain pointer to this object and must not fire after it is gone.
    cancel_pending_leave();
    // If the user has already closed the window, GTK has destroyed it. Otherwise the callback is
    // cleared first, so that destroying the window here does not report a close. on_destroy still
    // runs and uses reveal_, which lives until this body has ended.
    if (!destroyed_) {
        on_closed_ = nullptr;
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
    g_object_unref(content_manager_);
    g_object_unref(web_context_);
}

void WebWindow::load() {
    const std::string uri = std::string(config::page_origin) + "/" + context_.window.url;
    webkit_web_view_load_uri(view_, uri.c_str());
}

void WebWindow::show() {
    if (!destroyed_) reveal_->show();
}

void WebWindow::evaluate(const std::string& script) {
    if (destroyed_) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

std::string WebWindow::page_origin() const {
    // Null until something has been loaded; the origin is then empty.
    const char* uri = webkit_web_view_get_uri(view_);
    if (!uri) return {};
    const std::string_view text(uri);
    const std::size_t scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos) return {};
    return std::string(text.substr(0, text.find('/', scheme_end + 3)));
}

gboolean WebWindow::on_ipc(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    GCharPtr json(jsc_value_to_json(message, 0));
    const auto parsed = parse_message(json ? json.get() : "");
    // Keeps the reply alive after this handler returns. The responder gives this reference back
    // when it answers, so it must be called exactly once; without a call the page's promise stays
    // open.
    webkit_script_message_reply_ref(reply);
    // The message only lends its context, so a reference is added for the smart pointer to
    // release.
    GObjectPtr<JSCContext> js(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))));
    // The reply may be sent after this handler has returned (a file dialog answers on "response").
    auto js_context = std::shared_ptr<JSCContext>(js.release(), [](JSCContext* c) { g_object_unref(c); });
    // Every reply, a rejection too, goes as its JSON text, which the page decodes: an error message
    // here would be a C string, cut at the first NUL of the text.
    Responder respond = [reply, js_context](Reply answer) {
        GObjectPtr<JSCValue> value(jsc_value_new_string(js_context.get(), write_reply(answer).c_str()));
        webkit_script_message_reply_return_value(reply, value.get());
        webkit_script_message_reply_unref(reply);
    };
    if (!parsed) {
        respond(reject(parsed.error()));
    } else {
        // The label and origin come from the window itself, not from the message, so the page's
        // script cannot state them.
        window->core_.handle_message(*parsed, Caller{window->context_.window.label, window->page_origin()},
                                     std::move(respond));
    }
    // TRUE tells WebKit that the reply is taken care of, even if it comes later.
    return TRUE;
}

void WebWindow::on_page_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    auto asset = serve_asset(window->context_.assets, webkit_uri_scheme_request_get_path(request));
    // An unknown path normally falls back to the page's index.html, so an error here means that
    // this is missing too or that an entry could not be decompressed.
    if (!asset) {
        const std::string text = asset.error();
        finish(request, 500, "Internal Server Error", "text/plain", std::vector<std::uint8_t>(text.begin(), text.end()));
        return;
    }
    finish(request, 200, "OK", asset->content_type, asset->bytes);
}

void WebWindow::on_file_request(WebKitURISchemeRequest* request, gpointer) {
    auto bytes = read_local_file(webkit_uri_scheme_request_get_path(request));
    // Every failure looks the same to the page: an empty 403 that does not say why the file was
    // not read.
    if (!bytes) {
        finish(request, 403, "Forbidden", "text/plain", {});
        return;
    }
    finish(request, 200, "OK", "image/png", *bytes);
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer) {
    // FALSE leaves responses to WebKit's default. The two remaining kinds are decided here, and
    // TRUE reports that.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // The closing slash belongs to the comparison: without it, a host name that merely begins with
    // the page's own would pass as well.
    const std::string page_prefix = std::string(config::page_origin) + "/";
    if (uri && std::string_view(uri).starts_with(page_prefix)) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

gboolean WebWindow::on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    // Only files dragged in from outside the program; drags inside the page stay the page's.
    bool ask_paths = false;
    const bool from_outside = gtk_drag_get_source_widget(context) == nullptr;
    // The target list is searched only for an outside drag. FALSE lets the view's own handler see
    // the motion, so drags within the page keep working.
    if (!window->drag_.motion(from_outside, from_outside && offers_uri_list(context), x, y,
                              gtk_widget_get_scale_factor(widget), ask_paths)) {
        return FALSE;
    }
    // A motion after a leave means that the pointer is back, so the drag must not be ended.
    window->cancel_pending_leave();
    // The paths come later, through on_drag_data_received. They are requested only on the first
    // motion of a drag, while the status below answers each motion and shows that a copy would be
    // accepted.
    if (ask_paths) gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

gboolean WebWindow::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    if (!window->drag_.drop(x, y, gtk_widget_get_scale_factor(widget))) return FALSE;
    // GTK signals a leave just before the drop; its idle source is no longer wanted.
    window->cancel_pending_leave();
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    return TRUE;
}

void WebWindow::on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                                      guint, guint time, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    bool finished = false;
    // Data for a drag that is not the shell's is left to the view's own handler.
    if (!window->drag_.paths_received(dropped_paths(data), finished)) return;
    // Keeps WebKit from handling the same data as well.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    // Only the answer to the drop ends the drag. TRUE reports success, and FALSE tells the source
    // not to delete its files.
    if (finished) gtk_drag_finish(context, TRUE, FALSE, time);
}

void WebWindow::on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    if (!window->drag_.leave()) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    // Waiting for an idle turn gives a following drop the chance to cancel the leave. At most one
    // source is pending, and 0 stands for none.
    if (!window->pending_leave_) window->pending_leave_ = g_idle_add(settle_leave, window);
}

gboolean WebWindow::settle_leave(gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    // Returning G_SOURCE_REMOVE destroys the source, so its number is forgotten first; otherwise
    // cancel_pending_leave could later remove a source that no longer exists.
    window->pending_leave_ = 0;
    window->drag_.settle_leave();
    return G_SOURCE_REMOVE;
}

void WebWindow::cancel_pending_leave() {
    if (pending_leave_) g_source_remove(pending_leave_);
    pending_leave_ = 0;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    // Set before anything else runs, so that a show or evaluate call from the callbacks below no
    // longer touches the destroyed widgets.
    window->destroyed_ = true;
    window->reveal_->stop();
    if (window->on_closed_) window->on_closed_();
}

}  // namespace varduna::shell::gtk
