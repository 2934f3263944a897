/*
 * Carries out the shell's desktop requests with GTK, GIO and the session bus. Dialogs and window
 * requests finish later on the main loop: open_dialog answers through its callback, while
 * show_window, exit and run_on_main post idle or timer sources. Opening and revealing answer at
 * once with success or an error text. exit and restart only record their outcome before ending the
 * loop, and the code that ran the loop reads it afterwards. Without an attached window, page
 * events are dropped and show requests fail.
 */
#include "shell/gtk/desktop_host.hpp"

#include <gio/gio.h>

#include <memory>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/test_switches.hpp"

namespace varduna::shell::gtk {
namespace {

// "xlsx" -> "*.[xX][lL][sS][xX]": GTK 3 patterns are case-sensitive, extensions here are not.
std::string any_case_pattern(const std::string& extension) {
    if (extension == "*") return "*";
    std::string pattern = "*.";
    for (char c : extension) {
        const char lower = static_cast<char>(g_ascii_tolower(c));
        const char upper = static_cast<char>(g_ascii_toupper(c));
        // Digits, signs and non-ASCII bytes have no case under the ASCII conversion and stand for
        // themselves; those with a meaning in glob patterns are escaped. "mp3" becomes
        // "*.[mM][pP]3".
        if (lower == upper) {
            if (c == '[' || c == ']' || c == '*' || c == '?' || c == '\\') pattern += '\\';
            pattern += c;
        } else {
            pattern += std::string("[") + lower + upper + "]";
        }
    }
    return pattern;
}

std::expected<void, std::string> launch_uri(const char* uri) {
    GError* raw = nullptr;
    // On failure GLib allocates the error and leaves it to the caller, so the handle takes it
    // before the message is copied.
    if (g_app_info_launch_default_for_uri(uri, nullptr, &raw)) return {};
    GErrorPtr error(raw);
    return std::unexpected(std::string(error ? error->message : "cannot open ") + (error ? "" : uri));
}

std::expected<void, std::string> launch_path(const std::string& path) {
    GError* raw = nullptr;
    // The conversion fails for a relative path, which is then reported and not launched.
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, &raw));
    if (!uri) {
        GErrorPtr error(raw);
        return std::unexpected(error ? std::string(error->message) : "invalid path " + path);
    }
    return launch_uri(uri.get());
}

// What a shown dialog needs when it answers: the dialog reference that open_dialog created, and
// the callback that is waiting. It belongs to the "response" handler once the signal is connected.
struct PendingDialog {
    GtkFileChooserNative* dialog;
    std::function<void(DialogChoice)> done;
};

void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    // Takes back the ownership released in open_dialog, so this handler must run only once for a
    // dialog.
    std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
    std::vector<std::string> paths;
    // With any other response the list stays empty and the callback still runs, so the requester
    // gets an answer to a cancelled dialog too.
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        for (GSList* file = files; file; file = file->next) paths.emplace_back(static_cast<char*>(file->data));
        g_slist_free_full(files, g_free);
    }
    pending->done(std::move(paths));
    // Gives up the reference from gtk_file_chooser_native_new, only now that the paths are read
    // and the callback has run.
    g_object_unref(pending->dialog);
}

}  // namespace

void DesktopHost::open_dialog(const DialogOptions& options, std::function<void(DialogChoice)> done) {
    const GtkFileChooserAction action =
        options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(options.title ? options.title->c_str() : nullptr,
                                    window_ ? window_->gtk_window() : nullptr, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, options.multiple);
    // Restricts the choice to local files, because the answer is read as file names and not as
    // URIs.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    for (const DialogFilter& filter : options.filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const std::string& extension : filter.extensions) {
            gtk_file_filter_add_pattern(gtk_filter, any_case_pattern(extension).c_str());
        }
        gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
    if (options.default_path && !options.default_path->empty()) {
        const std::string& start = *options.default_path;
        // A folder is opened and an existing file is preselected. For a missing "/data/new.csv"
        // the dialog starts in "/data" if that exists, otherwise where GTK chooses.
        if (g_file_test(start.c_str(), G_FILE_TEST_IS_DIR)) {
            gtk_file_chooser_set_current_folder(chooser, start.c_str());
        } else if (g_file_test(start.c_str(), G_FILE_TEST_EXISTS)) {
            gtk_file_chooser_set_filename(chooser, start.c_str());
        } else {
            GCharPtr folder(g_path_get_dirname(start.c_str()));
            if (g_file_test(folder.get(), G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, folder.get());
        }
    }
    auto pending = std::make_unique<PendingDialog>(PendingDialog{dialog, std::move(done)});
    g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), pending.release());
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

