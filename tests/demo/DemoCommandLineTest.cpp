// The demo as a command: what each command line answers (its exit status and first line); a
// desktop without a Stage Manager strip, on which the scenes that need one are skipped with a
// line saying so while the demo goes on to exit 0; desktops whose applications do not answer or
// whose windows no panel can show, on which the scenes say what the desktop lacks and the demo
// exits 0; and scenes that fail, after which the others still run and the demo names them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

// `status` stays -1 when the command could not be started or did not exit normally.
struct DemoRun {
    int status = -1;
    std::string output;  // stdout and stderr together

    // With no newline, `find` returns npos and `substr` takes the whole output.
    std::string firstLine() const { return output.substr(0, output.find('\n')); }
};

// The demo with `arguments` (already quoted for the shell), from the source tree's root.
DemoRun demo(const std::string& arguments) {
    // Runs from the source root so relative scenario paths such as `demo/scenarios/desktop.json`
    // resolve. `2>&1` folds error messages into `output`, so an error can be the first line a case
    // matches.
    const std::string command =
        "cd '" VISTREL_ROOT_DIR "' && '" VISTREL_DEMO_BINARY "' " + arguments + " 2>&1";
    DemoRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    // A failed `popen` leaves the run at status -1 with no output.
    if (!pipe) return run;
    char buffer[4096];
    // Reads until `fread` returns 0, at end of output or on a read error.
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // `pclose` gives a wait status. A process ended by a signal has no exit code, so the run keeps
    // -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class DemoCommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder is named after the process id, so separate test processes use separate
        // folders. Removing it first clears anything left by an earlier run under the same id.
        folder = std::filesystem::temp_directory_path() /
                 ("vistrel-demo-command-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the demo reads it.
        std::ofstream(folder / name) << text;
        return (folder / name).string();
    }

    std::filesystem::path folder;
};

