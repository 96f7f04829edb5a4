/*
 * Builds the fuzz backends out of the input stream. anyNumber, anyValue, anyDictionary and
 * anyAXError turn bytes into accessibility errors and CF values of many kinds, with arrays and
 * dictionaries nested down to a depth limit. FuzzAccessibility answers attribute, pid, window and
 * hit-test reads from a cache keyed by element and attribute, so a repeated read gets the same
 * answer. Setting, actions and observer calls draw a fresh error on each call. FuzzWindowServer
 * answers mostly from fresh draws, FuzzWorkspace looks processes up in a fixed list, and
 * InstalledServices installs all three for its own lifetime.
 */
#include "tests/fuzz/FuzzValues.h"

#include <limits>
#include <vector>

#include "platform/ax/AXValue.h"

namespace fuzzing {

namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;

cf::NumberRef anyNumber(FuzzInput& in) {
    // Four kinds at equal odds: full 64-bit signed or unsigned, a small value from an int8, or a
    // double from number() with its special values.
    switch (in.below(4)) {
        case 0:
            return cf::Number::fromInt64(in.integer<std::int64_t>());
        case 1:
            return cf::Number::fromUInt64(in.integer<std::uint64_t>());
        case 2:
            return cf::Number::fromInt64(in.integer<std::int8_t>());
        default:
            return cf::Number::fromDouble(in.number());
    }
}

namespace {

// One AXValue of each of the five shapes, whose fields come from number(), int64 draws or
// anyAXError.
ax::AXValueRef anyAXValue(FuzzInput& in) {
    switch (in.below(5)) {
        case 0: {
            const cg::CGPoint p{in.number(), in.number()};
            return ax::AXValueCreate(ax::kAXValueCGPointType, &p);
        }
        case 1: {
            const cg::CGSize s{in.number(), in.number()};
            return ax::AXValueCreate(ax::kAXValueCGSizeType, &s);
        }
        case 2: {
            const cg::CGRect r{{in.number(), in.number()}, {in.number(), in.number()}};
            return ax::AXValueCreate(ax::kAXValueCGRectType, &r);
        }
        case 3: {
            // Location and length are any int64, negative ones included.
            const cf::CFRange r{in.integer<std::int64_t>(), in.integer<std::int64_t>()};
            return ax::AXValueCreate(ax::kAXValueCFRangeType, &r);
        }
        default: {
            const ax::AXError e = anyAXError(in);
            return ax::AXValueCreate(ax::kAXValueAXErrorType, &e);
        }
    }
}

std::vector<cf::TypeRef> anyValues(FuzzInput& in, Keys keys, int depth) {
    // Zero to four entries, each drawn one level shallower.
    std::vector<cf::TypeRef> values(in.below(5));
    for (auto& v : values) v = anyValue(in, keys, depth - 1);
    return values;
}

}  // namespace

cf::TypeRef anyValue(FuzzInput& in, Keys keys, int depth) {
    // Arrays and dictionaries can only be drawn while depth is above 0, so nesting stops at depth
    // 0.
    const std::size_t kinds = depth > 0 ? 13 : 11;
    switch (in.below(kinds)) {
        case 0:
            return nullptr;
        case 1:
        // Two of the cases give numbers, so numbers come up twice as often as other scalars.
        case 2:
            return anyNumber(in);
        case 3:
            return cf::makeString(in.name(keys));
        case 4:
            return cf::makeBoolean(in.boolean());
        case 5:
            // A CF null object, unlike case 0, which gives no object at all.
            return cf::null();
        // Each draw is a statement of its own: the order in which a call's arguments are
        // evaluated differs between compilers, and an input must mean the same under each.
        case 6: {
            const std::size_t length = in.below(24);
            // Each byte of the data holds the same value.
            return cf::makeData(std::vector<std::uint8_t>(length, in.byte()));
        }
        case 7:
            return cf::makeDate(in.number());
        case 8:
            return anyAXValue(in);
        case 9: {
            const pid_t pid = in.integer<std::int8_t>();
            // An int8 pid may be negative; the object id is 0 to 7.
            return ax::AXUIElement::make(pid, in.below(8));
        }
        case 10: {
            const std::size_t width = in.below(5), height = in.below(5);
            return cf::Image::filled(width, height, {in.byte(), in.byte(), in.byte(), in.byte()});
        }
        case 11:
            return cf::makeArray(anyValues(in, keys, depth));
        default:
            // The dictionary's values are drawn one level shallower.
            return anyDictionary(in, keys, depth - 1);
    }
}

cf::DictionaryRef anyDictionary(FuzzInput& in, Keys keys, int depth) {
    std::vector<cf::Dictionary::Entry> entries(in.below(8));
    for (auto& [key, value] : entries) {
        // Now and then a key that is not a string, as a malformed answer may hold.
        key = in.below(16) == 0 ? anyValue(in, keys, 0) : cf::makeString(in.name(keys));
        value = anyValue(in, keys, depth);
    }
    return cf::makeDictionary(std::move(entries));
}

ax::AXError anyAXError(FuzzInput& in) {
    // Four of the twelve entries are success, so choices 0 to 254 succeed 87 times out of 256.
    static constexpr ax::AXError codes[] = {
        ax::kAXErrorSuccess,     ax::kAXErrorSuccess,          ax::kAXErrorSuccess,
        ax::kAXErrorSuccess,     ax::kAXErrorCannotComplete,   ax::kAXErrorNoValue,
        ax::kAXErrorFailure,     ax::kAXErrorInvalidUIElement, ax::kAXErrorAttributeUnsupported,
        ax::kAXErrorAPIDisabled, ax::kAXErrorNotImplemented,   ax::kAXErrorIllegalArgument};
    const std::uint8_t choice = in.byte();
    // Choice 255 gives a raw error code that may not be any of the listed ones.
    if (choice == 255) return in.integer<ax::AXError>();
    return codes[choice % std::size(codes)];
}

const FuzzAccessibility::Answer& FuzzAccessibility::answer(const ax::AXUIElementRef& element,
                                                           std::string_view attribute) {
    // The description stands for the element in the key, so elements that describe the same share
    // their answers.
    auto key = std::make_pair(element->description(), std::string(attribute));
    auto it = answers_.find(key);
    if (it != answers_.end()) return it->second;
    Answer a;
    a.error = anyAXError(in_);
    // A failed answer keeps a null value.
    if (a.error == ax::kAXErrorSuccess) a.value = anyValue(in_, texts_);
    return answers_.emplace(std::move(key), std::move(a)).first->second;
}

ax::AXError FuzzAccessibility::copyAttributeValue(const ax::AXUIElementRef& element,
                                                  std::string_view attribute, ax::Duration,
                                                  cf::TypeRef& value) {
    const Answer& a = answer(element, attribute);
    // On failure the caller's value is left untouched.
    if (a.error == ax::kAXErrorSuccess) value = a.value;
    return a.error;
}

ax::AXError FuzzAccessibility::setAttributeValue(const ax::AXUIElementRef&, std::string_view,
                                                 const cf::TypeRef&, ax::Duration) {
    // Nothing is cached here: each call draws a fresh error.
    return anyAXError(in_);
}

ax::AXError FuzzAccessibility::performAction(const ax::AXUIElementRef&, std::string_view,
                                             ax::Duration) {
    return anyAXError(in_);
}

ax::AXError FuzzAccessibility::getPid(const ax::AXUIElementRef& element, ax::Duration, pid_t& pid) {
    const Answer& a = answer(element, "(pid)");
    if (a.error != ax::kAXErrorSuccess) return a.error;
    auto n = cf::cast<cf::Number>(a.value);
    // A success that is not a number falls back to the element's own pid.
    pid = n ? n->int32Value() : element->pid();
    return a.error;
}

ax::AXError FuzzAccessibility::getWindow(const ax::AXUIElementRef& element, ax::Duration,
                                         cg::CGWindowID& window) {
    const Answer& a = answer(element, "(window)");
    if (a.error != ax::kAXErrorSuccess) return a.error;
    auto n = cf::cast<cf::Number>(a.value);
    // A success that is not a number falls back to the element's object id.
    window = n ? n->uint32Value() : static_cast<cg::CGWindowID>(element->objectID());
    return a.error;
}

ax::AXError FuzzAccessibility::elementAtPosition(const ax::AXUIElementRef& application, float,
                                                 float, ax::Duration, ax::AXUIElementRef& element) {
    const Answer& a = answer(application, "(element at position)");
    if (a.error != ax::kAXErrorSuccess) return a.error;
    element = cf::cast<ax::AXUIElement>(a.value);
    // A success that is not an element yields element 1, 1, so a successful hit test always has an
    // element.
    if (!element) element = ax::AXUIElement::make(1, 1);
    return a.error;
}

ax::AXError FuzzAccessibility::createObserver(pid_t) { return anyAXError(in_); }

ax::AXError FuzzAccessibility::addNotification(const ax::AXObserverRef&, const ax::AXUIElementRef&,
                                               std::string_view, void*, ax::Duration) {
    return anyAXError(in_);
}

ax::AXError FuzzAccessibility::removeNotification(const ax::AXObserverRef&,
                                                  const ax::AXUIElementRef&, std::string_view,
                                                  ax::Duration) {
    return anyAXError(in_);
}

namespace {

constexpr std::string_view kSpaceKeys[] = {"Spaces", "Current Space", "id64", "Display Identifier",
                                           "type"};

}  // namespace

// Returns the same list on every call, with no draw from the input.
cf::ArrayRef FuzzWindowServer::copyWindowInfo(cg::CGWindowListOption, cg::CGWindowID) {
    return windowList_;
}

cf::ArrayRef FuzzWindowServer::copySpacesForWindows(cg::CGSConnectionID, cg::CGSSpaceMask,
                                                    const cf::ArrayRef&) {
    // Mostly a list of numbers (Space ids of any kind), sometimes anything.
    if (in_.below(4) == 0) return cf::cast<cf::Array>(anyValue(in_, kSpaceKeys));
    std::vector<cf::TypeRef> ids(in_.below(4));
    for (auto& id : ids) id = anyNumber(in_);
    return cf::makeArray(std::move(ids));
}

cg::CGError FuzzWindowServer::getWindowLevel(cg::CGSConnectionID, cg::CGWindowID,
                                             cg::CGWindowLevel& level) {
    // About half of the calls fail, and successes give any level, including negative ones.
    if (in_.boolean()) return cg::kCGErrorFailure;
    level = in_.integer<cg::CGWindowLevel>();
    return cg::kCGErrorSuccess;
}

cg::CGError FuzzWindowServer::copyWindowProperty(cg::CGSConnectionID, cg::CGWindowID,
                                                 std::string_view, cf::TypeRef& value) {
    if (in_.boolean()) return cg::kCGErrorFailure;
    value = anyValue(in_, {});
    return cg::kCGErrorSuccess;
}

cf::ArrayRef FuzzWindowServer::hwCaptureWindowList(cg::CGSConnectionID,
                                                   std::span<const cg::CGWindowID>, std::uint32_t) {
    // The cast gives no array whenever the drawn value is not an array.
    return cf::cast<cf::Array>(anyValue(in_, {}));
}

cf::TypeRef FuzzWindowServer::copyManagedDisplaySpaces(cg::CGSConnectionID) {
    // Depth 4 lets nested displays, Spaces and their fields appear, with keys drawn from
    // kSpaceKeys.
    return anyValue(in_, kSpaceKeys, 4);
}

cf::TypeRef FuzzWindowServer::copyWindowsWithOptionsAndTags(cg::CGSConnectionID, std::uint32_t,
                                                            const cf::ArrayRef&, std::uint32_t,
                                                            std::uint64_t&, std::uint64_t&) {
    // One call in four gives any value; otherwise a list of zero to seven numbers of any kind.
    if (in_.below(4) == 0) return anyValue(in_, {});
    std::vector<cf::TypeRef> windows(in_.below(8));
    for (auto& w : windows) w = anyNumber(in_);
    return cf::makeArray(std::move(windows));
}

std::optional<platform::appkit::ProcessRecord> FuzzWorkspace::application(pid_t pid) {
    for (const auto& p : processes_) {
        // The first record with the pid is returned as a copy.
        if (p.pid == pid) return p;
    }
    return std::nullopt;
}

InstalledServices::InstalledServices(std::shared_ptr<FuzzAccessibility> accessibility,
                                     std::shared_ptr<FuzzWindowServer> windowServer,
                                     std::shared_ptr<FuzzWorkspace> workspace) {
    // Each installer receives the object's shared pointer, so the backend lives at least as long
    // as it stays installed.
    ax::installBackend(std::move(accessibility));
    cg::installWindowServerBackend(std::move(windowServer));
    platform::appkit::installBackend(std::move(workspace));
}

InstalledServices::~InstalledServices() {
    // Installing null removes the fuzz backends when this object is destroyed.
    ax::installBackend(nullptr);
    cg::installWindowServerBackend(nullptr);
    platform::appkit::installBackend(nullptr);
}

}  // namespace fuzzing
