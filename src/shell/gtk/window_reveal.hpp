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

// Where the window comes on screen: the centre of the primary monitor's work area, or its upper-left
// corner. Either way it is made no larger than the work area, down to its least size, and a window
// that is still larger has its upper-left corner on the work area: a small screen shows the
// window's title and buttons whole.
struct Placement {
    bool centre = true;
    int least_width = 0;
    int least_height = 0;
};

class WindowReveal {
public:
    // Paints `window` (realized, not mapped) and `view` in `background` until the page gives its
    // own colour, puts `view` (in no container yet) into it, fits the window's size to the work
    // area and maps it off the screen. `shown` runs once, when the window has been mapped.
    WindowReveal(GtkWindow* window, WebKitWebView* view, const char* background, Placement placement,
                 std::function<void()> shown);
    ~WindowReveal();
    WindowReveal(const WindowReveal&) = delete;
    WindowReveal& operator=(const WindowReveal&) = delete;

    // Starts the reveal; once it has started, nothing more: a window shown stays as its user left
    // it (minimised, behind another, wherever it was moved).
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
    Placement placement_;
    std::function<void()> shown_;
    GObjectPtr<GtkCssProvider> css_;
    GObjectPtr<GCancellable> page_calls_;
    Stage stage_ = Stage::hidden;
};

}  // namespace varduna::shell::gtk
