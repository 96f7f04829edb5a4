/*
 * Answers the platform's accessibility-trust, screen-capture and URL-opening queries from the
 * World's state, journalling each call while the World's lock is held. One shared backend object
 * is installed under all three interfaces. Hooks set by setSystemPromptHooks are copied out under
 * the lock and run only after it is released, so a hook is never run while the World's mutex is
 * held.
 */
#include "sim/SimPermissions.h"

#include <functional>
#include <string>
#include <utility>

#include "sim/Installation.h"
#include "sim/World.h"

namespace sim {

namespace {

JournalEntry entry(const char* area, const char* call, std::string name, bool result) {
    // Every entry gets pid 0, an empty detail and no window; a true result is journalled as 1 and
    // a false one as 0.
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
    std::function<void()> hook;
    bool trusted = false;
    {
        std::lock_guard lock(world_.mutex_);
        trusted = world_.accessibilityEnabled_;
        world_.record(entry("ax", "AXIsProcessTrusted", prompt ? "prompt" : "", trusted));
        // The accessibility prompt hook fires only when a prompt was asked for and trust is off;
        // an already trusted process prompts nothing, and the answer itself is the same with or
        // without a prompt.
        if (prompt && !trusted) hook = world_.accessibilityPromptHook_;
    }
    if (hook) hook();
    return trusted;
}

bool SimPermissions::screenCaptureAccess(bool prompt) {
    std::lock_guard lock(world_.mutex_);
    // Asking with a prompt changes only the journalled call name, never the grant, which changes
    // only through the World's own verbs.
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
    // Only display 1 yields a stream; any other display is journalled with result 0 and refused,
    // whatever size was requested.
    const bool known = display == kMainDisplay;
    world_.record(entry("cg", "CGDisplayStreamCreateWithDispatchQueue",
                        std::to_string(display) + " " + std::to_string(outputWidth) + "x" +
                            std::to_string(outputHeight),
                        known));
    return known;
}

bool SimPermissions::openURL(const platform::foundation::NSURL& url) {
    std::function<void(std::string)> hook;
    {
        std::lock_guard lock(world_.mutex_);
        world_.record(entry("appkit", "openURL", url.absoluteString(), true));
        hook = world_.urlOpenedHook_;
    }
    if (hook) hook(url.absoluteString());
    // Reports success whether or not a hook is set.
    return true;
}

}  // namespace sim

namespace sim {

void World::setSystemPromptHooks(std::function<void()> accessibilityPrompt,
                                 std::function<void(std::string)> urlOpened) {
    std::lock_guard lock(mutex_);
    accessibilityPromptHook_ = std::move(accessibilityPrompt);
    urlOpenedHook_ = std::move(urlOpened);
}

}  // namespace sim
