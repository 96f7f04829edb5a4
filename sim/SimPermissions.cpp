#include "sim/SimPermissions.h"

#include <string>

#include "sim/Installation.h"
#include "sim/World.h"

namespace sim {

namespace {

JournalEntry entry(const char* area, const char* call, std::string name, bool result) {
    return {area, call, 0, "", std::nullopt, std::move(name), result ? 1 : 0};
}

}  // namespace

void SimPermissions::installInto(World& world, Installation& installation) {
    auto backend = std::make_shared<SimPermissions>(world);
    installation.put(backend, platform::ax::installTrustBackend,
                     platform::ax::installedTrustBackend);
    installation.put(backend, platform::cg::installScreenCaptureBackend,
                     platform::cg::installedScreenCaptureBackend);
    installation.put(backend, platform::appkit::installURLOpeningBackend,
                     platform::appkit::installedURLOpeningBackend);
}

bool SimPermissions::isProcessTrusted(bool prompt) {
    std::lock_guard lock(world_.mutex_);
    const bool trusted = world_.accessibilityEnabled_;
    world_.record(entry("ax", "AXIsProcessTrusted", prompt ? "prompt" : "", trusted));
    return trusted;
}

bool SimPermissions::screenCaptureAccess(bool prompt) {
    std::lock_guard lock(world_.mutex_);
    const bool granted = world_.screenCaptureGranted_;
    world_.record(entry("cg",
                        prompt ? "CGRequestScreenCaptureAccess" : "CGPreflightScreenCaptureAccess",
                        "", granted));
    return granted;
}

bool SimPermissions::createDisplayStream(platform::cg::CGDirectDisplayID display,
                                         std::size_t outputWidth, std::size_t outputHeight,
                                         std::int32_t) {
    std::lock_guard lock(world_.mutex_);
    const bool known = display == kMainDisplay;
    world_.record(entry("cg", "CGDisplayStreamCreateWithDispatchQueue",
                        std::to_string(display) + " " + std::to_string(outputWidth) + "x" +
                            std::to_string(outputHeight),
                        known));
    return known;
}

bool SimPermissions::openURL(const platform::foundation::NSURL& url) {
    std::lock_guard lock(world_.mutex_);
    world_.record(entry("appkit", "openURL", url.absoluteString(), true));
    return true;
}

}  // namespace sim
