/*
 * Tests the simulated Spaces calls of the window server: the description of managed displays, the
 * listing of windows by Space, per-call overrides and failures, the desktop-excluding window list,
 * and a dynamically looked-up remote-token function. The fixture launches one application.
 * `described` flattens each display's dictionary into its Space ids and current Space; `windowsOf`
 * asks for the windows of given Spaces and returns their numbers in answer order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ax/AXRemoteToken.h"
#include "platform/cf/CF.h"
#include "platform/cg/CGError.h"
#include "platform/cg/CGSWindowServer.h"
#include "platform/cg/CGWindowList.h"
#include "platform/skylight/DynamicLoader.h"
#include "platform/skylight/SkyLight.h"
#include "sim/windowserver/WindowServerBackend.h"
#include "tests/sim/SimFixture.h"

namespace cf = platform::cf;
namespace cg = platform::cg;
namespace sl = platform::skylight;

namespace {

class SimWindowServerSpacesTest : public sim::testing::SimFixture {
  protected:
    // Display by display: its Space ids, and its current Space (absent without the key).
    struct Described {
        std::vector<std::int64_t> spaces;
        std::optional<std::int64_t> current;
        // Defaulted equality lets whole per-display vectors compare in one EXPECT_EQ.
        friend bool operator==(const Described&, const Described&) = default;
    };
    std::vector<Described> described() {
        std::vector<Described> out;
        const auto displays =
            cf::arrayOf<cf::Dictionary>(cg::CGSCopyManagedDisplaySpaces(sim::kSimConnectionID));
        for (const auto& d : displays.value()) {
            Described one;
            const auto spaces = cf::arrayOf<cf::Dictionary>(d->value(cg::kCGSSpacesKey)).value();
            for (const auto& s : spaces) {
                one.spaces.push_back(
                    cf::cast<cf::Number>(s->value(cg::kCGSSpaceIDKey))->int64Value());
            }
            // The current-Space key is optional: a display with no Space on screen leaves
            // `current` empty.
            if (auto current = cf::cast<cf::Dictionary>(d->value(cg::kCGSCurrentSpaceKey))) {
                one.current =
                    cf::cast<cf::Number>(current->value(cg::kCGSSpaceIDKey))->int64Value();
            }
            out.push_back(one);
        }
        return out;
    }

    std::vector<std::int64_t> windowsOf(std::vector<std::int64_t> spaces, std::uint32_t owner = 0) {
        std::vector<cf::TypeRef> ids;
        for (auto s : spaces) ids.push_back(cf::makeNumber(s));
        // Both tag pointers are passed, because a null clear-tags pointer makes the call answer
        // nothing, as the second test checks.
        std::uint64_t setTags = 0, clearTags = 0;
        auto answer = cg::CGSCopyWindowsWithOptionsAndTags(
            sim::kSimConnectionID, owner, cf::makeArray(std::move(ids)), 7, &setTags, &clearTags);
        std::vector<std::int64_t> out;
        const auto numbers = cf::arrayOf<cf::Number>(answer).value();
        for (const auto& n : numbers) out.push_back(n->int64Value());
        return out;
    }

    pid_t mail = world.launchApp({.name = "Mail"});
};

TEST_F(SimWindowServerSpacesTest, DescribesEachDisplaysSpacesAndItsCurrentSpace) {
    world.displays().setDisplays(
        {cg::CGRectMake(0, 0, 1512, 982), cg::CGRectMake(1512, 0, 1920, 1080)});
    // A Space added without a display goes on display 1. Ids run up from 1 in the order added, so
    // second, external and hidden are 2, 3 and 4.
    const sim::SpaceID second = world.windowServer().addSpace({});
    const sim::SpaceID external = world.windowServer().addSpace({.display = 2});
    const sim::SpaceID hidden = world.windowServer().addSpace({.display = 2});
    // The external display's current Space: the lowest one on screen, none while none shows.
    EXPECT_EQ(described(), (std::vector<Described>{{{1, second}, 1}, {{external, hidden}, {}}}));

    // Putting hidden on screen makes it display 2's current Space, being the only one shown there.
    world.windowServer().setSpaceOnScreen(hidden, true);
    EXPECT_EQ(world.windowServer().currentSpace(2), hidden);

    world.windowServer().setCurrentSpace(external);
    EXPECT_EQ(described(),
              (std::vector<Described>{{{1, second}, 1}, {{external, hidden}, external}}));
    // spaces() is indexed by id - 1, which holds because the Spaces were added in order from id 1.
    EXPECT_TRUE(world.windowServer().spaces()[external - 1].onScreen);
    EXPECT_FALSE(
        world.windowServer().spaces()[hidden - 1].onScreen);  // switching desktops hides the other
    EXPECT_TRUE(world.windowServer().spaces()[0].onScreen);   // another display's Space stays
}

TEST_F(SimWindowServerSpacesTest, ListsTheWindowsOfTheAskedSpacesInOneOrderAcrossThem) {
    const sim::SpaceID other = world.windowServer().addSpace({});
    // Each window opens in front of the ones before it. front is minimized afterwards but keeps
    // its place.
    const auto back = world.openWindow(mail, {.title = "Back"});
    const auto away = world.openWindow(mail, {.spaces = std::vector<sim::SpaceID>{other}});
    const auto front = world.openWindow(mail, {.title = "Front"});
    world.minimize(front);

    // One stacking order across Spaces, front first: asking {other, 1} still lists front before
    // back.
    EXPECT_EQ(windowsOf({other, 1}), (std::vector<std::int64_t>{front, away, back}));
    EXPECT_EQ(windowsOf({other}), (std::vector<std::int64_t>{away}));
    EXPECT_TRUE(windowsOf({1}, 77).empty());  // other owners' connections are not simulated

    std::uint64_t tags = 0;
    const auto spaces = cf::makeArray({cf::makeNumber(1)});
    // A null clear-tags pointer gets no answer.
    EXPECT_FALSE(
        cg::CGSCopyWindowsWithOptionsAndTags(sim::kSimConnectionID, 0, spaces, 7, &tags, nullptr));
    // Connection 1 is not the simulated connection, so both calls answer nothing.
    EXPECT_FALSE(cg::CGSCopyWindowsWithOptionsAndTags(1, 0, spaces, 7, &tags, &tags));
    EXPECT_FALSE(cg::CGSCopyManagedDisplaySpaces(1));
}

TEST_F(SimWindowServerSpacesTest, WholeCallsAnswerAnOverrideOrFail) {
    for (const char* call : {"CGSCopyManagedDisplaySpaces", "CGSCopyWindowsWithOptionsAndTags"}) {
        SCOPED_TRACE(call);
        // kCGNullWindowID scopes the override to the whole call rather than to one window.
        world.windowServer().overrideWindowServerCall(call, cg::kCGNullWindowID,
                                                      cf::makeString("odd"));
        std::uint64_t tags = 0;
        const auto spaces = cf::makeArray({cf::makeNumber(1)});
        auto ask = [&] {
            return std::string_view(call) == "CGSCopyManagedDisplaySpaces"
                       ? cg::CGSCopyManagedDisplaySpaces(sim::kSimConnectionID)
                       : cg::CGSCopyWindowsWithOptionsAndTags(sim::kSimConnectionID, 0, spaces, 7,
                                                              &tags, &tags);
        };
        // The override's value is returned in place of the real answer, though it is not an array.
        EXPECT_TRUE(cf::CFEqual(ask(), cf::makeString("odd")));
        world.windowServer().failWindowServerCall(call, cg::kCGNullWindowID, cg::kCGErrorFailure);
        // A failure takes the override's place and makes the call answer null.
        EXPECT_FALSE(ask());
        world.windowServer().clearWindowServerOverride(call, cg::kCGNullWindowID);
        // Clearing restores the real answer, an array.
        EXPECT_TRUE(cf::cast<cf::Array>(ask()));
    }
}

TEST_F(SimWindowServerSpacesTest, ExcludingDesktopElementsListsWindowsOnScreenOrNot) {
    const sim::SpaceID other = world.windowServer().addSpace({});
    const auto shown = world.openWindow(mail, {});
    const auto away = world.openWindow(mail, {.spaces = std::vector<sim::SpaceID>{other}});
    const auto minimized = world.openWindow(mail, {});
    world.minimize(minimized);
    const auto list = cf::arrayOf<cf::Dictionary>(
        cg::CGWindowListCopyWindowInfo(cg::kCGWindowListExcludeDesktopElements, 0));
    std::vector<std::int64_t> ids;
    for (const auto& e : list.value()) {
        ids.push_back(cf::cast<cf::Number>(e->value(cg::kCGWindowNumber))->int64Value());
    }
    // Minimized and off-Space windows are listed too, in stacking order front first: the last
    // opened, the one on the other Space, then the first.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{minimized, away, shown}));
}

TEST_F(SimWindowServerSpacesTest, FrameworkExportsTheRemoteTokenCallUnlessRemoved) {
    // Opens the framework by its path and looks up the exported function by name.
    void* handle = sl::dlopen(std::string(sl::kSkyLightPath).c_str(), RTLD_NOW);
    ASSERT_TRUE(handle);
    auto create = reinterpret_cast<sl::AXUIElementCreateWithRemoteTokenFn>(
        sl::dlsym(handle, "_AXUIElementCreateWithRemoteToken"));
    ASSERT_TRUE(create);
    const auto window = world.openWindow(mail, {});
    // A 20-byte token; its first four bytes are overwritten with the pid below, and the rest stay
    // as given.
    std::vector<std::uint8_t> token = {0,    0,    0, 0, 0, 0, 0, 0, 0x6F, 0x63,
                                       0x6F, 0x63, 1, 0, 0, 0, 0, 0, 0,    0};
    // Byte i takes bits 8i to 8i+7 of the pid, least significant first, so pid 0x1234 gives 34 12
    // 00 00.
    for (int i = 0; i < 4; ++i) token[i] = static_cast<std::uint8_t>(mail >> (8 * i));
    // The element made from the token equals the world's own element for the window.
    EXPECT_TRUE(cf::CFEqual(create(cf::makeData(token)), world.windowElement(window)));

    // Once the function is marked unavailable, later lookups of the symbol return null.
    world.skyLight().setFunctionAvailable("_AXUIElementCreateWithRemoteToken", false);
    EXPECT_EQ(sl::dlsym(handle, "_AXUIElementCreateWithRemoteToken"), nullptr);
}

}  // namespace
