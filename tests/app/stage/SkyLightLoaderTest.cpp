/*
 * Tests SkyLightLoader, which opens the SkyLight framework by path when it is built and looks up
 * two functions with dlsym, holding each as an optional. shared() builds one loader and keeps it.
 * setFrontProcess first resolves the pid through the process manager, and calls the front-process
 * function only if that succeeds and the function was found. The fixture's journal records the
 * dlopen, dlsym and process-manager calls that the cases compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/stage/SkyLightLoader.h"
#include "sim/workspace/ProcessManager.h"
#include "tests/app/stage/StageFixture.h"

namespace {

using platform::cg::CGWindowID;

class SkyLightLoaderTest : public testsupport::StageFixture {
  protected:
    // Keeps only the loading calls, each with the path or name it was given, so that the cases
    // compare the exact lookup sequence.
    std::vector<std::string> loaderCalls() const {
        std::vector<std::string> out;
        for (const auto& e : world.journal()) {
            if (e.call == "dlopen" || e.call == "dlsym") out.push_back(e.call + " " + e.name);
        }
        return out;
    }

    pid_t notes = world.launchApp({.name = "Notes"});
    CGWindowID note = world.openWindow(notes, {.title = "Note"});
};

// Both names are looked up even when one is missing. Without the framework there is a dlopen and
// no dlsym.
TEST_F(SkyLightLoaderTest, LooksUpTheTwoNamesInTheFrameworkItOpensByPath) {
    struct Case {
        const char* name;
        bool framework;
        const char* missing;  // a function the framework lacks, or none
        bool front, token;
        std::vector<std::string> calls;
    };
    const std::string open = "dlopen /System/Library/PrivateFrameworks/SkyLight.framework/SkyLight";
    const std::string front = "dlsym _SLPSSetFrontProcessWithOptions";
    const std::string token = "dlsym _AXUIElementCreateWithRemoteToken";
    const std::vector<Case> cases = {
        {"everything there", true, nullptr, true, true, {open, front, token}},
        {"no framework", false, nullptr, false, false, {open}},
        {"no front-process function",
         true,
         "_SLPSSetFrontProcessWithOptions",
         false,
         true,
         {open, front, token}},
        {"no remote-token function",
         true,
         "_AXUIElementCreateWithRemoteToken",
         true,
         false,
         {open, front, token}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.skyLight().setAvailable(c.framework);
        if (c.missing) world.skyLight().setFunctionAvailable(c.missing, false);
        world.clearJournal();

        const vistrel::SkyLightLoader loader;

        EXPECT_EQ(loader.slpsSetFrontProcess.has_value(), c.front);
        EXPECT_EQ(loader.axCreateWithRemoteToken.has_value(), c.token);
        EXPECT_EQ(loaderCalls(), c.calls);
        // Puts the missing function back so that the next case starts from the full framework.
        if (c.missing) world.skyLight().setFunctionAvailable(c.missing, true);
    }
}

// A shared loader built while the framework is absent stays without its functions after the
// framework appears: the same instance comes back, and there is one dlopen in all.
TEST_F(SkyLightLoaderTest, SharedLoaderLoadsOnceAndNeverRetries) {
    world.skyLight().setAvailable(false);
    const vistrel::SkyLightLoader& first = vistrel::SkyLightLoader::shared();
    world.skyLight().setAvailable(true);
    EXPECT_EQ(&vistrel::SkyLightLoader::shared(), &first);
    EXPECT_FALSE(first.slpsSetFrontProcess);
    EXPECT_EQ(count("dlopen"), 1);
}

TEST_F(SkyLightLoaderTest, FrontProcessIsCalledOnlyForAFoundProcessAndAPresentFunction) {
    const vistrel::SkyLightLoader loader;
    world.clearJournal();

    // On success the call is made with the process's serial number halves, the window and the mode
    // shown, and Notes becomes frontmost.
    EXPECT_EQ(vistrel::setFrontProcess(loader, notes, note), 0);
    const auto psn = sim::ProcessManager::serialNumberFor(notes);
    EXPECT_EQ(calls(),
              (std::vector<std::string>{
                  "processmanager GetProcessForPID",
                  "skylight _SLPSSetFrontProcessWithOptions psn=" +
                      std::to_string(psn.highLongOfPSN) + ":" + std::to_string(psn.lowLongOfPSN) +
                      ", window=" + std::to_string(note) + ", mode=512",
              }));
    EXPECT_EQ(world.frontmost(), notes);

    world.quit(notes);
    world.clearJournal();
    // Once Notes has quit, the pid no longer resolves, so the front-process function is never
    // called and the answer is empty.
    EXPECT_EQ(vistrel::setFrontProcess(loader, notes, 0), std::nullopt);
    EXPECT_EQ(count("_SLPSSetFrontProcessWithOptions"), 0);

    world.skyLight().setFunctionAvailable("_SLPSSetFrontProcessWithOptions", false);
    const vistrel::SkyLightLoader without;
    const pid_t mail = world.launchApp({.name = "Mail"});
    world.clearJournal();
    // Without the function the pid is still resolved, but nothing further is called.
    EXPECT_EQ(vistrel::setFrontProcess(without, mail, 0), std::nullopt);
    EXPECT_EQ(calls(), std::vector<std::string>{"processmanager GetProcessForPID"});
}

}  // namespace
