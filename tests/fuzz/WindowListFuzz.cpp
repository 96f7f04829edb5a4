// The window server's list is another process's answer: any entry may lack a key, hold a value
// of another type, or carry huge or non-finite numbers. Every entry goes through the library's
// parser, its window lists of a process and of the on-screen Spaces, and the acceptance rules,
// which must answer by their rules and never crash or convert a number undefinedly.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "app/stage/WindowLists.h"
#include "platform/appkit/NSRunningApplication.h"
#include "platform/cf/CF.h"
#include "platform/cg/CGWindowList.h"
#include "tests/fuzz/FuzzValues.h"
#include "vexilo/discovery/Logger.h"
#include "vexilo/discovery/WindowEnumerator.h"
#include "vexilo/discovery/WindowServerBridge.h"
#include "vexilo/discovery/WindowServerNumbers.h"

namespace {

namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;
using fuzzing::FuzzInput;
using fuzzing::require;

// The keys an entry is built from, so that most drawn entries hold keys the parser looks up rather
// than strays.
constexpr std::string_view kEntryKeys[] = {
    cg::kCGWindowNumber, cg::kCGWindowName,  cg::kCGWindowBounds,     cg::kCGWindowOwnerPID,
    cg::kCGWindowLayer,  cg::kCGWindowAlpha, cg::kCGWindowIsOnscreen, cg::kCGWindowOwnerName};
constexpr std::string_view kBoundsKeys[] = {cg::kCGWindowBoundsX, cg::kCGWindowBoundsY,
                                            cg::kCGWindowBoundsWidth, cg::kCGWindowBoundsHeight};
// Texts for names, accessibility answers and value keys; the variants of "Inbox" differ only in
// spacing, case or extra words, giving the title comparison near-alike pairs.
constexpr std::string_view kTexts[] = {"AXWindow", "AXStandardWindow", "AXDialog",     "Inbox",
                                       " Inbox\n", "inbox draft",      "AXApplication"};

// A value for one key of an entry: mostly of the key's own kind, sometimes anything at all.
cf::TypeRef valueFor(std::string_view key, FuzzInput& in) {
    // One value in five is of any type at all, a container or null included, whatever the key
    // expects.
    if (in.below(5) == 0) return fuzzing::anyValue(in, kTexts);
    if (key == cg::kCGWindowName || key == cg::kCGWindowOwnerName) {
        return cf::makeString(in.name(kTexts));
    }
    // Bounds get 0 to 5 parts with keys drawn from the bounds keys; one value in six is of any
    // type but never a container (depth 0), the rest are numbers.
    if (key == cg::kCGWindowBounds) {
        std::vector<cf::Dictionary::Entry> parts(in.below(6));
        for (auto& [k, v] : parts) {
            k = cf::makeString(in.name(kBoundsKeys));
            v = in.below(6) == 0 ? fuzzing::anyValue(in, {}, 0) : fuzzing::anyNumber(in);
        }
        return cf::makeDictionary(std::move(parts));
    }
    // Half the on-screen flags are booleans; the other half fall through to a number, a kind where
    // a boolean belongs.
    if (key == cg::kCGWindowIsOnscreen && in.boolean()) return cf::makeBoolean(in.boolean());
    return fuzzing::anyNumber(in);
}

// One entry in sixteen need not be a dictionary at all; the rest are dictionaries of 0 to 9
// entries.
cf::TypeRef anyEntry(FuzzInput& in) {
    if (in.below(16) == 0) return fuzzing::anyValue(in, kEntryKeys);
    std::vector<cf::Dictionary::Entry> entries(in.below(10));
    for (auto& [k, v] : entries) {
        const std::string key = in.name(kEntryKeys);
        k = cf::makeString(key);
        v = valueFor(key, in);
    }
    return cf::makeDictionary(std::move(entries));
}

cf::ArrayRef anyWindowList(FuzzInput& in) {
    // One list in 32 is null, as if the window server answered nothing.
    if (in.below(32) == 0) return nullptr;
    std::vector<cf::TypeRef> entries(in.below(12));
    for (auto& e : entries) e = anyEntry(in);
    return cf::makeArray(std::move(entries));
}

// Entries that are not dictionaries are skipped; for the rest, a descriptor must exist exactly
// when the window number passes the library's own number check.
void checkParser(const cf::ArrayRef& list) {
    if (!list) return;
    for (const auto& value : list->values()) {
        auto entry = cf::cast<cf::Dictionary>(value);
        if (!entry) continue;
        const bool hasNumber = vexilo::numberValue(entry->value(cg::kCGWindowNumber)) != nullptr;
        require(vexilo::windowDescriptorFromInfo(entry).has_value() == hasNumber,
                "an entry gives a descriptor exactly when its window number is a number");
    }
}

// The comparison is on the double value, so an entry whose number has a fraction, e.g. 3.5,
// carries no window number at all.
bool carriesNumber(const cf::TypeRef& value, cg::CGWindowID id) {
    auto entry = cf::cast<cf::Dictionary>(value);
    auto number = entry ? cf::cast<cf::Number>(entry->value(cg::kCGWindowNumber)) : nullptr;
    return number && number->doubleValue() == id;
}

// The application reads the same list with its own, exact conversion: a number listed there is
// the window number of an entry, exactly.
void checkApplicationList(const cf::ArrayRef& list) {
    // With a null list every listed number fails the check, so the application must list none.
    for (const cg::CGWindowID id : vistrel::listedWindowIDs()) {
        require(list && std::ranges::any_of(list->values(),
                                            [id](const auto& v) { return carriesNumber(v, id); }),
                "the application lists only window numbers the entries carry");
    }
}

void checkRules(FuzzInput& in, pid_t pid, const std::vector<vexilo::CGWindowDescriptor>& list,
                const std::set<vexilo::SpaceID>& onScreen) {
    const vexilo::WindowEnumerator rules;
    const platform::appkit::NSRunningApplication application(
        {}, pid, std::string("App"),
        in.boolean() ? std::optional<std::string>("Mail") : std::nullopt,
        platform::appkit::NSApplicationActivationPolicyRegular);
    // About a third of the candidates (one draw in three) are excluded, so a match must look past
    // them.
    std::set<cg::CGWindowID> excluded;
    for (const auto& descriptor : list) {
        if (in.below(3) == 0) excluded.insert(descriptor.windowID());
    }
    for (const auto& descriptor : list) {
        // Elements take one of only four numbers, so several descriptors share an element and its
        // kept accessibility answers.
        const auto element = ax::AXUIElement::make(pid, in.below(4));
        (void)rules.isEligibleWindow(descriptor.windowID(), descriptor);
        (void)rules.isStandardWindow(element);
        // The off-screen choice is drawn per window; a window marked on screen must be accepted
        // under either choice.
        const auto offScreen =
            in.boolean() ? vexilo::OffScreenWindows::allow : vexilo::OffScreenWindows::reject;
        const auto verdict = rules.acceptance(element, descriptor.windowID(), descriptor,
                                              application, onScreen, offScreen);
        if (descriptor.isOnScreen()) {
            require(verdict == vexilo::WindowAcceptance::accepted,
                    "a window the descriptor marks on screen is accepted");
        }
        if (auto match = rules.matchWindowID(element, list, excluded)) {
            require(!excluded.contains(*match), "a match is never an excluded window");
            require(
                std::ranges::any_of(list, [&](const auto& d) { return d.windowID() == *match; }),
                "a match is one of the candidates");
        }
        (void)rules.windowID(element, list, excluded);
        const auto& a = descriptor.title();
        // The loop runs only over a non-empty list, so its front exists; each title is compared
        // both ways with the first one.
        const auto& b = list.front().title();
        if (a && b) {
            require(rules.titlesMatch(*a, *b) == rules.titlesMatch(*b, *a),
                    "title comparison is symmetric");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Rejections are logged; a handler that drops the lines runs their formatting too.
    static const bool logging = [] {
        vexilo::Logger::setHandler([](auto, auto, auto) {});
        vexilo::Logger::setEnabled(true);
        return true;
    }();
    (void)logging;

    FuzzInput in(data, size);
    const cf::ArrayRef list = anyWindowList(in);
    // A signed byte gives a process id from -128 to 127, so zero and negative ids reach the
    // per-process list too.
    const pid_t pid = in.integer<std::int8_t>();
    // The services read from the same input as the draws in checkRules, so their answers and those
    // draws interleave in call order; the window server hands out the drawn list whole, and the
    // services stay installed until this object is destroyed at return.
    const fuzzing::InstalledServices services(
        std::make_shared<fuzzing::FuzzAccessibility>(in, kTexts),
        std::make_shared<fuzzing::FuzzWindowServer>(in, list),
        std::make_shared<fuzzing::FuzzWorkspace>(std::vector<platform::appkit::ProcessRecord>{}));

    checkParser(list);
    checkApplicationList(list);
    // Descriptors come through the installed window server, from the drawn list, and must be
    // filtered to the process and layer 0.
    const auto descriptors = vexilo::windowDescriptorsForPid(pid);
    for (const auto& d : descriptors) {
        require(d.ownerPID() == pid && d.layer() == 0,
                "a process's list holds its own windows of layer 0 only");
    }
    // The on-screen Spaces come from the window server's Space answers, drawn from the input per
    // call.
    const auto onScreen = vexilo::onScreenSpaceIDs();
    checkRules(in, pid, descriptors, onScreen);
    return 0;
}
