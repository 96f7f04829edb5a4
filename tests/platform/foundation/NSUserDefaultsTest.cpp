/*
 * Tests the persistent key-value store backed by one JSON file: typed values must survive a new
 * instance reading the same file, values or files the format cannot hold must be refused or set
 * aside with exactly one logged line, and writers in one process or in two must merge per key. The
 * fixture installs a recording log sink when it is made and removes it when it ends, so warnings()
 * counts the lines of one test only. Helpers build nested arrays, deeply nested files and files of
 * an exact byte size to probe the nesting and size limits.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/ax/AXValue.h"
#include "platform/cf/CF.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/os/OSLog.h"
#include "platform/runtime/ProcessContext.h"
#include "tests/support/ConfigDirectory.h"

namespace {

namespace cf = platform::cf;
namespace fs = std::filesystem;
using platform::foundation::NSUserDefaults;

// An unopenable path gives an empty string, since nothing is copied from the stream.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    // The parent folders are made first, so writing into a freshly removed domain folder works;
    // the temporary stream is flushed and closed at the end of the statement.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class NSUserDefaultsTest : public ::testing::Test {
  protected:
    NSUserDefaultsTest() { platform::os::installLogSink(log); }
    // Removing the sink keeps the next test's lines out of this fixture's recorder.
    ~NSUserDefaultsTest() override { platform::os::installLogSink(nullptr); }

    std::size_t warnings() const { return log->records().size(); }

    testsupport::ConfigDirectory config;
    // The store's file sits in its own domain folder, which tests remove, recreate and list.
    fs::path file = config.path() / "domain" / "defaults.json";
    std::shared_ptr<platform::os::RecordingLogSink> log =
        std::make_shared<platform::os::RecordingLogSink>();
};

TEST_F(NSUserDefaultsTest, TypedValuesSurviveARestart) {
    {
        NSUserDefaults defaults(file);
        defaults.setBool("flag", true);
        defaults.setDouble("delay", 0.4);
        // 200.0 is whole yet must come back as a float type, not as an integer.
        defaults.setDouble("whole", 200.0);
        defaults.setDouble("nan", std::nan(""));
        // NaN and negative infinity have no plain JSON number form, yet both must survive.
        defaults.setDouble("negativeInfinity", -HUGE_VAL);
        defaults.setObject("count", cf::makeNumber(std::int64_t{-7}));
        defaults.setString("theme", "dark");
        // The value is 7 bytes with a NUL in it, so the length is passed explicitly; a string
        // built from the bare literal would stop at the NUL.
        defaults.setString("Boîte ✉️", std::string("a\0b\U0010FFFF", 7));
        defaults.setObject("list", cf::makeArray({cf::makeNumber(1), cf::makeString("two")}));
        defaults.setObject("table",
                           cf::makeDictionary(std::vector<std::pair<std::string, cf::TypeRef>>{
                               {"inner", cf::booleanFalse()}}));
        // Raw bytes, 0 and 255 included, must also survive.
        defaults.setObject("bytes", cf::makeData(std::vector<std::uint8_t>{0, 255, 7}));
    }
    NSUserDefaults reopened(file);
    EXPECT_TRUE(reopened.boolForKey("flag"));
    EXPECT_EQ(reopened.doubleForKey("delay"), 0.4);
    auto whole = cf::cast<cf::Number>(reopened.objectForKey("whole"));
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->isFloatType()) << "a double stays a double, 200.0 included";
    EXPECT_TRUE(std::isnan(reopened.doubleForKey("nan")));
    EXPECT_EQ(reopened.doubleForKey("negativeInfinity"), -HUGE_VAL);
    auto count = cf::cast<cf::Number>(reopened.objectForKey("count"));
    ASSERT_TRUE(count);
    EXPECT_FALSE(count->isFloatType());
    EXPECT_EQ(count->int64Value(), -7);
    EXPECT_EQ(reopened.stringForKey("theme"), "dark");
    EXPECT_EQ(reopened.stringForKey("Boîte ✉️"), std::string("a\0b\U0010FFFF", 7));
    EXPECT_TRUE(cf::CFEqual(reopened.objectForKey("list"),
                            cf::makeArray({cf::makeNumber(1), cf::makeString("two")})));
    auto table = cf::cast<cf::Dictionary>(reopened.objectForKey("table"));
    ASSERT_TRUE(table);
    EXPECT_TRUE(cf::CFEqual(table->value("inner"), cf::booleanFalse()));
    EXPECT_TRUE(cf::CFEqual(reopened.objectForKey("bytes"),
                            cf::makeData(std::vector<std::uint8_t>{0, 255, 7})));
    EXPECT_EQ(warnings(), 0u);
}

TEST_F(NSUserDefaultsTest, TypedReadsOfAbsentAndOtherKinds) {
    NSUserDefaults defaults(file);
    defaults.setString("text", "0.5");
    defaults.setBool("flag", true);
    defaults.setObject("one", cf::makeNumber(1));
    EXPECT_EQ(defaults.objectForKey("absent"), nullptr);
    // An absent key reads as null, 0, false and nullopt through the typed getters.
    EXPECT_EQ(defaults.doubleForKey("absent"), 0);
    EXPECT_FALSE(defaults.boolForKey("absent"));
    EXPECT_EQ(defaults.stringForKey("absent"), std::nullopt);
    EXPECT_EQ(defaults.doubleForKey("text"), 0) << "a string is no number";
    // A bool reads as 1 through doubleForKey and the number 1 reads as true, but a number never
    // reads as a string.
    EXPECT_EQ(defaults.doubleForKey("flag"), 1);
    EXPECT_TRUE(defaults.boolForKey("one"));
    EXPECT_EQ(defaults.stringForKey("one"), std::nullopt);
    defaults.removeObjectForKey("text");
    EXPECT_EQ(defaults.objectForKey("text"), nullptr);
    // A fresh instance on the same file shows the removal reached the disk.
    EXPECT_EQ(NSUserDefaults(file).objectForKey("text"), nullptr) << "the removal is persisted";
}

// An array nested `levels` deep around a number.
cf::TypeRef nestedArrays(int levels) {
    // The number is wrapped levels times, so nestedArrays(0) is the bare number and
    // nestedArrays(2) is [[1]].
    cf::TypeRef value = cf::makeNumber(1);
    for (int i = 0; i < levels; ++i) value = cf::makeArray({value});
    return value;
}

// A value the file cannot hold is refused with one warning naming the key: the earlier value
// stays, in memory and in the file, to the byte.
TEST_F(NSUserDefaultsTest, AValueItCannotStoreIsRefusedAndChangesNothing) {
    // The point feeds an accessibility value, a type the file has no form for.
    const platform::cg::CGPoint point{1, 2};
    // The literal is split because a hex escape takes every following hex digit, and "b" would
    // otherwise join the escape.
    const std::string bad =
        "In\xff"
        "box";
    auto inArray = [](std::string text) { return cf::makeArray({cf::makeString(text)}); };
    auto keyedBy = [](std::string key) {
        return cf::makeDictionary(
            std::vector<std::pair<std::string, cf::TypeRef>>{{key, cf::booleanTrue()}});
    };
    struct Case {
        const char* name;
        std::string key;  // "name" holds a value before the write
        cf::TypeRef value;
        // How the warning prints the key, with the byte that is not UTF-8 escaped.
        const char* shownKey;
    };
    const Case cases[] = {
        {"an accessibility value", "name",
         platform::ax::AXValueCreate(platform::ax::kAXValueCGPointType, &point), "name"},
        {"a string that is not UTF-8", "name", cf::makeString(bad), "name"},
        {"a key that is not UTF-8", bad, cf::makeString("x"), "In\\xffbox"},
        {"a lone surrogate", "name", cf::makeString("\xed\xa0\x80"), "name"},
        {"an overlong NUL", "name", cf::makeString("\xc0\x80"), "name"},
        {"a string in an array", "name", inArray(bad), "name"},
        {"a dictionary key that is not UTF-8", "name", keyedBy(bad), "name"},
        {"arrays deeper than the file nests", "name",
         nestedArrays(platform::foundation::kMaximumDefaultsNesting), "name"},
    };
    NSUserDefaults defaults(file);
    defaults.setString("name", "Inbox");
    // The file's bytes after one valid write are the baseline that each refused write must leave
    // as they are.
    const std::string before = readFile(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared per case, so exactly one warning must come from each refusal.
        log->clear();
        defaults.setObject(c.key, c.value);
        EXPECT_EQ(defaults.stringForKey("name"), "Inbox");
        // The key that is not UTF-8 must never have been stored.
        EXPECT_EQ(defaults.objectForKey(bad), nullptr);
        EXPECT_EQ(readFile(file), before);
        ASSERT_EQ(warnings(), 1u);
        EXPECT_EQ(log->records()[0].line,
                  std::string("A value that the user defaults cannot store was not written for ") +
                      c.shownKey + ".");
    }
    // A fresh instance shows the file still holds the first value after every refusal.
    EXPECT_EQ(NSUserDefaults(file).stringForKey("name"), "Inbox");
}

// What one write accepts the next launch reads: the file's nesting limit counts its top-level
// object, and a dictionary takes two levels of the file ("$dictionary" and its members).
TEST_F(NSUserDefaultsTest, NestingIsBoundedAlikeOnWriteAndOnRead) {
    using platform::foundation::kMaximumDefaultsNesting;
    cf::TypeRef dictionaries = cf::booleanTrue();
    // Each dictionary takes two levels of the file and the top-level object one more: with a limit
    // of 256, (256 - 1) / 2 = 127 dictionaries take 254 levels, 255 in all, within the limit.
    for (int i = 0; i < (kMaximumDefaultsNesting - 1) / 2; ++i) {
        dictionaries = cf::makeDictionary(
            std::vector<std::pair<std::string, cf::TypeRef>>{{"inner", dictionaries}});
    }
    NSUserDefaults defaults(file);
    // N - 1 arrays plus the top-level object reach the limit exactly.
    defaults.setObject("arrays", nestedArrays(kMaximumDefaultsNesting - 1));
    defaults.setObject("dictionaries", dictionaries);
    EXPECT_EQ(warnings(), 0u);
    NSUserDefaults reopened(file);
    EXPECT_TRUE(
        cf::CFEqual(reopened.objectForKey("arrays"), nestedArrays(kMaximumDefaultsNesting - 1)));
    EXPECT_TRUE(cf::CFEqual(reopened.objectForKey("dictionaries"), dictionaries));
    // Reading the deepest accepted values back logs nothing, so write and read agree on the limit.
    EXPECT_EQ(warnings(), 0u);
}

TEST_F(NSUserDefaultsTest, EachWriteLeavesOneCompleteFileAndNoTemporaryOne) {
    NSUserDefaults defaults(file);
    for (int i = 0; i < 5; ++i) defaults.setDouble("n" + std::to_string(i), i);
    std::size_t entries = 0;
    // Only the defaults file may remain in the domain folder; a temporary file left by any write
    // would show as another entry.
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        ++entries;
        EXPECT_EQ(entry.path(), file);
    }
    EXPECT_EQ(entries, 1u);
    // decodeDefaults parses the raw text; five keys show that each write kept the earlier ones.
    auto decoded = platform::foundation::decodeDefaults(readFile(file));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), 5u);
}

// `{"hoverDelay":[[…1…]]}` nested `levels` deep, the top-level object included.
std::string nestedFile(int levels) {
    // levels - 1 arrays sit inside the top-level object: nestedFile(1) is {"hoverDelay":1} and
    // nestedFile(3) wraps the 1 in two arrays.
    return "{\"hoverDelay\":" + std::string(levels - 1, '[') + "1" + std::string(levels - 1, ']') +
           "}";
}

// A valid file of exactly `size` bytes: "hoverDelay" 1.5 and a string that fills the rest.
std::string fileOfSize(std::size_t size) {
    const std::string head = "{\"hoverDelay\":1.5,\"pad\":\"", tail = "\"}";
    // The head takes 25 bytes and the tail 2, so size 30 leaves 3 x's; size must be at least 27.
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

// Whatever lies at the file's place: a file that cannot be parsed, holds a value of no known
// form, is too large or too deep, or is no regular file at all, is moved aside whole, never
// overwritten and never read past its limits, with one line; the defaults are read and the next
// write makes a valid file.
TEST_F(NSUserDefaultsTest, WhatIsOnDiskEitherReadsOrIsKeptAsideWhole) {
    // file writes the bytes at the path, fifo makes a named pipe there, and the two link kinds put
    // a symlink there, to a device or to a regular file elsewhere.
    enum class Kind { file, fifo, linkToDevZero, linkToFile };
    struct Case {
        const char* name;
        Kind kind;
        std::string bytes;     // the file's, or the linked file's
        const char* reason;    // null: the file reads, nothing is set aside
        bool readsHoverDelay;  // as 1.5; otherwise absent
    };
    using platform::foundation::kMaximumDefaultsFileSize;
    using platform::foundation::kMaximumDefaultsNesting;
    const std::string valid = "{\"hoverDelay\":1.5}";
    const Case cases[] = {
        {"a valid file", Kind::file, valid, nullptr, true},
        {"a link to a valid file is read through", Kind::linkToFile, valid, nullptr, true},
        {"an empty file", Kind::file, "", "it is not valid JSON", false},
        {"garbage", Kind::file, "\x01\x02 not json", "it is not valid JSON", false},
        {"truncated JSON", Kind::file, "{\"hoverDelay\": 0.4, \"theme\": \"da",
         "it is not valid JSON", false},
        {"NUL bytes", Kind::file, std::string("{\"hoverDelay\"\0:1.5}", 18), "it is not valid JSON",
         false},
        {"invalid UTF-8 in a string", Kind::file, "{\"theme\":\"da\xffrk\"}",
         "it is not valid JSON", false},
        {"a number out of range", Kind::file, "{\"hoverDelay\":1e400}", "it is not valid JSON",
         false},
        {"not an object", Kind::file, "[1, 2, 3]", "it holds no defaults of a known form", false},
        {"an unknown tagged value", Kind::file, "{\"hoverDelay\": {\"$mystery\": 1}}",
         "it holds no defaults of a known form", false},
        {"a null value", Kind::file, "{\"hoverDelay\": null}",
         "it holds no defaults of a known form", false},
        {"nested as deep as allowed", Kind::file, nestedFile(kMaximumDefaultsNesting), nullptr,
         false},
        {"one level deeper", Kind::file, nestedFile(kMaximumDefaultsNesting + 1),
         "it nests deeper than 256 levels", false},
        {"20,000 levels", Kind::file, nestedFile(20'000), "it nests deeper than 256 levels", false},
        {"brackets inside a string do not nest", Kind::file,
         "{\"hoverDelay\":1.5,\"text\":\"" + std::string(1000, '[') + "\\\"{\"}", nullptr, true},
        {"one byte larger than 8 MiB", Kind::file, fileOfSize(kMaximumDefaultsFileSize + 1),
         "it is larger than 8 MiB", false},
        {"a pipe", Kind::fifo, "", "it is not a regular file", false},
        {"a link to /dev/zero", Kind::linkToDevZero, "", "it is not a regular file", false},
    };
    // The link target lies outside the domain folder, so resetting that folder for each case does
    // not remove it.
    const fs::path target = config.path() / "elsewhere.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty domain folder, so a copy set aside by an earlier case
        // cannot take the ".corrupt" name.
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        log->clear();
        switch (c.kind) {
            case Kind::file:
                writeFile(file, c.bytes);
                break;
            case Kind::fifo:
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
                break;
            case Kind::linkToDevZero:
                fs::create_symlink("/dev/zero", file);
                break;
            case Kind::linkToFile:
                writeFile(target, c.bytes);
                fs::create_symlink(target, file);
                break;
        }
        NSUserDefaults defaults(file);
        // Three outcomes: 1.5 is read; a value is read that is not a plain number, as in the
        // deepest allowed file; or nothing is read because the file was set aside.
        if (c.readsHoverDelay) {
            EXPECT_EQ(defaults.doubleForKey("hoverDelay"), 1.5);
        } else if (!c.reason) {
            EXPECT_NE(defaults.objectForKey("hoverDelay"), nullptr);
        } else {
            EXPECT_EQ(defaults.objectForKey("hoverDelay"), nullptr);
        }
        // setAsideFile is an empty path when nothing was moved.
        const fs::path aside = defaults.setAsideFile();
        if (!c.reason) {
            EXPECT_EQ(warnings(), 0u);
            EXPECT_EQ(aside, fs::path());
        } else {
            // A copy set aside takes the file's name plus ".corrupt" when that name is free.
            EXPECT_EQ(aside, fs::path(file.string() + ".corrupt"));
            ASSERT_EQ(warnings(), 1u);
            EXPECT_EQ(log->records()[0].line, "The user defaults in " + file.string() +
                                                  " cannot be read (" + c.reason +
                                                  "); they were moved to " + aside.string() +
                                                  " and the defaults are used.");
            // symlink_status looks at the path itself, so even a dangling link left there would
            // count as existing.
            EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
            switch (c.kind) {
                case Kind::file:
                    EXPECT_EQ(readFile(aside), c.bytes) << "kept byte for byte";
                    break;
                case Kind::fifo:
                    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(aside)));
                    break;
                case Kind::linkToDevZero:
                    // The link is moved as a link, with its target unchanged, rather than read or
                    // copied through.
                    EXPECT_EQ(fs::read_symlink(aside), "/dev/zero");
                    break;
                case Kind::linkToFile:
                    ADD_FAILURE() << "a link to a regular file is read";
                    break;
            }
        }
        // Whatever was found, the next write must leave a regular file at the path that a new
        // instance reads.
        defaults.setDouble("after", 1.0);
        EXPECT_EQ(NSUserDefaults(file).doubleForKey("after"), 1.0);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        if (c.reason && c.kind == Kind::file) {
            // The later write must not touch the copy set aside.
            EXPECT_EQ(readFile(aside), c.bytes) << "the copy set aside is left alone";
        }
    }
}

// The largest file is read; a write that would make it larger than that is refused and leaves
// it as it was, so that the next launch still reads it.
TEST_F(NSUserDefaultsTest, AFileAtTheSizeLimitReadsAndAWriteThatWouldPassItIsRefused) {
    // Exactly kMaximumDefaultsFileSize bytes, the largest file that is read.
    const std::string full = fileOfSize(platform::foundation::kMaximumDefaultsFileSize);
    writeFile(file, full);
    NSUserDefaults defaults(file);
    EXPECT_EQ(defaults.doubleForKey("hoverDelay"), 1.5);
    EXPECT_EQ(warnings(), 0u);
    defaults.setDouble("hoverDelay", 2.0);
    // The refused write changes nothing in memory either: hoverDelay still reads 1.5 and the file
    // keeps its bytes.
    EXPECT_EQ(defaults.doubleForKey("hoverDelay"), 1.5);
    EXPECT_EQ(readFile(file), full);
    ASSERT_EQ(warnings(), 1u);
    EXPECT_EQ(log->records()[0].line,
              "The user defaults would grow larger than 8 MiB; hoverDelay was not written.");
}

TEST_F(NSUserDefaultsTest, ASecondCorruptFileDoesNotReplaceTheFirstCopy) {
    writeFile(file, "first");
    NSUserDefaults first(file);
    writeFile(file, "second");
    NSUserDefaults second(file);
    // The first corrupt file took the ".corrupt" name, so the second instance sets its file aside
    // under another name, and both copies survive.
    EXPECT_EQ(readFile(file.string() + ".corrupt"), "first");
    EXPECT_EQ(readFile(second.setAsideFile()), "second");
    EXPECT_NE(second.setAsideFile(), first.setAsideFile());
}

// Each write puts its one change over the file as it is now: another writer's keys stay, and
// per key the later write wins.
TEST_F(NSUserDefaultsTest, AWriteKeepsWhatAnotherWriterStoredSinceAndTheLaterWriteWins) {
    // Both instances open the file before it exists, so neither starts with the other's keys.
    NSUserDefaults first(file);
    NSUserDefaults second(file);
    first.setDouble("shared", 1);
    first.setDouble("mine", 1);
    second.setDouble("theirs", 2);
    second.setDouble("shared", 2);
    // This write comes after second's two, so merging with the file brings in theirs and shared =
    // 2 rather than restoring shared = 1.
    first.setDouble("mine", 3);
    // Removing a key that is absent everywhere still rewrites the file, and must keep every other
    // key.
    second.removeObjectForKey("gone");
    NSUserDefaults reopened(file);
    EXPECT_EQ(reopened.doubleForKey("mine"), 3);
    EXPECT_EQ(reopened.doubleForKey("theirs"), 2);
    EXPECT_EQ(reopened.doubleForKey("shared"), 2);
    EXPECT_EQ(first.doubleForKey("theirs"), 2) << "a write brings the other writer's keys in";
}

// Two processes writing their own keys at once: no key is lost, each ends with its last value.
TEST_F(NSUserDefaultsTest, TwoProcessesWritingAtOnceLoseNoKey) {
    // Each process writes 200 values over 10 keys, so key n last receives i = 190 + n.
    constexpr int kWrites = 200, kKeys = 10;
    auto key = [](char process, int n) {
        return std::string(1, process) + "-" + std::to_string(n);
    };
    // The pipe is a start gate: the children block reading it until every write end is closed.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (const char process : {'a', 'b'}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::alarm(120);  // a writer stuck on the lock ends the test instead of hanging it
            ::close(start[1]);
            NSUserDefaults defaults(file);  // both read the file before either writes
            char byte;
            // read is retried on EINTR and returns 0 once every write end is closed; each child
            // closed its own copy first, or the gate could never open.
            while (::read(start[0], &byte, 1) < 0 && errno == EINTR) {
            }
            // i % kKeys cycles through the keys, so each key is written 20 times.
            for (int i = 0; i < kWrites; ++i) defaults.setDouble(key(process, i % kKeys), i);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);  // both see the end of the pipe at once and start
    for (const pid_t pid : children) {
        int status = 0;
        // waitpid reaps each child; a nonzero exit or a death by signal, the alarm included, fails
        // the test.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    NSUserDefaults after(file);
    for (const char process : {'a', 'b'}) {
        for (int n = 0; n < kKeys; ++n) {
            SCOPED_TRACE(key(process, n));
            // For key 3 the expected value is 200 - 10 + 3 = 193.
            EXPECT_EQ(after.doubleForKey(key(process, n)), kWrites - kKeys + n);
        }
    }
    // Only the parent's log is counted here, so this shows the final read logged nothing.
    EXPECT_EQ(warnings(), 0u);
}

// The folder is read when the process context is made (a machine installed), not at first use:
// a context made before the directory changed keeps the folder it read.
TEST_F(NSUserDefaultsTest, StandardDefaultsLiveUnderTheConfigurationDirectoryOfTheContext) {
    // replaceContext installs a new process context, which reads the configuration folder now, and
    // returns the previous one so it can be restored.
    const auto earlier = platform::runtime::replaceContext();
    {
        // A second ConfigDirectory made after the context was installed must not change the folder
        // the context already read.
        testsupport::ConfigDirectory later;
        EXPECT_EQ(NSUserDefaults::configurationDirectory(), config.path());
    }
    // standardUserDefaults writes into the folder the context read, config's, even though another
    // directory existed in the meantime.
    NSUserDefaults::standardUserDefaults().setBool("launchAtLogin", false);
    EXPECT_TRUE(fs::exists(config.defaultsFile()));
    EXPECT_TRUE(cf::CFEqual(NSUserDefaults(config.defaultsFile()).objectForKey("launchAtLogin"),
                            cf::booleanFalse()));
    // The context that was current before the test is put back.
    platform::runtime::replaceContext(earlier);
}

}  // namespace
