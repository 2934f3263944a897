#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/drag_tracker.hpp"

namespace varduna::shell {
namespace {

struct Recorder {
    std::vector<std::pair<std::string, Json>> events;
    DragTracker tracker{[this](const std::string& event, const Json& payload) { events.emplace_back(event, payload); }};
    bool ask = false;
    bool finished = false;
};

Json at(int x, int y) { return {{"x", x}, {"y", y}}; }

TEST(DragTracker, DropFromOutsideBecomesEnterOverDropInPhysicalPixels) {
    Recorder r;
    ASSERT_TRUE(r.tracker.motion(true, true, 10, 20, 2, r.ask));
    EXPECT_TRUE(r.ask);  // the paths are asked for once, before the enter
    EXPECT_TRUE(r.events.empty());
    ASSERT_TRUE(r.tracker.motion(true, true, 11, 21, 2, r.ask));
    EXPECT_FALSE(r.ask);
    EXPECT_TRUE(r.events.empty());  // no over before the enter

    ASSERT_TRUE(r.tracker.paths_received({"/a b.xlsx", "/c.xlsx"}, r.finished));
    EXPECT_FALSE(r.finished);
    ASSERT_TRUE(r.tracker.motion(true, true, 30, 40, 2, r.ask));
    // The toolkit signals a leave right before the drop: it must not reach the page.
    ASSERT_TRUE(r.tracker.leave());
    ASSERT_TRUE(r.tracker.drop(31, 41, 2));
    r.tracker.settle_leave();
    ASSERT_TRUE(r.tracker.paths_received({"/a b.xlsx", "/c.xlsx"}, r.finished));
    EXPECT_TRUE(r.finished);
    EXPECT_FALSE(r.tracker.active());

    const std::vector<std::pair<std::string, Json>> expected{
        {"varduna://drag-enter", {{"paths", {"/a b.xlsx", "/c.xlsx"}}, {"position", at(22, 42)}}},
        {"varduna://drag-over", {{"position", at(60, 80)}}},
        {"varduna://drag-drop", {{"paths", {"/a b.xlsx", "/c.xlsx"}}, {"position", at(62, 82)}}},
    };
    EXPECT_EQ(r.events, expected);
}

TEST(DragTracker, LeavingAfterEnterTellsThePage) {
    Recorder r;
    r.tracker.motion(true, true, 1, 1, 1, r.ask);
    r.tracker.paths_received({"/x"}, r.finished);
    ASSERT_TRUE(r.tracker.leave());
    r.tracker.motion(true, true, 2, 2, 1, r.ask);  // came back before the idle turn: still dragging
    r.tracker.settle_leave();
    EXPECT_TRUE(r.tracker.active());
    ASSERT_TRUE(r.tracker.leave());
    r.tracker.settle_leave();
    EXPECT_FALSE(r.tracker.active());
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events.back(), (std::pair<std::string, Json>{"varduna://drag-leave", nullptr}));

    // A new drag starts afresh with a new enter.
    ASSERT_TRUE(r.tracker.motion(true, true, 5, 5, 1, r.ask));
    EXPECT_TRUE(r.ask);
}

TEST(DragTracker, DragsOfThePageAndDragsWithoutFilesAreNotTheShells) {
    Recorder r;
    EXPECT_FALSE(r.tracker.motion(false, true, 1, 1, 1, r.ask));  // from inside the program
    EXPECT_FALSE(r.tracker.motion(true, false, 1, 1, 1, r.ask));  // text, not files
    EXPECT_FALSE(r.tracker.drop(1, 1, 1));
    EXPECT_FALSE(r.tracker.leave());
    EXPECT_FALSE(r.tracker.paths_received({"/x"}, r.finished));
    EXPECT_TRUE(r.events.empty());
}

}  // namespace
}  // namespace varduna::shell
