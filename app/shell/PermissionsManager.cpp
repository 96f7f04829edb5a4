#include "app/shell/PermissionsManager.h"

#include <chrono>
#include <utility>

#include "app/shell/ApplicationCalls.h"
#include "platform/appkit/URLOpening.h"
#include "platform/ax/ProcessTrust.h"
#include "platform/cg/ScreenCaptureAccess.h"
#include "platform/foundation/NSURL.h"
#include "platform/runtime/Continuation.h"
#include "platform/runtime/Sleep.h"
#include "platform/sck/SCShareableContent.h"

namespace vistrel {

namespace rt = platform::runtime;
namespace foundation = platform::foundation;
using namespace std::chrono_literals;

namespace {

// A pass every second while a grant is missing; once both are present the pass sleeps this much
// more, so that they are checked every four seconds.
constexpr auto kPollInterval = 1s;
constexpr auto kBothGrantedExtraSleep = 3s;

// Opens `address` with the system's handler; an address that cannot be formed opens nothing.
void openSettingsPane(const char* address) {
    auto url = foundation::NSURL::URLWithString(address);
    if (!url) return;
    (void)platform::appkit::openURL(platform::appkit::NSWorkspace::shared(), *url);
}

// Whether the shareable content can be read: the framework answers an error without the Screen
// Recording grant. The content itself is not needed.
rt::Task<bool> probeShareableContent() {
    auto ask = [](rt::Continuation<bool> continuation) {
        platform::sck::SCShareableContent::getShareableContentExcludingDesktopWindows(
            false, false,
            [continuation](platform::sck::SCShareableContentRef,
                           std::optional<platform::sck::SCStreamError> error) mutable {
                continuation.resume(!error.has_value());
            });
    };
    const bool readable = co_await rt::withContinuation<bool>("shareableContentProbe", ask);
    co_return readable;
}

}  // namespace

bool PermissionsManager::accessibilityGranted() const {
    access(Property::accessibilityGranted);
    return accessibilityGranted_;
}

bool PermissionsManager::screenRecordingGranted() const {
    access(Property::screenRecordingGranted);
    return screenRecordingGranted_;
}

bool PermissionsManager::didRequestScreenRecording() const {
    access(Property::didRequestScreenRecording);
    return didRequestScreenRecording_;
}

const std::optional<rt::JoinHandle<void>>& PermissionsManager::pollTask() const {
    access(Property::pollTask);
    return pollTask_;
}

const std::optional<foundation::NSObjectProtocol>& PermissionsManager::activationObserver() const {
    access(Property::activationObserver);
    return activationObserver_;
}

void PermissionsManager::startMonitoring() {
    refreshAccessibility();
    refreshScreenRecordingPreflight();
    if (!activationObserver_) {
        auto onActivation = [weak = weak_from_this()](const foundation::NSNotification&) {
            if (auto self = weak.lock()) self->handleAppDidBecomeActive();
        };
        setActivationObserver(foundation::NSNotificationCenter::defaultCenter().addObserverForName(
            std::string(NSApplicationDidBecomeActiveNotification), nullptr,
            foundation::NSOperationQueue::mainQueue(), std::move(onActivation)));
    }
    startPolling();
}

void PermissionsManager::stopMonitoring() {
    if (pollTask_) pollTask_->cancel();
    setPollTask(std::nullopt);
    if (activationObserver_) {
        foundation::NSNotificationCenter::defaultCenter().removeObserver(*activationObserver_);
        setActivationObserver(std::nullopt);
    }
}

void PermissionsManager::requestScreenRecording() {
    setDidRequestScreenRecording(true);
    auto check = [weak = weak_from_this()]() -> rt::Task<void> {
        auto self = weak.lock();
        if (!self) co_return;
        (void)co_await self->refreshScreenRecording();
    };
    (void)rt::spawnFn(rt::mainQueue(), std::move(check));
}

void PermissionsManager::openAccessibilitySettings() {
    openSettingsPane(kAccessibilitySettingsURL);
}

void PermissionsManager::openScreenRecordingSettings() {
    setDidRequestScreenRecording(true);
    openSettingsPane(kScreenRecordingSettingsURL);
}

void PermissionsManager::refreshAccessibility() {
    setAccessibilityGranted(platform::ax::AXIsProcessTrusted());
}

void PermissionsManager::refreshScreenRecordingPreflight() {
    setScreenRecordingGranted(platform::cg::CGPreflightScreenCaptureAccess());
}

rt::Task<bool> PermissionsManager::refreshScreenRecording() {
    bool granted = false;
    if (!didRequestScreenRecording_) {
        granted = platform::cg::CGPreflightScreenCaptureAccess();
    } else {
        granted = co_await probeShareableContent();
    }
    setScreenRecordingGranted(granted);
    co_return granted;
}

void PermissionsManager::startPolling() {
    if (pollTask_) return;
    // The loop holds the manager only for the length of one pass, so a released manager ends it
    // at its next look. A cancelled sleep is no error: the pass still runs and the loop ends at
    // its next cancellation test.
    auto loop = [weak = weak_from_this()]() -> rt::Task<void> {
        while (true) {
            const bool cancelled = co_await rt::isCancelled();
            if (cancelled) co_return;
            (void)co_await rt::sleep(kPollInterval);
            auto self = weak.lock();
            if (!self) co_return;
            (void)co_await self->refreshScreenRecording();
            self->refreshAccessibility();
            const bool bothGranted = self->accessibilityGranted_ && self->screenRecordingGranted_;
            self.reset();
            if (bothGranted) {
                (void)co_await rt::sleep(kBothGrantedExtraSleep);
            }
        }
    };
    setPollTask(rt::spawnFn(rt::mainQueue(), std::move(loop)));
}

void PermissionsManager::handleAppDidBecomeActive() {
    // One task per activation, not kept: nothing coalesces them.
    auto check = [weak = weak_from_this()]() -> rt::Task<void> {
        auto self = weak.lock();
        if (!self) co_return;
        self->refreshAccessibility();
        (void)co_await self->refreshScreenRecording();
    };
    (void)rt::spawnFn(rt::mainQueue(), std::move(check));
}

void PermissionsManager::access(Property property) const {
    registrar_.access(static_cast<platform::observation::PropertyID>(property));
}

void PermissionsManager::setFlag(bool& field, bool value, Property property) {
    if (field == value) return;
    registrar_.withMutation(static_cast<platform::observation::PropertyID>(property),
                            [&] { field = value; });
}

void PermissionsManager::setAccessibilityGranted(bool value) {
    setFlag(accessibilityGranted_, value, Property::accessibilityGranted);
}

void PermissionsManager::setScreenRecordingGranted(bool value) {
    setFlag(screenRecordingGranted_, value, Property::screenRecordingGranted);
}

void PermissionsManager::setDidRequestScreenRecording(bool value) {
    setFlag(didRequestScreenRecording_, value, Property::didRequestScreenRecording);
}

void PermissionsManager::setPollTask(std::optional<rt::JoinHandle<void>> task) {
    // Each task is a different one, so only none after none is no change.
    if (!pollTask_ && !task) return;
    registrar_.withMutation(static_cast<platform::observation::PropertyID>(Property::pollTask),
                            [&] { pollTask_ = std::move(task); });
}

void PermissionsManager::setActivationObserver(std::optional<foundation::NSObjectProtocol> token) {
    // A token has no equality: every write notifies.
    registrar_.withMutation(
        static_cast<platform::observation::PropertyID>(Property::activationObserver),
        [&] { activationObserver_ = std::move(token); });
}

}  // namespace vistrel
