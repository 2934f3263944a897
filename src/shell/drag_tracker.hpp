// Files dragged onto the window from outside the program, turned into the page's events
// "varduna://drag-enter" {paths, position}, "varduna://drag-over" {position},
// "varduna://drag-drop" {paths, position} and "varduna://drag-leave" null. Positions are physical
// pixels (logical pixels times the scale factor). The toolkit glue feeds it what the window sees.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/host.hpp"

namespace varduna::shell {

class DragTracker {
public:
    using Emit = std::function<void(const std::string& event, const Json& payload)>;
    explicit DragTracker(Emit emit) : emit_(std::move(emit)) {}

    // A pointer motion of a drag over the view. True when the drag is the shell's (it comes from
    // outside the program and offers a list of files); `ask_paths` then says whether the glue must
    // ask for the dragged paths. False: the drag belongs to the page.
    bool motion(bool from_outside, bool offers_files, int x, int y, int scale, bool& ask_paths);
    // The drop; true when it is the shell's (the glue asks for the paths once more).
    bool drop(int x, int y, int scale);
    // The paths asked for. True when they were the shell's; `finished` tells the glue to end the drop.
    bool paths_received(const std::vector<std::string>& paths, bool& finished);
    // The pointer left (or is about to drop: toolkits signal a leave before every drop). True when
    // the drag is the shell's; the glue then calls settle_leave() on its next idle turn.
    bool leave();
    // Emits the leave unless a drop or a motion came in between.
    void settle_leave();

    bool active() const { return active_; }

private:
    Json position() const { return {{"x", x_}, {"y", y_}}; }
    void place(int x, int y, int scale);

    Emit emit_;
    bool active_ = false;
    bool entered_ = false;
    bool dropping_ = false;
    bool leaving_ = false;
    int x_ = 0, y_ = 0;
};

}  // namespace varduna::shell
