// The screen-capture framework's catalogue of what can be captured: the windows on the machine,
// each with its window number, frame, title, layer, on-screen state and owning application. The
// request answers through a completion handler, later and on another queue, with the content or
// an error. It forwards to the installed screen-capture backend; with none installed the
// handler is called at once, on the caller's thread, with SCStreamErrorFailedToStart.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGWindow.h"

namespace platform::sck {

// The framework's error codes, as its requests answer them.
using SCStreamErrorCode = std::int64_t;
inline constexpr SCStreamErrorCode SCStreamErrorUserDeclined = -3801;
inline constexpr SCStreamErrorCode SCStreamErrorFailedToStart = -3802;

struct SCStreamError {
    SCStreamErrorCode code = SCStreamErrorFailedToStart;
    friend bool operator==(const SCStreamError&, const SCStreamError&) = default;
};

// The application that owns a window.
class SCRunningApplication {
  public:
    SCRunningApplication(pid_t processID, std::string applicationName)
        : processID_(processID), applicationName_(std::move(applicationName)) {}

    pid_t processID() const { return processID_; }
    const std::string& applicationName() const { return applicationName_; }

  private:
    pid_t processID_;
    std::string applicationName_;
};

class SCWindow {
  public:
    struct Fields {
        cg::CGWindowID windowID = cg::kCGNullWindowID;
        // Points, global coordinates with the origin at the top left.
        cg::CGRect frame{};
        std::optional<std::string> title;
        std::int64_t windowLayer = 0;
        bool isOnScreen = false;
        // Absent for a window that no application owns.
        std::optional<SCRunningApplication> owningApplication;
    };

    explicit SCWindow(Fields fields) : f_(std::move(fields)) {}

    cg::CGWindowID windowID() const { return f_.windowID; }
    const cg::CGRect& frame() const { return f_.frame; }
    const std::optional<std::string>& title() const { return f_.title; }
    std::int64_t windowLayer() const { return f_.windowLayer; }
    bool isOnScreen() const { return f_.isOnScreen; }
    const std::optional<SCRunningApplication>& owningApplication() const {
        return f_.owningApplication;
    }

  private:
    Fields f_;
};

class SCShareableContent;
using SCShareableContentRef = std::shared_ptr<const SCShareableContent>;

// Receives the content (null on error) or the error (absent on success).
using SCShareableContentCompletionHandler =
    std::function<void(SCShareableContentRef content, std::optional<SCStreamError> error)>;

class SCShareableContent {
  public:
    explicit SCShareableContent(std::vector<SCWindow> windows) : windows_(std::move(windows)) {}

    // Front to back.
    const std::vector<SCWindow>& windows() const { return windows_; }

    // Asks for the current content: without the desktop's own windows when
    // `excludeDesktopWindows`, and only windows on screen when `onScreenWindowsOnly`. Returns at
    // once; `completionHandler` is called exactly once.
    static void getShareableContentExcludingDesktopWindows(
        bool excludeDesktopWindows, bool onScreenWindowsOnly,
        SCShareableContentCompletionHandler completionHandler);

  private:
    std::vector<SCWindow> windows_;
};

}  // namespace platform::sck
