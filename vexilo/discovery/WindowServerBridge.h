// The library's thin bridge over the window server: the window list of one process, the Spaces
// of a window and the Spaces that hold on-screen windows, window levels and window-server
// titles, the hardware window capture, and every accessibility window of a process, including
// the ones "AXWindows" leaves out, which are reached through remote tokens. Every call is
// stateless and never fails loudly: a failed platform call is an empty or absent answer.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "platform/ax/AXUIElement.h"
#include "platform/cf/Image.h"
#include "platform/cg/CGSWindowServer.h"
#include "platform/cg/CGWindow.h"
#include "vexilo/discovery/CGWindowDescriptor.h"

namespace vexilo {

using platform::ax::AXUIElementRef;
using platform::cg::CGWindowID;
// A Space of the window server (a desktop, a full-screen Space, ...).
using SpaceID = std::int64_t;
// The process's connection to the window server.
using platform::cg::CGSConnectionID;

// The option bits of the hardware window capture, passed to the window server unchanged. A set
// over a 32-bit raw value; a list of members combines by bitwise or.
struct CaptureOptions {
    std::uint32_t rawValue = 0;

    static const CaptureOptions bit11;
    static const CaptureOptions bit9;
    static const CaptureOptions bit8;
    static const CaptureOptions bit19;

    constexpr CaptureOptions() = default;
    constexpr explicit CaptureOptions(std::uint32_t raw) : rawValue(raw) {}
    constexpr CaptureOptions(std::initializer_list<CaptureOptions> members) {
        for (CaptureOptions m : members) rawValue |= m.rawValue;
    }

    constexpr CaptureOptions unionWith(CaptureOptions other) const {
        return CaptureOptions(rawValue | other.rawValue);
    }
    constexpr CaptureOptions intersection(CaptureOptions other) const {
        return CaptureOptions(rawValue & other.rawValue);
    }
    constexpr CaptureOptions symmetricDifference(CaptureOptions other) const {
        return CaptureOptions(rawValue ^ other.rawValue);
    }
    constexpr bool contains(CaptureOptions member) const {
        return (rawValue & member.rawValue) == member.rawValue;
    }
    // Whether `member` was new, and the member as it now stands in the set.
    constexpr std::pair<bool, CaptureOptions> insert(CaptureOptions member) {
        const bool inserted = !contains(member);
        rawValue |= member.rawValue;
        return {inserted, member};
    }
    // The part of `member` that was in the set, or nothing when none of it was.
    constexpr std::optional<CaptureOptions> remove(CaptureOptions member) {
        const CaptureOptions removed = intersection(member);
        rawValue &= ~member.rawValue;
        if (removed.isEmpty()) return std::nullopt;
        return removed;
    }
    // Inserts `member`; the part of it that was already in the set, or nothing.
    constexpr std::optional<CaptureOptions> update(CaptureOptions member) {
        const CaptureOptions previous = intersection(member);
        rawValue |= member.rawValue;
        if (previous.isEmpty()) return std::nullopt;
        return previous;
    }
    constexpr void formUnion(CaptureOptions other) { rawValue |= other.rawValue; }
    constexpr void formIntersection(CaptureOptions other) { rawValue &= other.rawValue; }
    constexpr void formSymmetricDifference(CaptureOptions other) { rawValue ^= other.rawValue; }
    constexpr CaptureOptions subtracting(CaptureOptions other) const {
        return CaptureOptions(rawValue & ~other.rawValue);
    }
    constexpr bool isSubset(CaptureOptions other) const { return other.contains(*this); }
    constexpr bool isSuperset(CaptureOptions other) const { return contains(other); }
    constexpr bool isDisjoint(CaptureOptions other) const { return intersection(other).isEmpty(); }
    constexpr bool isEmpty() const { return rawValue == 0; }

