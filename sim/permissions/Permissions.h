// The simulated machine's two privacy grants as the platform reports them: the accessibility
// trust (the accessibility switch: every accessibility call answers kAXErrorAPIDisabled while
// it is off) and the Screen Recording grant, plus the display stream (on the platform its creation
// prompts for the latter; here it is made for the main display with or without the grant) and the
// opening of addresses (the privacy panes' deep links). Every call is journalled: area "ax",
// call "AXIsProcessTrusted" (name "prompt" when the prompt was asked for; result 1 when
// trusted); area "cg", calls "CGPreflightScreenCaptureAccess", "CGRequestScreenCaptureAccess"
// (result 1 when granted) and "CGDisplayStreamCreateWithDispatchQueue" (name
// "<display> <width>x<height>"); area "appkit", call "openURL" (name: the address).
//
// Not simulated: the user answering a prompt (grants change only through these verbs),
// displays other than the main one (number 1), frames of display streams, and refusing to open
// an address: every address opens, and nothing is run.
#pragma once

#include <functional>
#include <string>

namespace sim {

class Kernel;
class Installation;

class Permissions {
  public:
    explicit Permissions(Kernel& kernel);
    ~Permissions();
    Permissions(const Permissions&) = delete;
    Permissions& operator=(const Permissions&) = delete;

    // The accessibility switch, which is also the trust the process is told it holds.
    void setAccessibilityEnabled(bool enabled);
    bool accessibilityEnabled() const;
    // The Screen Recording grant; held unless withdrawn.
    void setScreenCaptureGranted(bool granted);
    bool screenCaptureGranted() const;

    // For the other areas' backends, with the kernel's lock held.
    bool accessibilityEnabledLocked() const { return accessibility_; }
    bool screenCaptureGrantedLocked() const { return screenCapture_; }

    // Called, outside the lock, after an accessibility check that asked the user while the
    // grant was missing, and after each address opened (SystemSettings.h); empty: nothing.
    void setPromptHooks(std::function<void()> accessibilityPrompt,
                        std::function<void(std::string)> urlOpened);

    // Puts one backend in as the process's trust, screen-capture and URL-opening backend.
    void installInto(Installation& installation);

  private:
    class Backend;

    Kernel& kernel_;
    // Guarded by the kernel's lock.
    bool accessibility_ = true;
    bool screenCapture_ = true;
    std::function<void()> accessibilityPromptHook_;
    std::function<void(std::string)> urlOpenedHook_;
};

}  // namespace sim