std::expected<void, std::string> DesktopHost::open_path(const std::string& path) { return launch_path(path); }

std::expected<void, std::string> DesktopHost::open_url(const std::string& url) { return launch_uri(url.c_str()); }

std::expected<void, std::string> DesktopHost::reveal_items(const std::vector<std::string>& paths) {
    // The file manager's own "show items" call selects the files; without one, open the folder.
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const std::string& path : paths) {
        GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
        // A path that has no URI form is left out, and the others are still shown.
        if (uri) g_variant_builder_add(&uris, "s", uri.get());
    }
    GError* raw = nullptr;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    if (bus) {
        // g_variant_new consumes the builder, so only the branch without a bus clears it. The call
        // is synchronous and holds up the calling thread for at most 3000 ms before the folder is
        // opened instead.
        GVariant* result = g_dbus_connection_call_sync(
            bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
            "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &raw);
        if (result) {
            g_variant_unref(result);
            return {};
        }
    } else {
        g_variant_builder_clear(&uris);
    }
    // Set by a failed connection or a failed call; the folder fallback gives its own result, so
    // this error is dropped.
    if (raw) g_error_free(raw);
    GCharPtr folder(g_path_get_dirname(paths.front().c_str()));
    return launch_path(folder.get());
}

bool DesktopHost::has_window(std::string_view label) const { return window_ && label == "main"; }

std::expected<void, std::string> DesktopHost::show_window(std::string_view label) {
    if (!has_window(label)) return std::unexpected("no window " + std::string(label));
    // Returning G_SOURCE_REMOVE makes the source run once, whether it was posted as an idle source
    // or as a timer.
    auto show = [](gpointer window) -> gboolean {
        static_cast<WebWindow*>(window)->show();
        return G_SOURCE_REMOVE;
    };
    if constexpr (test_switches::enabled) {
        if (const int delay = test_switches::show_delay_ms(); delay > 0) {
            g_timeout_add(static_cast<guint>(delay), show, window_);
            return {};
        }
    }
    g_idle_add(show, window_);
    return {};
}

void DesktopHost::exit(int code) {
    exit_code_ = code;
    // After the reply to the page has gone out.
    g_idle_add([](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }, nullptr);
}

// The flag outlives the event loop; the new process is started only after the loop has ended and
// the window is gone.
void DesktopHost::restart() {
    restart_ = true;
    exit(0);
}

void DesktopHost::emit_to_page(std::string_view event, const Json& payload) {
    if (!window_) return;
    // The script tests for the function first, so an event that comes before the page has
    // installed it is lost without a script error. Both dumps escape non-ASCII characters and
    // replace invalid UTF-8, where the default handling would throw.
    const std::string script = "if (typeof window.__varduna_event === \"function\") window.__varduna_event(" +
                               Json(event).dump(-1, ' ', true, Json::error_handler_t::replace) + ", " + payload.dump(-1, ' ', true, Json::error_handler_t::replace) + ");";
    window_->evaluate(script);
}

void DesktopHost::run_on_main(std::function<void()> task) {
    // The idle source owns the task until it has run on the main loop.
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    // Default priority puts the task ahead of ordinary idle sources. The last argument frees the
    // task when the source is destroyed, even if it never ran.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        owned.release(), [](gpointer data) { std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data)); });
}

}  // namespace varduna::shell::gtk
