/*
 * Plays the system's side of the accessibility permission flow through hooks registered on the
 * permissions area. A prompt request opens an alert window in a background agent process. An
 * opened privacy address opens or reuses the System Settings window on the named pane. Opening
 * settings from the prompt closes the alert and shows the Accessibility pane.
 */
#include "sim/systemsettings/SystemSettings.h"

#include <utility>

#include "sim/Kernel.h"
#include "sim/permissions/Permissions.h"

namespace sim {

namespace {

constexpr std::string_view kPromptBundle = "com.apple.accessibility.universalAccessAuthWarn";
constexpr std::string_view kSettingsBundle = "com.apple.systempreferences";
constexpr std::string_view kPrivacyAddress =
    "x-apple.systempreferences:com.apple.preference.security?";
constexpr std::string_view kPanePrefix = "Privacy_";
constexpr std::int32_t kModalPanelLevel = 8;

// The process of `bundleID`, launched when it does not run.
pid_t processOf(Kernel& kernel, std::string_view bundleID, std::string_view name) {
    // The first running process with the bundle id is used; only when none matches is the app
    // launched.
    for (const auto& p : kernel.processes()) {
        if (p.bundleID == bundleID) return p.pid;
    }
    return kernel.launchApp({.name = std::string(name), .bundleID = std::string(bundleID)});
}

// The pane named by a privacy address; none for any other address.
std::optional<std::string> paneOf(std::string_view address) {
    // The privacy address followed by "Privacy_Accessibility" gives that pane. It gives none when
    // nothing follows the prefix, or when any other character such as a digit, '&' or '-' appears.
    if (!address.starts_with(kPrivacyAddress)) return std::nullopt;
    const std::string_view pane = address.substr(kPrivacyAddress.size());
    if (!pane.starts_with(kPanePrefix) || pane.size() == kPanePrefix.size()) return std::nullopt;
    for (char c : pane) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!plain) return std::nullopt;
    }
    return std::string(pane);
}

}  // namespace

CGRect SystemSettings::mainDisplayFrame() const {
    auto lock = kernel_.lock();
    const auto& displays = kernel_.displaysLocked();
    return displays.empty() ? kDefaultDisplayFrame : displays.front().frame;
}

SystemSettings::SystemSettings(Kernel& kernel, Permissions& permissions)
    : kernel_(kernel), permissions_(permissions) {
    permissions_.setPromptHooks([this] { showPrompt(); },
                                [this](std::string address) { openedAddress(address); });
}

// The hooks hold this object's pointer, so they are cleared before it goes away.
SystemSettings::~SystemSettings() { permissions_.setPromptHooks({}, {}); }

void SystemSettings::showPrompt() {
    // Only one prompt shows at a time; a repeat request while it is open opens nothing and is not
    // counted.
    if (prompt_) return;
    const pid_t pid = processOf(kernel_, kPromptBundle, "universalAccessAuthWarn");
    // A background agent: it shows its alert and takes no menu bar.
    kernel_.setActivationPolicy(pid, platform::appkit::NSApplicationActivationPolicyProhibited);
    const auto main = mainDisplayFrame();
    WindowDescription window;
    window.title = std::string(kPromptMessage);
    window.alert = AlertContent{std::string(kPromptMessage),
                                std::string(kPromptInformative),
                                {std::string(kPromptOpenButton), std::string(kPromptDenyButton)}};
    // The prompt is centred horizontally, 180 points below the display's top; on a 1440-wide
    // display at origin, x is (1440 - 420) / 2 = 510.
    window.frame = {{main.origin.x + (main.size.width - 420) / 2, main.origin.y + 180}, {420, 190}};
    window.level = kModalPanelLevel;
    window.subrole = "AXDialog";
    window.minimizeButton = false;
    window.zoomButton = false;
    prompt_ = kernel_.openWindow(pid, window);
    ++promptsShown_;
    kernel_.activate(pid);
}

bool SystemSettings::denyPrompt() {
    if (!prompt_) return false;
    // prompt_ is cleared as the window closes; with no prompt showing, the call returns false.
    kernel_.closeWindow(*std::exchange(prompt_, std::nullopt));
    return true;
}

bool SystemSettings::openSettingsFromPrompt() {
    if (!denyPrompt()) return false;
    showPane("Privacy_Accessibility");
    return true;
}

void SystemSettings::openedAddress(const std::string& address) {
    if (auto pane = paneOf(address)) showPane(std::move(*pane));
}

void SystemSettings::showPane(std::string pane) {
    const pid_t pid = processOf(kernel_, kSettingsBundle, "System Settings");
    // Both callers pass a pane beginning with "Privacy_"; "Privacy_Accessibility" gives the title
    // "Privacy & Security — Accessibility".
    const std::string title = "Privacy & Security \u2014 " + pane.substr(kPanePrefix.size());
    // Once the settings window is closed it no longer exists, so a new one opens at a fixed frame;
    // otherwise the open window is retitled and raised.
    if (!settings_ || !kernel_.window(*settings_)) {
        WindowDescription window;
        window.title = title;
        window.frame = platform::cg::CGRectMake(760, 380, 600, 420);
        settings_ = kernel_.openWindow(pid, window);
    } else {
        kernel_.setTitle(*settings_, title);
        kernel_.raise(*settings_);
    }
    pane_ = std::move(pane);
    kernel_.activate(pid);
}

}  // namespace sim
