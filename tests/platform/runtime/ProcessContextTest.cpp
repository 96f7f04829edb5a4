/*
 * Tests ContextSlot, a value made lazily for each context, and ProcessContext, which owns those
 * values. The fixture installs a fresh context for each test and restores the previous one
 * afterwards. Constructors and destructors log to a shared list, so the tests can check when
 * values are made, that each context keeps its own, the teardown order, and when the configuration
 * directory is read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/ProcessContext.h"
#include "tests/support/ConfigDirectory.h"

namespace {

namespace rt = platform::runtime;

// What the slots below did, in order.
std::vector<std::string>& events() {
    // A function-local static exists before any slot constructor logs to it and outlives every
    // test; the fixture clears it instead.
    static std::vector<std::string> list;
    return list;
}

struct Recorded {
    explicit Recorded(std::string name) : name(std::move(name)) {
        events().push_back("make " + this->name);
    }
    ~Recorded() { events().push_back("drop " + name); }
    std::string name;
    int value = 0;
};

constinit const rt::ContextSlot<Recorded> first{[] { return std::make_shared<Recorded>("first"); }};
// Made from the first: it is made after it, so it goes before it.
struct Dependent {
    // Calling first.get() here makes first before dependent, so teardown must drop dependent while
    // first is still alive for its destructor to read on.value.
    Dependent() : on(first.get()) { events().push_back("make dependent"); }
    ~Dependent() { events().push_back("drop dependent, first holds " + std::to_string(on.value)); }
    Recorded& on;
};
constinit const rt::ContextSlot<Dependent> dependent{[] { return std::make_shared<Dependent>(); }};

class ProcessContextTest : public ::testing::Test {
  protected:
    ProcessContextTest() { events().clear(); }
    ~ProcessContextTest() override { rt::replaceContext(earlier); }

    // Member initialisers run before the constructor body, so the fresh context is installed
    // before events are cleared and nothing from earlier tests remains.
    std::shared_ptr<rt::ProcessContext> earlier = rt::replaceContext();
};

TEST_F(ProcessContextTest, ASlotIsMadeAtItsFirstUseOnceAndEachContextHasItsOwn) {
    EXPECT_TRUE(events().empty()) << "nothing is made before it is asked for";
    first.get().value = 7;
    EXPECT_EQ(&first.get(), first.shared().get());
    EXPECT_EQ(first.get().value, 7);

    auto gone = rt::replaceContext();
    EXPECT_EQ(first.get().value, 0) << "a fresh context starts afresh";
    EXPECT_EQ(events(), (std::vector<std::string>{"make first", "make first"}));
    // Releasing the replaced context destroys the object held in its first slot.
    gone = nullptr;
    EXPECT_EQ(events().back(), "drop first");
}

TEST_F(ProcessContextTest, TakingApartDropsTheLastMadeFirstWhileTheEarlierStillLive) {
    dependent.get();
    first.get().value = 3;
    rt::currentContext().takeApart();
    EXPECT_EQ(events(), (std::vector<std::string>{"make first", "make dependent",
                                                  "drop dependent, first holds 3", "drop first"}));
    events().clear();
    EXPECT_EQ(first.get().value, 0) << "a slot asked for again after the end is made again";
    EXPECT_EQ(events(), (std::vector<std::string>{"make first"}));
}

TEST_F(ProcessContextTest, TheConfigurationFolderIsReadWhenTheContextIsMade) {
    testsupport::ConfigDirectory config;
    // The directory made after the context does not change what the context reports, so the path
    // is taken when the context is created.
    const auto made = rt::replaceContext();
    testsupport::ConfigDirectory later;
    EXPECT_EQ(rt::currentContext().configurationDirectory(), config.path());
}

}  // namespace