TEST_F(DemoCommandLine, EachArgumentAnswersWithItsExitStatusAndFirstLine) {
    // Appended to the cases that write output, so their pictures land in the test folder and not
    // in the tree.
    const std::string out = " --out '" + (folder / "out").string() + "'";
    struct Case {
        std::string name;
        std::string arguments;
        int status;
        // Matched whole with `regex_match`, which is why brackets, parentheses and dots in the
        // expected text are escaped.
        std::string firstLine;  // a regular expression, matched whole
    };
    // Usage errors and unreadable input exit with status 2; help, the list and a successful scene
    // exit 0.
    const std::vector<Case> cases = {
        {"help", "--help", 0, "usage: vistrel_demo \\[--scenario FILE\\].*"},
        {"the short help", "-h", 0, "usage: vistrel_demo .*"},
        {"the list", "--list", 0, "App start"},
        {"an unknown argument is named", "--frobnicate", 2,
         "vistrel_demo: unknown argument \"--frobnicate\""},
        {"an option without its value", "--scenario", 2, "vistrel_demo: --scenario needs a value"},
        {"an empty value", "--out ''", 2, "vistrel_demo: --out needs a value"},
        {"a scene that does not exist", "--scene Juggling", 2,
         "vistrel_demo: no scene named \"Juggling\" \\(--list names them\\)"},
        {"a scenario that cannot be read", "--scenario /nonexistent/desktop.json" + out, 2,
         "vistrel_demo: /nonexistent/desktop\\.json: .*"},
        {"one scene by its folder name", "--scene hover-pipeline" + out, 0,
         "Vistrel 2 demo: scenario demo/scenarios/desktop\\.json on the deterministic scheduler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DemoRun run = demo(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_TRUE(std::regex_match(run.firstLine(), std::regex(c.firstLine))) << run.firstLine();
    }
}

TEST_F(DemoCommandLine, OnlyTheScenesAskedForRunEachWithAStartAndAResultLine) {
    // Scenes are picked by title and by folder name in different cases ("Hover pipeline",
    // "LOCK-SCREEN"), and they run in the order given. The absence of "Tracker" shows that no
    // other scene ran, and the snapshot file shows that the lock scene wrote under
    // `out/snapshots`.
    const DemoRun run = demo("--scene 'Hover pipeline' --scene LOCK-SCREEN --out '" +
                             (folder / "out").string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[1/2] Hover pipeline\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-> Hover pipeline: done in "), std::string::npos);
    EXPECT_NE(run.output.find("[2/2] Lock screen\n"), std::string::npos);
    EXPECT_NE(run.output.find("2 scenes ran, 0 skipped"), std::string::npos);
    EXPECT_EQ(run.output.find("Tracker"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder / "out" / "snapshots" / "lock-1-locked.png"));
}

TEST_F(DemoCommandLine, ADesktopWithoutAStripSkipsTheScenesThatNeedOneAndExitsZero) {
    // One application, in front: nothing is off stage, so the strip has no tile.
    const std::string scenario = write("one-application.json", R"({
        "frontmost": "com.example.solo",
        "applications": [ { "name": "Solo", "bundleID": "com.example.solo",
                            "windows": [ { "title": "Alone", "position": [100, 100],
                                           "size": [800, 600] } ] } ] })");
    // The skip reason differs by scene: two report no strip at all, while the hover pipeline
    // reports a strip with 0 tiles. None of the three counts as a failure, so the demo still exits
    // 0.
    const DemoRun run = demo("--scenario '" + scenario + "' --out '" + (folder / "out").string() +
                             "' --scene app-start --scene hover-pipeline --scene window-services");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("App start: skipped, the desktop has no Stage Manager strip"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Hover pipeline: skipped, the Stage Manager strip has 0 tiles"),
              std::string::npos);
    EXPECT_NE(run.output.find("Window services: skipped, the desktop has no Stage Manager strip"),
              std::string::npos);
    EXPECT_NE(run.output.find("0 scenes ran, 3 skipped"), std::string::npos);
}

TEST_F(DemoCommandLine, ADesktopWhoseGroupNoPanelCanShowSaysWhatItLacksAndExitsZero) {
    // Mail in front, Notes' two windows of `size` (the largest group) in the strip; `notes` adds
    // to Notes' keys, `extra` applications.
    const auto desktop = [](const std::string& notes, const std::string& size,
                            const std::string& extra) {
        // Builds the scenario by concatenation. `notes` goes just before Notes' `"windows"` key,
        // so it must end with a comma. `extra` follows Notes' entry in the array, so it must start
        // with a comma.
        return R"({ "frontmost": "com.example.mail", "applications": [
            { "name": "Mail", "bundleID": "com.example.mail", "windows": [
                { "title": "Inbox", "position": [260, 60], "size": [900, 700] } ] },
            { "name": "Notes", "bundleID": "com.example.notes", )" +
               notes + R"("windows": [
                { "title": "Ideas", "position": [340, 120], "size": )" +
               size + R"( },
                { "title": "Draft", "position": [380, 160], "size": )" +
               size + " } ] }" + extra + "] }";
    };
    struct Case {
        std::string name;
        std::string scenario;  // a file
        std::string scenes;    // the --scene options
        std::vector<std::string> lines;
    };
    // The four rows are: a checked-in desktop of hung applications; Notes answering after 1000 ms;
    // windows of 60 x 40, below the window rules; and a full-screen window of Cover at level 25
    // over the tile. Each reason names what the desktop lacks.
    const std::vector<Case> cases = {
        {"every application hung",
         VISTREL_ROOT_DIR "/tests/demo/hung-desktop.json",
         "--scene app-start --scene snapshots",
         {"App start: skipped, no window of Notes' group answers\n",
          "Preview panel: none (no window of Notes' group answers)\n", "-> Snapshots: done in "}},
        {"an application answering after its discovery's time",
         write("slow.json", desktop(R"("latencyMs": 1000, )", "[760, 600]", "")),
         "--scene app-start",
         {"App start: skipped, no window of Notes' group answers in time\n"}},
        {"windows too small for the window rules",
         write("small.json", desktop("", "[60, 40]", "")),
         "--scene app-start",
         {"App start: skipped, no window of Notes' group is accepted by the window rules\n"}},
        {"a window above the strip over the tile",
         write("covered.json",
               desktop("", "[760, 600]",
                       R"(, { "name": "Cover", "bundleID": "com.example.cover", "windows": [
                           { "title": "Over all", "position": [0, 0], "size": [1512, 982],
                             "level": 25 } ] })")),
         "--scene app-start",
         {"App start: skipped, the tile of Notes lies under a window of Cover at level 25\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DemoRun run = demo("--scenario '" + c.scenario + "' --out '" +
                                 (folder / "out").string() + "' " + c.scenes);
        EXPECT_EQ(run.status, 0) << run.output;
        for (const auto& line : c.lines)
            EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
        // Each of these desktops must end in skips or "none", never in a reported failure.
        EXPECT_EQ(run.output.find("failed"), std::string::npos) << run.output;
    }
}

TEST_F(DemoCommandLine, AFailedSceneLetsTheOthersRunAndTheDemoNamesItAtTheEnd) {
    // Where nothing can be written, a scene that writes pictures fails; one that writes none runs.
    std::ofstream(folder / "a file") << "not a folder";
    const DemoRun run = demo("--out '" + (folder / "a file" / "out").string() +
                             "' --scene library --scene hover-pipeline --scene lock-screen");
    // Status 1 when any scene failed, unlike the 0 of skipped scenes and the 2 of usage errors.
    // The summary counts the hover pipeline, which writes no pictures, as run, and the final line
    // names the failed scenes in the order they ran.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("-> Library: failed: cannot write the window images to "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("-> Hover pipeline: done in "), std::string::npos);
    EXPECT_NE(run.output.find("-> Lock screen: failed: cannot write "), std::string::npos);
    EXPECT_NE(run.output.find("1 scene ran, 0 skipped, 2 failed\n"), std::string::npos);
    EXPECT_NE(run.output.find("vistrel_demo: 2 scenes failed: Library, Lock screen\n"),
              std::string::npos);
}

}  // namespace
