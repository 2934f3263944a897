// The window "main": a GTK window holding the web view that shows the embedded page. It serves
// the page's own scheme and the local-file scheme, carries the page's calls to the shell core,
// turns files dragged in from outside into the page's drag-and-drop events, refuses every
// navigation away from the page, and stays unmapped until it is asked to show.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "config/app_config.hpp"
#include "shell/drag_tracker.hpp"
#include "shell/gtk/window_reveal.hpp"
#include "shell/shell_core.hpp"

namespace varduna::shell::gtk {

class WebWindow {
public:
    // Creates and realizes the window without mapping it. `on_closed` runs when it is destroyed.
    WebWindow(const config::AppContext& context, ShellCore& core, std::function<void()> on_closed);
    ~WebWindow();
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    void load();
    // Brings the window on screen with the page drawn in it (WindowReveal).
    void show();
    void evaluate(const std::string& script);
    GtkWindow* gtk_window() const { return window_; }

    // The origin ("scheme://host") of the page that the web view shows now.
    std::string page_origin() const;

private:
    static gboolean on_ipc(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer self);
    static void on_page_request(WebKitURISchemeRequest* request, gpointer self);
    static void on_file_request(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer);
    static gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer self);
    static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer self);
    static void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* data,
                                      guint info, guint time, gpointer self);
    static void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint time, gpointer self);
    static gboolean settle_leave(gpointer self);
    void cancel_pending_leave();
    static void on_destroy(GtkWidget*, gpointer self);

    const config::AppContext& context_;
    ShellCore& core_;
    std::function<void()> on_closed_;
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    WebKitWebContext* web_context_ = nullptr;
    WebKitUserContentManager* content_manager_ = nullptr;
    std::unique_ptr<WindowReveal> reveal_;
    DragTracker drag_;
    guint pending_leave_ = 0;  // GTK signals a leave before every drop: the leave waits for an idle turn
    bool destroyed_ = false;
};

}  // namespace varduna::shell::gtk
