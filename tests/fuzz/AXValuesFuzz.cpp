// Accessibility values come from other applications: any attribute may fail with any code or
// hold a value of any type. Every typed read must follow the one read rule (cannot-complete is
// an error, every other failure and every value of another type is absent), and the
// application's window services must turn numbers and identifiers of any shape into their
// defined answers, never a crash or an undefined conversion.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "app/stage/AXFrame.h"
#include "app/stage/SkyLightWindowService.h"
#include "app/stage/StageManagerHoverDetector.h"
#include "platform/ax/AXValue.h"
#include "platform/cf/CF.h"
#include "tests/fuzz/FuzzValues.h"
#include "vexilo/discovery/AXElementAccess.h"
#include "vexilo/discovery/WindowEnumerator.h"
#include "vexilo/discovery/WindowServerBridge.h"

namespace {

namespace ax = platform::ax;
namespace cf = platform::cf;
using fuzzing::FuzzAccessibility;
using fuzzing::FuzzInput;
using fuzzing::require;

// Texts that string answers are drawn from through FuzzInput::name, which sometimes makes a text
// of its own instead; "3" lets a numeric-looking string reach the typed reads.
constexpr std::string_view kTexts[] = {"AXWindow",      "AXStandardWindow", "AXDialog", "AXButton",
                                       "AXApplication", "AXList",           "Inbox",    "3"};
// Attribute names for checkTypedReads, picked through name, so an unknown or empty name can also
// come up.
constexpr std::string_view kAttributes[] = {
    "AXTitle",       "AXRole",     "AXSubrole",  "AXMinimized",   "AXFullScreen",
    "AXMain",        "AXParent",   "AXChildren", "AXWindows",     "AXFocusedWindow",
    "AXCloseButton", "AXPosition", "AXSize",     "AXStatusLabel", "AXWindowsIDs"};
// The pid of both the element under test and the one process the workspace knows, so calls that
// look up the element's process find a record.
constexpr pid_t kWindowManager = 1;

bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The read rule: cannot-complete is the error, any other failure is absent, and a success is
// present exactly when `converts` says the value is of the read's type.
template <class T>
void checkRule(const vexilo::AXRead<T>& read, const FuzzAccessibility::Answer& answer,
               bool converts, std::string_view what) {
    // The same answer object the read saw, because FuzzAccessibility caches one answer per element
    // and attribute.
    if (answer.error == ax::kAXErrorCannotComplete) {
        require(!read && read.error() == vexilo::AccessibilityError::operationFailed, what);
    } else if (answer.error != ax::kAXErrorSuccess) {
        // For example kAXErrorNoValue or kAXErrorAttributeUnsupported: the read succeeds and holds
        // an empty optional.
        require(read && !read->has_value(), what);
    } else {
        // For example a successful answer holding a number makes the text read present but empty,
        // because converts is false there.
        require(read && read->has_value() == converts, what);
    }
}

void checkTypedReads(FuzzAccessibility& service, const ax::AXUIElementRef& element,
                     std::string_view attribute) {
    // The entry point refuses an empty attribute name without asking the service.
    static const FuzzAccessibility::Answer refused{ax::kAXErrorIllegalArgument, nullptr};
    // kAXErrorIllegalArgument is not cannot-complete, so the rule expects a present, empty result
    // for an empty name.
    const auto& answer = attribute.empty() ? refused : service.answer(element, attribute);
    // Null unless the answer succeeded, because answer only draws a value on success.
    const cf::TypeRef& value = answer.value;

    const auto text = vexilo::stringAttribute(element, attribute);
    checkRule(text, answer, cf::isa<cf::String>(value), "a text read follows the read rule");
    // The cast finds a string here because checkRule tied presence to isa<cf::String>, and the
    // text must come through unchanged.
    if (text && *text) require(**text == cf::cast<cf::String>(value)->value(), "text as given");

    const auto boolean = vexilo::boolAttribute(element, attribute);
    // What counts as a Boolean is whatever bridgeToBool accepts, so the read and the check share
    // one definition.
    checkRule(boolean, answer, cf::bridgeToBool(value).has_value(),
              "a Boolean read follows the read rule");

    // Element, raw AXValue and Number reads each expect presence exactly when the value's runtime
    // type matches.
    checkRule(vexilo::elementAttribute(element, attribute), answer, cf::isa<ax::AXUIElement>(value),
              "an element read follows the read rule");
    checkRule(vexilo::axValueAttribute(element, attribute), answer, cf::isa<ax::AXValue>(value),
              "a raw-value read follows the read rule");
    checkRule(vexilo::typedAttribute<cf::Number>(element, attribute), answer,
              cf::isa<cf::Number>(value), "a typed read follows the read rule");

    const auto list = vexilo::elementArrayAttribute(element, attribute);
    // The list is present only when the whole value is an array of elements; an array with one
    // other entry counts as another type.
    checkRule(list, answer, cf::arrayOf<ax::AXUIElement>(value).has_value(),
              "an element-list read follows the read rule");
    if (list && *list) {
        // Equal sizes mean no entry was dropped or added on the way into the list.
        require((*list)->size() == cf::cast<cf::Array>(value)->values().size(),
                "an element list keeps every entry");
    }

    // The expected presence of the geometry reads comes from decoding the raw value directly, with
    // the same type tags the reads are given.
    auto raw = cf::cast<ax::AXValue>(value);
    platform::cg::CGPoint p{};
    const bool decodes = ax::AXValueGetValue(raw, ax::kAXValueCGPointType, &p);
    const auto point = vexilo::geometryAttribute(element, attribute, ax::kAXValueCGPointType);
    checkRule(point, answer, decodes, "a point read follows the read rule");
    if (point && *point) {
        // The sides must be the decoded numbers, NaN and infinities included.
        require(sameNumber((*point)->first, p.x) && sameNumber((*point)->second, p.y),
                "a point reads as its numbers");
    }
    platform::cg::CGSize s{};
    // Only presence is checked for sizes; their numbers are not compared.
    checkRule(vexilo::geometryAttribute(element, attribute, ax::kAXValueCGSizeType), answer,
              ax::AXValueGetValue(raw, ax::kAXValueCGSizeType, &s),
              "a size read follows the read rule");
}

// getWindow and getPid replace a successful non-number answer with the element's own id or pid, so
// every success yields a value; that is why converts is true.
void checkElementCalls(FuzzAccessibility& service, const ax::AXUIElementRef& element) {
    const auto window = vexilo::windowID(element);
    checkRule(window, service.answer(element, "(window)"), true,
              "a window-number read follows the read rule");
    checkRule(vexilo::pid(element), service.answer(element, "(pid)"), true,
              "a process-id read follows the read rule");
    // The tolerant form: absent on every failure and on 0.
    const auto tolerant = vexilo::axWindowID(element);
    // Example: a strict read of 0 leaves expected empty, and so does a cannot-complete error or a
    // failed answer.
    std::optional<platform::cg::CGWindowID> expected;
    if (window && *window && **window != 0) expected = **window;
    require(tolerant == expected,
            "the tolerant window number is the strict one without failures and 0");
    (void)vexilo::setAttribute(element, "AXMinimized", true);
    (void)vexilo::performAction(element, "AXRaise");
    (void)vexilo::position(element);
    (void)vexilo::size(element);
}

// The window rules and axFrame are run on fuzzed answers only to reach their code; none of their
// results is checked.
void checkRules(FuzzInput& in, const ax::AXUIElementRef& element) {
    const vexilo::WindowEnumerator rules;
    (void)rules.isStandardWindow(element);
    (void)rules.isValidElement(element, {.isMinimized = false, .isOwnerHidden = in.boolean()});
    (void)rules.matchWindowID(element, {}, {});
    if (auto frame = vistrel::axFrame(element)) (void)frame->size;
}

// The service talks to FuzzWindowServer, whose Space answers are usually lists of numbers of any
// width and sometimes any value at all.
void checkWindowServices(FuzzInput& in) {
    const vistrel::SkyLightWindowService service;
    (void)service.allSpaceIDs();
    (void)service.currentSpaceIDs();
    (void)service.windowSpaceIDs(in.integer<std::uint32_t>());
    std::vector<vexilo::CapturedWindow> records;
    for (std::size_t i = in.below(5); i > 0; --i) {
        // Zero to four records whose ids fit a byte, so duplicate ids come up often.
        records.emplace_back(vexilo::CapturedWindow::Fields{.id = in.integer<std::uint8_t>()});
    }
    const auto sorted = service.sortByWindowServerOrder(records);
    // Only the count is checked: the order may be anything, but nothing may be lost or duplicated.
    require(sorted.size() == records.size(), "sorting keeps every record");
}

// Points from number() include NaN, the infinities and the extremes of double.
void checkTile(FuzzInput& in) {
    const double x = in.number();
    const double y = in.number();
    const auto group = vistrel::StageManagerHoverDetector::groupAtPoint(x, y);
    if (!group) return;
    // A group found at a point must name at least one window.
    require(!group->windowIDs.empty(), "a tile has window numbers");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    // The service draws its answers lazily from the same input as the checks, so the order of
    // calls below decides which bytes feed which answer.
    auto service = std::make_shared<FuzzAccessibility>(in, kTexts);
    platform::appkit::ProcessRecord windowManager{.pid = kWindowManager,
                                                  .bundleIdentifier = "com.apple.WindowManager"};
    // The backends stay installed until this object is destroyed at return.
    const fuzzing::InstalledServices services(
        service, std::make_shared<fuzzing::FuzzWindowServer>(in, nullptr),
        std::make_shared<fuzzing::FuzzWorkspace>(
            std::vector<platform::appkit::ProcessRecord>{windowManager}));

    // The tile first, so that a seed can spell out its answers from the input's start.
    checkTile(in);
    // The element's object id is 0 to 3, so the window-number fallback in getWindow stays small.
    const auto element = ax::AXUIElement::make(kWindowManager, in.below(4));
    // One to six reads; a repeated attribute reuses its cached answer, so repeated reads must
    // agree.
    for (std::size_t i = in.below(6) + 1; i > 0; --i) {
        checkTypedReads(*service, element, in.name(kAttributes));
    }
    checkElementCalls(*service, element);
    checkRules(in, element);
    checkWindowServices(in);
    return 0;
}
