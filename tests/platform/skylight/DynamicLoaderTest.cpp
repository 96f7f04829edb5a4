/*
 * Checks the SkyLight dlopen, dlsym and dlclose functions against a fake backend registered with
 * installBackend. With no backend nothing opens. With one, only the SkyLight path opens, and each
 * open returns the same handle. dlsym returns a callable pointer only for a name that the backend
 * reports and that the loader has a function for. Calls through that pointer reach the backend.
 * Once the backend is removed, those calls and the direct functions return failure values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "platform/cf/Array.h"
#include "platform/cf/Number.h"
#include "platform/skylight/DynamicLoader.h"
#include "platform/skylight/SkyLight.h"

namespace sl = platform::skylight;

namespace {

// A framework with a chosen set of functions, recording the Spaces it is asked to show.
class FakeSkyLight final : public sl::Backend {
  public:
    // hasSymbol answers from this set, so the test's dlsym results follow from it.
    std::set<std::string> symbols = {"SLSShowSpaces", "SLSSpaceCreate", "NotAStandInFunction"};
    // Adds up the counts of the arrays passed to showSpaces.
    int shown = 0;

    bool isLoadable(std::string_view path) override { return path == sl::kSkyLightPath; }
    bool hasSymbol(std::string_view, std::string_view symbol) override {
        return symbols.contains(std::string(symbol));
    }
    std::int32_t setFrontProcessWithOptions(sl::ProcessSerialNumber, sl::CGWindowID,
                                            std::uint32_t) override {
        return 0;
    }
    std::int32_t postEventRecordTo(sl::ProcessSerialNumber,
                                   std::span<const std::uint8_t>) override {
        return 0;
    }
    sl::CGSSpaceID spaceCreate(sl::CGSConnectionID, std::int32_t,
                               const platform::cf::TypeRef&) override {
        return 9;
    }
    std::int32_t spaceSetAbsoluteLevel(sl::CGSConnectionID, sl::CGSSpaceID, std::int32_t) override {
        return 0;
    }
    std::int32_t showSpaces(sl::CGSConnectionID, const platform::cf::ArrayRef& spaces) override {
        shown += static_cast<int>(spaces->count());
        return 0;
    }
    std::int32_t spaceAddWindowsAndRemoveFromSpaces(sl::CGSConnectionID, sl::CGSSpaceID,
                                                    const platform::cf::ArrayRef&,
                                                    std::int32_t) override {
        return 0;
    }
};

const std::string kPath(sl::kSkyLightPath);

TEST(DynamicLoader, OpensOnlyWhatTheFrameworkHasAndFindsOnlyItsFunctions) {
    EXPECT_EQ(sl::dlopen(kPath.c_str(), RTLD_LAZY), nullptr);  // no framework installed

    auto fake = std::make_shared<FakeSkyLight>();
    sl::installBackend(fake);
    EXPECT_EQ(sl::dlopen("/System/Library/PrivateFrameworks/Other.framework/Other", RTLD_LAZY),
              nullptr);
    void* handle = sl::dlopen(kPath.c_str(), RTLD_LAZY);
    ASSERT_NE(handle, nullptr);
    // A second open, even with other flags, returns the handle from the first open.
    EXPECT_EQ(sl::dlopen(kPath.c_str(), RTLD_NOW), handle);

    EXPECT_EQ(sl::dlsym(handle, "SLPSPostEventRecordTo"), nullptr);  // not in this framework
    EXPECT_EQ(sl::dlsym(handle, "NotAStandInFunction"), nullptr);    // nothing to call
    int local = 0;
    // Only a handle from dlopen is accepted: this pointer is refused here, and dlclose returns -1
    // for it below.
    EXPECT_EQ(sl::dlsym(&local, "SLSShowSpaces"), nullptr);  // not a handle
    void* show = sl::dlsym(handle, "SLSShowSpaces");
    ASSERT_NE(show, nullptr);
    auto showSpaces = reinterpret_cast<sl::SLSShowSpacesFn>(show);
    EXPECT_EQ(showSpaces(1, platform::cf::makeArray({platform::cf::makeNumber(9)})), 0);
    EXPECT_EQ(fake->shown, 1);
    EXPECT_EQ(sl::dlclose(handle), 0);
    EXPECT_EQ(sl::dlclose(&local), -1);

    sl::installBackend(nullptr);
    // With no backend, the pointer obtained earlier can still be called but returns a nonzero
    // status, and SLSSpaceCreate returns 0.
    EXPECT_NE(showSpaces(1, platform::cf::makeArray({})), 0);  // the framework went away
    EXPECT_EQ(sl::SLSSpaceCreate(1, 1, nullptr), 0u);
}

}  // namespace