    friend constexpr bool operator==(CaptureOptions, CaptureOptions) = default;
    friend constexpr CaptureOptions operator|(CaptureOptions a, CaptureOptions b) {
        return a.unionWith(b);
    }
    friend constexpr CaptureOptions operator&(CaptureOptions a, CaptureOptions b) {
        return a.intersection(b);
    }
    friend constexpr CaptureOptions operator^(CaptureOptions a, CaptureOptions b) {
        return a.symmetricDifference(b);
    }
};

inline constexpr CaptureOptions CaptureOptions::bit11{0x800u};
inline constexpr CaptureOptions CaptureOptions::bit9{0x200u};
inline constexpr CaptureOptions CaptureOptions::bit8{0x100u};
inline constexpr CaptureOptions CaptureOptions::bit19{0x80000u};

// Window lists.

// The window-server windows of process `pid` at layer 0, on screen or not, desktop elements
// excluded, in the window server's order. Empty when the list cannot be read.
std::vector<CGWindowDescriptor> windowDescriptorsForPid(pid_t pid);
// The Spaces that hold at least one on-screen window of layer 0.
std::set<SpaceID> onScreenSpaceIDs();

// Accessibility and connection.

// The window-server number of a window element; absent when the call fails or answers 0.
std::optional<CGWindowID> axWindowID(const AXUIElementRef& element);
// CGSMainConnectionID(): the connection that `connection` arguments below take.
CGSConnectionID mainConnectionID();

// Remote tokens.

inline constexpr std::size_t kRemoteTokenLength = 20;
using RemoteToken = std::array<std::uint8_t, kRemoteTokenLength>;
// The token that names element `elementID` of process `pid`: the pid, four zero bytes, the
// magic "ococ" and the element id, integers little-endian.
RemoteToken makeRemoteToken(pid_t pid, std::uint64_t elementID);
// The element that the accessibility interface makes from that token, or null when it makes
// none. Each call builds a fresh token and a fresh element.
AXUIElementRef makeRemoteAXElement(pid_t pid, std::uint64_t elementID);

// The element ids the probe tries, from 0 up to this one excluded.
inline constexpr std::uint64_t kRemoteTokenProbeCount = 1000;
// An application that fails this many reads in a row with cannot-complete is taken as not
// answering, and the probe stops.
inline constexpr int kProbeMaxConsecutiveTimeouts = 5;
// Whether a long run of blocking platform calls should end early: `stop` was requested, or the
// installed runtime is shutting down (its shutdown waits for the running block to end).
bool stopRequested(const std::stop_token& stop);
// The standard windows and dialogs reached through remote tokens, in element-id order. Before
// each id the probe tests `stopRequested(stop)` and, when it holds, answers what it kept so far:
// against an application that answers slowly, a stop ends the probe within one call.
std::vector<AXUIElementRef> probeRemoteTokenWindows(pid_t pid, std::stop_token stop = {});
// Every accessibility window of the process: "AXWindows" joined with the probe, each window
// once (elements equal by CFEqual count once); no defined order. `stop` goes to the probe.
std::vector<AXUIElementRef> allAXWindows(pid_t pid, std::stop_token stop = {});
std::vector<AXUIElementRef> allAXWindowsEntry(pid_t pid);

// Window-server queries.

// The Spaces of one window, in the window server's order; empty when it does not answer.
std::vector<SpaceID> spacesForWindow(CGSConnectionID connection, CGWindowID window);
// The window's level; 0 when the call writes none.
std::int32_t windowLevel(CGSConnectionID connection, CGWindowID window);
// The window server's own title of a window ("kCGSWindowTitle"), or absent.
std::optional<std::string> windowTitleProperty(CGSConnectionID connection, CGWindowID window);

// Capture.

// The hardware capture of the listed windows: one image per captured window, or absent when
// the window server answers nothing usable. An empty list is absent without a call.
std::optional<std::vector<platform::cf::ImageRef>> captureWindowList(
    CGSConnectionID connection, std::span<const CGWindowID> windows, CaptureOptions options);

}  // namespace vexilo
