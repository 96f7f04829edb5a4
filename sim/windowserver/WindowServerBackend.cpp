/*
 * Answers the window-server calls of the simulated machine from the kernel's windows and the
 * window-server area: the window list, each window's Spaces, window levels and properties, and
 * window captures. Every call is journalled in the area "cg". Derived answers are cached: list
 * entries per window by the window's, the applications' and the Spaces' revisions, the list's slot
 * order in a cache tied to the kernel, and Spaces answers per set of Spaces. Captures gather what
 * to draw under the kernel's lock, then wait out their latency and draw after releasing it.
 */
#include "sim/windowserver/WindowServerBackend.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/cf/CF.h"
#include "platform/cg/CoordinateFlip.h"
#include "platform/runtime/Clock.h"
#include "sim/Kernel.h"
#include "sim/WindowDrawing.h"
#include "sim/capture/Capture.h"
#include "sim/capture/WindowCapture.h"

namespace sim {

namespace cf = platform::cf;
namespace cg = platform::cg;

namespace {

JournalEntry entry(const char* call, std::optional<CGWindowID> window, std::string name,
                   int result) {
    // Fills a journal entry for area "cg", with the window when there is one, the given name and
    // the CGError or other result.
    return {"cg", call, 0, "", window, std::move(name), result};
}

// The keys of the window list's entries, made once and shared by every entry: an entry costs
// its values alone, and a reader that looks up the same key in each entry finds it in the cache.
struct EntryKeys {
    cf::TypeRef number = cf::makeString(cg::kCGWindowNumber);
    cf::TypeRef bounds = cf::makeString(cg::kCGWindowBounds);
    cf::TypeRef ownerPID = cf::makeString(cg::kCGWindowOwnerPID);
    cf::TypeRef ownerName = cf::makeString(cg::kCGWindowOwnerName);
    cf::TypeRef layer = cf::makeString(cg::kCGWindowLayer);
    cf::TypeRef alpha = cf::makeString(cg::kCGWindowAlpha);
    cf::TypeRef onScreen = cf::makeString(cg::kCGWindowIsOnscreen);
    cf::TypeRef name = cf::makeString(cg::kCGWindowName);
    cf::TypeRef x = cf::makeString(cg::kCGWindowBoundsX);
    cf::TypeRef y = cf::makeString(cg::kCGWindowBoundsY);
    cf::TypeRef width = cf::makeString(cg::kCGWindowBoundsWidth);
    cf::TypeRef height = cf::makeString(cg::kCGWindowBoundsHeight);
};

const EntryKeys& entryKeys() {
    // A function-local static is built once, on first use; C++ makes that first construction
    // happen only once even when several threads arrive together.
    static const EntryKeys keys;
    return keys;
}

cf::TypeRef boundsOf(const CGRect& frame) {
    const EntryKeys& k = entryKeys();
    // The bounds dictionary shares the cached keys too, so the only new objects are its four
    // numbers.
    return cf::makeDictionary(std::vector<cf::Dictionary::Entry>{
        {k.x, cf::makeNumber(frame.origin.x)},
        {k.y, cf::makeNumber(frame.origin.y)},
        {k.width, cf::makeNumber(frame.size.width)},
        {k.height, cf::makeNumber(frame.size.height)},
    });
}

// One window-list entry.
cf::TypeRef windowEntry(std::int64_t number, const CGRect& bounds, pid_t owner,
                        const std::string& ownerName, std::int64_t layer, double alpha,
                        bool onScreen, const std::string* title) {
    const EntryKeys& k = entryKeys();
    std::vector<cf::Dictionary::Entry> e = {
        {k.number, cf::makeNumber(number)},      {k.bounds, boundsOf(bounds)},
        {k.ownerPID, cf::makeNumber(owner)},     {k.ownerName, cf::makeString(ownerName)},
        {k.layer, cf::makeNumber(layer)},        {k.alpha, cf::makeNumber(alpha)},
        {k.onScreen, cf::makeBoolean(onScreen)},
    };
    // Without a title the name key is left out altogether instead of being set to an empty string.
    if (title) e.emplace_back(k.name, cf::makeString(*title));
    return cf::makeDictionary(std::move(e));
}

}  // namespace

cf::ArrayRef WindowServerBackend::copyWindowInfo(cg::CGWindowListOption option,
                                                 CGWindowID relativeToWindow) {
    auto lock = kernel_.lock();
    // The relative window is journalled only when it is nonzero, and the option as a decimal
    // number; the call is journalled even when the list is then refused.
    kernel_.record(entry("CGWindowListCopyWindowInfo",
                         relativeToWindow ? std::optional(relativeToWindow) : std::nullopt,
                         "option=" + std::to_string(option), 0));
    // Unavailable list: null, as the fault asks, with no raw entries either.
    if (!windowServer_.windowListAvailableLocked()) return nullptr;
    const bool onScreenOnly = (option & cg::kCGWindowListOptionOnScreenOnly) != 0;
    const std::vector<ListSlot>& slots = listSlotsLocked();
    std::vector<cf::TypeRef> entries;
    entries.reserve(slots.size() + windowServer_.rawWindowListEntriesLocked().size());
    for (const ListSlot& slot : slots) {
        // Own-window entries are rebuilt on every call because their alpha is read at the current
        // virtual time; the other windows reuse cached entries.
        if (slot.own) {
            const OwnWindow* own = kernel_.ownWindowLocked(slot.id);
            // For own windows, "on screen" means the state's visible flag.
            if (!own || (onScreenOnly && !own->state.visible)) continue;
            entries.push_back(ownEntry(*own));
        } else if (!onScreenOnly || slot.onScreen) {
            // Without the on-screen-only option every window of the table is listed, hidden or
            // not.
            entries.push_back(slot.entry);
        }
    }
    // Raw entries follow the real ones whatever the option, so even an on-screen-only list carries
    // them.
    for (const auto& raw : windowServer_.rawWindowListEntriesLocked()) entries.push_back(raw);
    return cf::makeArray(std::move(entries));
}

const std::vector<WindowServerBackend::ListSlot>& WindowServerBackend::listSlotsLocked() {
    // While the kept slots still hold for the kernel's state they are returned as they are;
    // nothing below runs.
    if (const auto* kept = listSlots_.findLocked(kernel_)) return *kept;
    // The one stack, front to back (Kernel.h).
    std::vector<ListSlot> slots;
    slots.reserve(kernel_.stackingLocked().size());
    // Stamps every entry touched in this pass, so that entries of windows no longer in the stack
    // can be found afterwards.
    ++listPass_;
    for (CGWindowID id : kernel_.stackingLocked()) {
        if (kernel_.ownWindowLocked(id)) {
            slots.push_back({.id = id, .own = true});
            continue;
        }
        // Every id in the stack that is not an own window is taken to be in the window table.
        const ListedWindow& listed = listedWindow(*kernel_.windowLocked(id));
        slots.push_back({.id = id, .onScreen = listed.onScreen, .entry = listed.entry});
    }
    // Entries of windows that have gone are let go once they outnumber the stack.
    if (listed_.size() > 2 * kernel_.stackingLocked().size() + 16) {
        std::erase_if(listed_, [this](const auto& kv) { return kv.second.pass != listPass_; });
    }
    return listSlots_.keepLocked(kernel_, {}, std::move(slots));
}

const WindowServerBackend::ListedWindow& WindowServerBackend::listedWindow(const WindowState& w) {
    // A window seen for the first time gets a default entry with no dictionary, so sameWindow is
    // false and the entry is built below.
    ListedWindow& known = listed_[w.id];
    known.pass = listPass_;
    const std::uint64_t applications = kernel_.applicationsRevisionLocked();
    const std::uint64_t spaces = windowServer_.spacesRevisionLocked();
    const bool sameWindow = known.entry && known.revision == w.revision;
    // Fast path: the window, the applications and the Spaces are all unchanged since the entry was
    // made.
    if (sameWindow && known.applications == applications && known.spaces == spaces) return known;
    // Whether it shows may have changed with its application or the Spaces.
    const bool onScreen = kernel_.onScreenLocked(w);
    known.applications = applications;
    known.spaces = spaces;
    // With an unchanged window whose visibility also stayed the same, an application or Space
    // change costs no new dictionary.
    if (sameWindow && known.onScreen == onScreen) return known;
    known.revision = w.revision;
    known.onScreen = onScreen;
    known.entry = windowEntry(w.id, w.frame, w.pid, kernel_.processLocked(w.pid)->name, w.layer,
                              w.alpha, onScreen, w.serverTitle ? &*w.serverTitle : nullptr);
    return known;
}

cf::TypeRef WindowServerBackend::ownEntry(const OwnWindow& w) const {
    // The owner is the machine's own application when one is set, else this process. An owner the
    // kernel does not know gets an empty name.
    const pid_t owner = kernel_.ownApplicationLocked().value_or(getpid());
    const ProcessState* process = kernel_.processLocked(owner);
    const std::string name = process ? process->name : "";
    const auto& displays = kernel_.displaysLocked();
    const double height =
        displays.empty() ? kDefaultDisplayFrame.size.height : displays.front().frame.size.height;
    const CGRect global = cg::flip(w.state.frame, height);
    // The alpha is read at the current virtual time, and the on-screen flag is the visible flag.
    return windowEntry(w.number, global, owner, name, w.state.level,
                       w.state.alpha.at(platform::runtime::now()), w.state.visible,
                       w.state.title.empty() ? nullptr : &w.state.title);
}

// Every call compares its connection with this fixed number, and any other connection is refused.
cg::CGSConnectionID WindowServerBackend::mainConnectionID() { return kSimConnectionID; }

cf::ArrayRef WindowServerBackend::copySpacesForWindows(cg::CGSConnectionID connection,
                                                       cg::CGSSpaceMask,
                                                       const cf::ArrayRef& windows) {
    auto lock = kernel_.lock();
    std::optional<CGWindowID> first;
    // The first element, when it is a number, serves only for the journal and the override lookup.
    if (auto n = cf::cast<cf::Number>(windows->at(0))) first = n->uint32Value();
    const char* call = "CGSCopySpacesForWindows";
    if (connection != kSimConnectionID) {
        // A foreign connection is journalled with kCGErrorInvalidConnection and answers null.
        kernel_.record(entry(call, first, "", cg::kCGErrorInvalidConnection));
        return nullptr;
    }
    // Only a scripted answer is looked up by name (its key is made only when there are any).
    if (first && !windowServer_.overridesLocked().empty()) {
        auto it = windowServer_.overridesLocked().find({call, *first});
        if (it != windowServer_.overridesLocked().end()) {
            auto* error = std::get_if<cg::CGError>(&it->second);
            kernel_.record(entry(call, first, "", error ? *error : 0));
            if (error) return nullptr;
            return cf::cast<cf::Array>(std::get<cf::TypeRef>(it->second));
        }
    }
    // Passes a maker, so the journal entry is built only if recordMade calls it.
    kernel_.recordMade([&] { return entry(call, first, "", 0); });
    // Each Space once, in the order the windows name them.
    foundSpaces_.clear();
    for (const auto& value : windows->values()) {
        const cf::Number* n =
            cf::isa<cf::Number>(value) ? &static_cast<const cf::Number&>(*value) : nullptr;
        const WindowState* w = n ? kernel_.windowLocked(n->uint32Value()) : nullptr;
        if (!w) continue;
        for (SpaceID s : w->spaces) {
            if (std::ranges::find(foundSpaces_, s) == foundSpaces_.end()) foundSpaces_.push_back(s);
        }
    }
    return spacesAnswer(foundSpaces_);
}

cf::ArrayRef WindowServerBackend::spacesAnswer(const std::vector<SpaceID>& spaces) {
    // Answers are immutable and a desktop has few sets of Spaces, so one answer serves every
    // window of a set; a scan asks about each window once per application.
    if (auto it = spacesAnswers_.find(spaces); it != spacesAnswers_.end()) return it->second;
    // When the cache is full it is emptied at once instead of evicting entries one by one.
    if (spacesAnswers_.size() >= kKeptSpacesAnswers) spacesAnswers_.clear();
    std::vector<cf::TypeRef> out;
    for (SpaceID s : spaces) out.push_back(cf::makeNumber(static_cast<std::uint64_t>(s)));
    // The key is the ordered list, so [1,3] and [3,1] are kept as two answers.
    return spacesAnswers_.emplace(spaces, cf::makeArray(std::move(out))).first->second;
}

template <class FromOverride, class FromWindow>
cg::CGError WindowServerBackend::answerForWindow(const char* call, cg::CGSConnectionID connection,
                                                 CGWindowID window, std::string name,
                                                 FromOverride fromOverride, FromWindow fromWindow) {
    auto lock = kernel_.lock();
    cg::CGError error = cg::kCGErrorSuccess;
    auto it = windowServer_.overridesLocked().find({call, window});
    // The override lookup happens first, but a foreign connection wins over any scripted answer.
    if (connection != kSimConnectionID) {
        error = cg::kCGErrorInvalidConnection;
    } else if (it != windowServer_.overridesLocked().end()) {
        auto* e = std::get_if<cg::CGError>(&it->second);
        // An error override fails the call; a value override is read by fromOverride, which
        // decides the error.
        error = e ? *e : fromOverride(std::get<cf::TypeRef>(it->second));
    } else if (const WindowState* w = kernel_.windowLocked(window)) {
        error = fromWindow(*w);
    } else {
        // A window neither scripted nor in the table answers kCGErrorIllegalArgument.
        error = cg::kCGErrorIllegalArgument;
    }
    // Every path ends here, so each answer is journalled with its error as the result.
    kernel_.record(entry(call, window, std::move(name), error));
    return error;
}

cg::CGError WindowServerBackend::getWindowLevel(cg::CGSConnectionID connection, CGWindowID window,
                                                cg::CGWindowLevel& level) {
    return answerForWindow(
        "CGSGetWindowLevel", connection, window, "",
        [&](const cf::TypeRef& value) {
            auto n = cf::cast<cf::Number>(value);
            // A scripted value that is not a number fails the call and leaves `level` as it was.
            if (!n) return cg::kCGErrorFailure;
            level = n->int32Value();
            return cg::kCGErrorSuccess;
        },
        [&](const WindowState& w) {
            level = w.level;
            return cg::kCGErrorSuccess;
        });
}

cg::CGError WindowServerBackend::copyWindowProperty(cg::CGSConnectionID connection,
                                                    CGWindowID window, std::string_view key,
                                                    cf::TypeRef& value) {
    return answerForWindow(
        "CGSCopyWindowProperty", connection, window, std::string(key),
        [&](const cf::TypeRef& answer) {
            value = answer;
            return cg::kCGErrorSuccess;
        },
        [&](const WindowState& w) {
            // Only the title key is known. A window with no server title answers success and
            // leaves `value` as it was.
            if (key != cg::kCGSWindowTitle) return cg::kCGErrorIllegalArgument;
            if (w.serverTitle) value = cf::makeString(*w.serverTitle);
            return cg::kCGErrorSuccess;
        });
}

cf::ArrayRef WindowServerBackend::hwCaptureWindowList(cg::CGSConnectionID connection,
                                                      std::span<const CGWindowID> windows,
                                                      std::uint32_t options) {
    std::vector<DrawnWindow> drawn;
    Duration cost{0};
    CaptureAnswer answer = CaptureAnswer::images;
    {
        auto lock = kernel_.lock();
        char name[32];
        // The options are journalled in hex.
        std::snprintf(name, sizeof name, "options=0x%x", options);
        const bool connected = connection == kSimConnectionID;
        kernel_.record(entry("CGSHWCaptureWindowList", windows.front(), name,
                             connected ? cg::kCGErrorSuccess : cg::kCGErrorInvalidConnection));
        // A foreign connection is journalled as failed and answers null without touching the
        // capture faults.
        if (!connected) return nullptr;
        // The base latency is charged once per call, and each captured window's own latency is
        // added below.
        cost = capture_.latencyLocked();
        capture_.noteThreadLocked(false);
        if (kernel_.windowLocked(windows.front())) {
            // The kind of answer comes from the first window's faults, and only when that window
            // is in the table; otherwise images are drawn.
            answer = capture_.windowFaultsLocked(windows.front()).answer;
        }
        for (CGWindowID id : windows) {
            const WindowState* w = kernel_.windowLocked(id);
            if (!w) continue;
            const WindowCaptureFaults faults = capture_.windowFaultsLocked(id);
            cost += faults.latency;
            // A failing window still adds its latency; it is only left out of the drawing.
            if (faults.fails) continue;
            drawn.push_back(drawnForCapture(kernel_, *w));
        }
    }
    // The capture takes its time, and the drawing happens, outside the kernel's lock.
    if (cost > Duration{0}) platform::runtime::blockFor(cost);
    switch (answer) {
        case CaptureAnswer::absent:
            return nullptr;
        case CaptureAnswer::notImages:
            // The not-images fault answers an array whose one element is a string.
            return cf::makeArray({cf::makeString("not an image")});
        case CaptureAnswer::emptyList:
            return cf::makeArray({});
        case CaptureAnswer::images:
            break;
    }
    std::vector<cf::TypeRef> images;
    for (const auto& d : drawn) {
        if (auto image = drawWindow(d)) images.push_back(std::move(image));
    }
    // When no window gave an image, for instance every window failed or was unknown, the answer is
    // null instead of an empty array.
    if (images.empty()) return nullptr;
    return cf::makeArray(std::move(images));
}

cf::CGImageRef WindowServerBackend::createWindowImage(cg::CGRect, cg::CGWindowListOption listOption,
                                                      cg::CGWindowID windowID,
                                                      cg::CGWindowImageOption imageOption) {
    DrawnWindow drawn;
    Duration cost{0};
    {
        auto lock = kernel_.lock();
        capture_.noteThreadLocked(false);
        ++capture_.windowCapturesLocked().windowImageRequests;
        const WindowState* w = kernel_.windowLocked(windowID);
        const WindowCaptureFaults faults = capture_.windowFaultsLocked(windowID);
        // Without the Screen Recording grant the window server shows no other application's
        // window: the public capture answers no image.
        const bool drawable = w && !faults.fails &&
                              (listOption & cg::kCGWindowListOptionIncludingWindow) != 0 &&
                              capture_.screenCaptureGrantedLocked();
        kernel_.record({"cg", "CGWindowListCreateImage", 0, "", windowID,
                        "imageOption=" + std::to_string(imageOption), drawable ? 0 : -1});
        if (!drawable) return nullptr;
        drawn = drawnForCapture(kernel_, *w);
        // The base latency and the window's own latency together make the wait, which is spent
        // after the lock is released.
        cost = capture_.latencyLocked() + faults.latency;
    }
    if (cost > Duration{0}) platform::runtime::blockFor(cost);
    return drawWindow(drawn);
}

}  // namespace sim
