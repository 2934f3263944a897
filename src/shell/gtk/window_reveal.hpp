// How the window "main" comes on screen, so that nothing is seen before the page but a flat frame
// of the page's own colour, in the window's final place. The page announces readiness while the
// window is still unmapped (an unmapped web view draws nothing), so on that request the window
// first takes the page's own background colour, asked of the page (a stored dark theme gives a dark
// window), and is then mapped straight into its place, where the page draws over that colour.
#pragma once

#include <functional>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/gobject_ptr.hpp"

namespace varduna::shell::gtk {

class WindowReveal {
public:
    // Paints `window` (realized, not mapped) and `view` in `background` until the page gives its
    // own colour. `centre`: the window's place is the centre of the primary monitor's work area;
    // otherwise it is mapped where the window manager puts it. `shown` runs once, when the window
    // has been mapped.
    WindowReveal(GtkWindow* window, WebKitWebView* view, const char* background, bool centre,
                 std::function<void()> shown);
    ~WindowReveal();
    WindowReveal(const WindowReveal&) = delete;
    WindowReveal& operator=(const WindowReveal&) = delete;

    // Starts the reveal; while it runs, nothing more; once the window is shown, raises it again.
    void show();
    // The window is being destroyed: nothing more is done to it.
    void stop();

private:
    enum class Stage { hidden, revealing, shown, stopped };

    void paint(const GdkRGBA& colour);
    void come_into_place();
    static void on_background(GObject* view, GAsyncResult* result, gpointer self);

    GtkWindow* window_;
    WebKitWebView* view_;
    bool centre_;
    std::function<void()> shown_;
    GObjectPtr<GtkCssProvider> css_;
    GObjectPtr<GCancellable> page_calls_;
    Stage stage_ = Stage::hidden;
};

}  // namespace varduna::shell::gtk
