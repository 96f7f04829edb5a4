// The records of the simulated machine: what a test asks for when it launches an application
// or opens a window, and the state the kernel keeps of each process, window and display.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/ax/AXError.h"
#include "platform/ax/AXObserver.h"
#include "platform/ax/AXUIElement.h"
#include "platform/cg/CGDisplay.h"
#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGWindow.h"
#include "sim/WindowServerTypes.h"

namespace sim {

using platform::appkit::NSApplicationActivationPolicy;
using platform::ax::AXError;
using platform::ax::AXUIElementRef;
using platform::cg::CGPoint;
using platform::cg::CGRect;
using platform::cg::CGSize;
using platform::cg::CGWindowID;
using Duration = std::chrono::nanoseconds;

// What a window-server capture answers for a window (Capture::setAnswer).
enum class CaptureAnswer { images, absent, notImages, emptyList };

// What to launch. An absent pid is the next free one.
struct AppDescription {
    std::string name{};
    std::optional<std::string> bundleID{};
    NSApplicationActivationPolicy policy = platform::appkit::NSApplicationActivationPolicyRegular;
    bool hidden = false;
    std::optional<pid_t> pid{};
    // The colour its windows are drawn in; absent: one picked from the name.
    std::optional<Colour> colour{};
    // Whether the workspace reports an icon for it (drawn from its colour and initial).
    bool icon = true;

    // The Finder ("com.apple.finder"), which the accessibility health probe looks for.
    static AppDescription finder();
};

// What a system alert shows in its window in place of an application's content: the owning
// application's icon, a bold message, an informative text under it and its buttons, right to
// left, the first the default one.
struct AlertContent {
    std::string message;
    std::string informative;
    std::vector<std::string> buttons;
};

// What to open. An absent id is the next free window number. The first window an application
// opens that is not minimised becomes its main window unless another one is marked main.
struct WindowDescription {
    std::optional<std::string> title{};  // absent: "AXTitle" exists but has no value
    CGRect frame = platform::cg::CGRectMake(100, 100, 800, 600);
    std::string role = "AXWindow";
    std::optional<std::string> subrole = std::string("AXStandardWindow");
    bool minimized = false;
    bool fullScreen = false;
    bool main = false;
    bool closeButton = true;
    bool minimizeButton = true;
    bool zoomButton = true;
    // The frame the zoom button toggles to; absent: the zoom button toggles full screen. In
    // full screen the zoom button leaves it.
    std::optional<CGRect> zoomedFrame{};
    std::optional<CGWindowID> id{};
    // The window server's view of the window.
    std::optional<std::string> serverTitle{};  // absent: the accessibility title
    std::int64_t layer = 0;
    double alpha = 1.0;
    std::int32_t level = 0;                        // the normal-window level
    std::optional<std::vector<SpaceID>> spaces{};  // absent: the desktop Space
    // A ghost: the accessibility interface lists it, but the window server keeps it off screen
    // although its Space shows.
    bool ghost = false;
    // False: "AXWindows" leaves it out, and only remote tokens reach it.
    bool listedInAXWindows = true;
    // A system alert's content; absent: the application's own.
    std::optional<AlertContent> alert{};
};

// One window as the World holds it.
struct WindowState {
    CGWindowID id = 0;
    pid_t pid = 0;
    std::uint64_t objectID = 0;  // its accessibility object inside the process
    std::optional<std::string> title;
    CGRect frame;
    std::string role;
    std::optional<std::string> subrole;
    bool minimized = false;
    bool fullScreen = false;
    bool main = false;
    bool zoomed = false;
    std::optional<CGRect> zoomedFrame;
    std::optional<std::uint64_t> closeButtonID, minimizeButtonID, zoomButtonID;
    // The window server's view.
    std::optional<std::string> serverTitle;
    std::int64_t layer = 0;
    double alpha = 1.0;
    std::int32_t level = 0;
    std::vector<SpaceID> spaces;
    bool ghost = false;
    bool listedInAXWindows = true;
    std::optional<AlertContent> alert;
    // The kernel's stamp of the window's last change: every verb that may change the window
    // gives it a new one (Kernel.h), so that what is made from a window can be kept until then.
    std::uint64_t revision = 0;
};

// How an application answers the workspace's requests to quit (WorkspaceBackend.h).
struct QuitBehaviour {
    enum class Kind { quitsAtOnce, quitsAfterDelay, ignoresTerminate, ignoresBoth };
    Kind kind = Kind::quitsAtOnce;
    Duration delay{0};  // for quitsAfterDelay
};

// One process as the World holds it.
struct ProcessState {
    pid_t pid = 0;
    std::string name;
    std::optional<std::string> bundleID;
    NSApplicationActivationPolicy policy = platform::appkit::NSApplicationActivationPolicyRegular;
    bool hidden = false;
    std::vector<CGWindowID> windows;  // front to back
    Colour colour;
    bool icon = true;
    // Faults.
    bool hung = false;
    Duration latency{0};
    QuitBehaviour quitBehaviour{};
};

// A notification registration of an accessibility observer, kept for delivery.
struct Registration {
    std::weak_ptr<const platform::ax::AXObserver> observer;
    std::uint64_t observerID = 0;
    pid_t pid = 0;
    std::uint64_t objectID = 0;
    std::string notification;
    void* refcon = nullptr;
};

// One display: a frame in the global coordinate space (origin at the top left), numbered from 1
// in the kernel's display order; the first is the main display. The verbs and backends are the
// displays area's (displays/Displays.h).
struct DisplayState {
    platform::cg::CGDirectDisplayID id = 0;
    CGRect frame{};
    friend bool operator==(const DisplayState&, const DisplayState&) = default;
};

// The display every World starts with.
inline constexpr CGRect kDefaultDisplayFrame = platform::cg::CGRectMake(0, 0, 1512, 982);

}  // namespace sim
