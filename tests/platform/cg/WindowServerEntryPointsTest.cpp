/*
 * Each entry point is called on connection 1 or the main connection and must fail in its own
 * defined way: copy functions return nothing, the main connection id is 0, and status calls return
 * distinct error codes while leaving their output arguments as the checks require. A second test
 * checks the order of the standard window levels around the normal level.
 */
#include <gtest/gtest.h>

#include "platform/cf/CF.h"
#include "platform/cg/CGSWindowServer.h"
#include "platform/cg/CGWindowLevel.h"
#include "platform/cg/CGWindowList.h"

namespace cg = platform::cg;
namespace cf = platform::cf;

namespace {

// Without a window server every call answers as on a dead connection, and none crashes.
TEST(WindowServerEntryPoints, AnswerNothingWithoutAWindowServer) {
    EXPECT_FALSE(cg::CGWindowListCopyWindowInfo(cg::kCGWindowListExcludeDesktopElements, 0));
    EXPECT_EQ(cg::CGSMainConnectionID(), 0u);
    EXPECT_FALSE(
        cg::CGSCopySpacesForWindows(1, cg::kCGSAllSpacesMask, cf::makeArray({cf::makeNumber(5)})));
    cg::CGWindowLevel level = 7;
    EXPECT_EQ(cg::CGSGetWindowLevel(1, 5, &level), cg::kCGErrorInvalidConnection);
    // On a dead connection the output level keeps its prior value 7; a null output pointer is
    // reported as an illegal argument instead.
    EXPECT_EQ(level, 7);
    EXPECT_EQ(cg::CGSGetWindowLevel(1, 5, nullptr), cg::kCGErrorIllegalArgument);
    cf::TypeRef value = cf::makeNumber(1);
    EXPECT_EQ(cg::CGSCopyWindowProperty(1, 5, cg::kCGSWindowTitle, &value),
              cg::kCGErrorInvalidConnection);
    // The property output is cleared on failure, though it held a number before the call.
    EXPECT_FALSE(value);
    const cg::CGWindowID windows[] = {5};
    EXPECT_FALSE(cg::CGSHWCaptureWindowList(1, windows, 1, 0xA00));
    // A null list with a zero count also yields no capture.
    EXPECT_FALSE(cg::CGSHWCaptureWindowList(1, nullptr, 0, 0xA00));
}

TEST(WindowLevels, NormalLevelIsZeroAndFloatingPanelsStayAboveIt) {
    EXPECT_EQ(cg::CGWindowLevelForKey(cg::kCGNormalWindowLevelKey), 0);
    EXPECT_GT(cg::CGWindowLevelForKey(cg::kCGFloatingWindowLevelKey), 0);
    EXPECT_LT(cg::CGWindowLevelForKey(cg::kCGDesktopWindowLevelKey), 0);
    // A key outside the known set maps to level 0, the normal level.
    EXPECT_EQ(cg::CGWindowLevelForKey(static_cast<cg::CGWindowLevelKey>(99)), 0);
}

}  // namespace
