/*
 * One Backend answers the process's trust, screen-capture and URL-opening calls from the grants
 * kept here; installInto puts the same shared instance in as all three backends. Each answer is
 * read under the kernel's lock and journalled with result 1 or 0. The setters and getters take the
 * same lock, so a change is seen by the next call.
 */
#include "sim/permissions/Permissions.h"

#include <memory>
#include <string>

#include "platform/appkit/URLOpening.h"
#include "platform/ax/ProcessTrust.h"
#include "platform/cg/ScreenCaptureAccess.h"
#include "sim/Installation.h"
#include "sim/Kernel.h"

namespace sim {

namespace {

// The shared shape of every journal entry here: result 1 for true, 0 for false, and no window.
JournalEntry entry(const char* area, const char* call, std::string name, bool result) {
    return {area, call, 0, "", std::nullopt, std::move(name), result ? 1 : 0};
}

}  // namespace

class Permissions::Backend final : public platform::ax::TrustBackend,
                                   public platform::cg::ScreenCaptureBackend,
                                   public platform::appkit::URLOpeningBackend {
  public:
    // The number mainDisplayID reports, and the only display createDisplayStream accepts.
    static constexpr platform::cg::CGDirectDisplayID kMainDisplay = 1;

    Backend(Kernel& kernel, Permissions& permissions)
        : kernel_(kernel), permissions_(permissions) {}

    bool isProcessTrusted(bool prompt) override {
        auto lock = kernel_.lock();
        const bool trusted = permissions_.accessibility_;
        // Asking with a prompt changes only the journalled name; the answer is the accessibility
        // switch either way.
        kernel_.record(entry("ax", "AXIsProcessTrusted", prompt ? "prompt" : "", trusted));
        return trusted;
    }

    bool screenCaptureAccess(bool prompt) override {
        auto lock = kernel_.lock();
        const bool granted = permissions_.screenCapture_;
        kernel_.record(
            entry("cg", prompt ? "CGRequestScreenCaptureAccess" : "CGPreflightScreenCaptureAccess",
                  "", granted));
        return granted;
    }

    platform::cg::CGDirectDisplayID mainDisplayID() override { return kMainDisplay; }

    bool createDisplayStream(platform::cg::CGDirectDisplayID display, std::size_t outputWidth,
                             std::size_t outputHeight, std::int32_t) override {
        auto lock = kernel_.lock();
        // Any display other than 1 is refused. The journalled name reads, for example, "1
        // 1280x800".
        const bool known = display == kMainDisplay;
        kernel_.record(entry("cg", "CGDisplayStreamCreateWithDispatchQueue",
                             std::to_string(display) + " " + std::to_string(outputWidth) + "x" +
                                 std::to_string(outputHeight),
                             known));
        return known;
    }

    bool openURL(const platform::foundation::NSURL& url) override {
        auto lock = kernel_.lock();
        // Every address is journalled and reported as opened.
        kernel_.record(entry("appkit", "openURL", url.absoluteString(), true));
        return true;
    }

  private:
    Kernel& kernel_;
    Permissions& permissions_;
};

Permissions::Permissions(Kernel& kernel) : kernel_(kernel) {}

Permissions::~Permissions() = default;

void Permissions::installInto(Installation& installation) {
    auto backend = std::make_shared<Backend>(kernel_, *this);
    installation.put(backend, platform::ax::installTrustBackend,
                     platform::ax::installedTrustBackend);
    installation.put(backend, platform::cg::installScreenCaptureBackend,
                     platform::cg::installedScreenCaptureBackend);
    installation.put(backend, platform::appkit::installURLOpeningBackend,
                     platform::appkit::installedURLOpeningBackend);
}

void Permissions::setAccessibilityEnabled(bool enabled) {
    auto lock = kernel_.lock();
    accessibility_ = enabled;
}

bool Permissions::accessibilityEnabled() const {
    auto lock = kernel_.lock();
    return accessibility_;
}

void Permissions::setScreenCaptureGranted(bool granted) {
    auto lock = kernel_.lock();
    screenCapture_ = granted;
}

bool Permissions::screenCaptureGranted() const {
    auto lock = kernel_.lock();
    return screenCapture_;
}

}  // namespace sim
