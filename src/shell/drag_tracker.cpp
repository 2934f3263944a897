/*
 * Follows one outside drag at a time through four flags. motion opens the drag and asks for its
 * paths; their arrival in paths_received reports the enter or, once drop has been called, the drop
 * itself. leave only marks the drag, and settle_leave ends it unless a motion or drop has cleared
 * the mark.
 */
#include "shell/drag_tracker.hpp"

namespace varduna::shell {

void DragTracker::place(int x, int y, int scale) {
    x_ = x * scale;
    y_ = y * scale;
}

bool DragTracker::motion(bool from_outside, bool offers_files, int x, int y, int scale, bool& ask_paths) {
    ask_paths = false;
    if (!active_) {
        if (!from_outside || !offers_files) return false;
        active_ = true;
        entered_ = dropping_ = leaving_ = false;
        ask_paths = true;
        place(x, y, scale);
        return true;
    }
    leaving_ = false;
    place(x, y, scale);
    // No "drag-over" goes out before the paths have arrived, so the page sees the enter first.
    if (entered_) emit_("varduna://drag-over", {{"position", position()}});
    return true;
}

bool DragTracker::drop(int x, int y, int scale) {
    if (!active_) return false;
    leaving_ = false;
    dropping_ = true;
    place(x, y, scale);
    return true;
}

bool DragTracker::paths_received(const std::vector<std::string>& paths, bool& finished) {
    finished = false;
    if (!active_) return false;
    if (dropping_) {
        const Json payload = {{"paths", paths}, {"position", position()}};
        // Cleared before the event goes out, so a listener finds the tracker idle.
        active_ = entered_ = dropping_ = leaving_ = false;
        finished = true;
        emit_("varduna://drag-drop", payload);
    } else if (!entered_) {
        entered_ = true;
        emit_("varduna://drag-enter", {{"paths", paths}, {"position", position()}});
    }
    return true;
}

bool DragTracker::leave() {
    if (!active_) return false;
    leaving_ = true;
    return true;
}

void DragTracker::settle_leave() {
    if (!active_ || !leaving_ || dropping_) return;
    const bool entered = entered_;
    active_ = entered_ = leaving_ = false;
    if (entered) emit_("varduna://drag-leave", nullptr);
}

}  // namespace varduna::shell
