#include "vexilo/discovery/SystemPermissions.h"

#include <atomic>
#include <optional>
#include <string>

#include "platform/appkit/NSWorkspace.h"
#include "platform/appkit/URLOpening.h"
#include "platform/ax/ProcessTrust.h"
#include "platform/cf/Boolean.h"
#include "platform/cf/Dictionary.h"
#include "platform/cg/ScreenCaptureAccess.h"
#include "platform/foundation/NSURL.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/ProcessContext.h"
#include "vexilo/discovery/LibraryHeadless.h"
#include "vexilo/discovery/Logger.h"

namespace vexilo {

namespace {

// The process-wide screen-capture answer (held by the process context until the machine goes,
// as the platform holds it until relaunch): computed once, later replaced only by a refresh.
struct ScreenCaptureAnswer {
    std::once_flag computed;
    std::atomic<bool> granted{false};
};

constinit const platform::runtime::ContextSlot<ScreenCaptureAnswer> answerSlot{
    [] { return std::make_shared<ScreenCaptureAnswer>(); }};

ScreenCaptureAnswer& screenCaptureAnswer() { return answerSlot.get(); }

void computeScreenCaptureAnswerOnce() {
    auto& answer = screenCaptureAnswer();
    std::call_once(answer.computed, [&answer] {
        answer.granted.store(!isLibraryHeadless() && platform::cg::CGPreflightScreenCaptureAccess(),
                             std::memory_order_release);
    });
}

// Replaces the cached answer with a refresh's, under the instance's lock when there is still
// an instance. The first computation runs before, so it cannot overwrite the refreshed answer.
void storeRefreshedAnswer(std::mutex* instanceLock, bool granted) {
    std::unique_lock<std::mutex> lock;
    if (instanceLock) lock = std::unique_lock(*instanceLock);
    computeScreenCaptureAnswerOnce();
    screenCaptureAnswer().granted.store(granted, std::memory_order_release);
}

void openAddress(std::string_view text) {
    const auto url = platform::foundation::NSURL::URLWithString(text);
    if (!url) return;
    (void)platform::appkit::openURL(platform::appkit::NSWorkspace::shared(), *url);
}

}  // namespace

bool cachedScreenCaptureAccess() {
    if (isLibraryHeadless()) return false;
    computeScreenCaptureAnswerOnce();
    return screenCaptureAnswer().granted.load(std::memory_order_acquire);
}

SystemPermissions::SystemPermissions(Token)
    : state_(PermissionState{platform::ax::AXIsProcessTrusted(), cachedScreenCaptureAccess()}) {}

const std::shared_ptr<SystemPermissions>& SystemPermissions::shared() {
    static constinit const platform::runtime::ContextSlot<std::shared_ptr<SystemPermissions>> slot{
        [] { return std::make_shared<std::shared_ptr<SystemPermissions>>(create()); }};
    return slot.get();
}

std::shared_ptr<SystemPermissions> SystemPermissions::create() {
    return std::make_shared<SystemPermissions>(Token{});
}

void SystemPermissions::refresh() {
    platform::runtime::globalExecutor().async([weak = weak_from_this()] {
        const bool accessibility = platform::ax::AXIsProcessTrusted();
        const bool screen = !isLibraryHeadless() && platform::cg::CGPreflightScreenCaptureAccess();
        {
            // One strong reference for the whole section: a lock taken is always released, even
            // when the last other owner lets the instance go meanwhile.
            const auto self = weak.lock();
            storeRefreshedAnswer(self ? &self->lock_ : nullptr, screen);
        }
        platform::runtime::mainQueue().async(
            [weak, fresh = PermissionState{accessibility, screen}] { applyRefresh(weak, fresh); });
    });
}

void SystemPermissions::applyRefresh(const std::weak_ptr<SystemPermissions>& weak,
                                     PermissionState fresh) {
    const auto self = weak.lock();
    if (!self || self->state_.value() == fresh) return;
    self->willChange_.send(std::monostate{});
    self->state_.send(fresh);
}

bool SystemPermissions::isAccessibilityTrusted() const {
    return platform::ax::AXIsProcessTrusted();
}

void SystemPermissions::requestAccessibility() const {
    const auto options =
        platform::cf::makeDictionary(std::vector<std::pair<std::string, platform::cf::TypeRef>>{
            {std::string(platform::ax::kAXTrustedCheckOptionPrompt), platform::cf::booleanTrue()}});
    (void)platform::ax::AXIsProcessTrustedWithOptions(options);
    openAddress(kAccessibilityPaneAddress);
}

void SystemPermissions::requestScreenRecording() const {
    if (isLibraryHeadless()) {
        Logger::debug("requestScreenRecording skipped — headless mode is active");
        return;
    }
    // Creating the stream is what makes the system prompt; it is released without being started.
    auto stream = platform::cg::CGDisplayStreamCreateWithDispatchQueue(
        platform::cg::CGMainDisplayID(), 1, 1, platform::cg::kCVPixelFormatType_32BGRA, nullptr,
        platform::runtime::mainQueue(),
        [](platform::cg::CGDisplayStreamFrameStatus, std::uint64_t) {});
    stream.reset();
    openAddress(kScreenRecordingPaneAddress);
}

void SystemPermissions::openPrivacySettings(PermissionType type) const {
    openAddress(type == PermissionType::screenRecording ? kScreenRecordingPaneAddress
                                                        : kAccessibilityPaneAddress);
}

}  // namespace vexilo
