// How the window "main" comes on screen, so that the page is seen at once, in the window's final
// place, with nothing before it but a flat frame of the page's own colour. The window is first
// mapped off the screen, out of any window manager's hands: there WebKit starts its renderer and
// draws the page in the window itself (with no GPU that start-up takes seconds), and the page,
// drawn, announces readiness. On that request the window takes the page's own background colour,
// asked of the page (a stored dark theme gives a dark window), and is mapped again, now as an
// ordinary window, straight into its place; WebKit shows what it has already drawn.
#pragma once

#include <functional>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/gobject_ptr.hpp"

namespace varduna::shell::gtk {

class WindowReveal {
public:
    // Paints `window` (realized, not mapped) and `view` in `background` until the page gives its
    // own colour, puts `view` (in no container yet) into it and maps it off the screen.
    // `centre`: the window's place is the centre of the primary monitor's work area; otherwise it
    // is mapped where the window manager puts it. `shown` runs once, when the window has been
    // mapped.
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
