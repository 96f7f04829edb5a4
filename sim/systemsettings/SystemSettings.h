// The system's own dialogs and its System Settings application on the simulated machine, a
// driver over the kernel's processes and windows (as the Dock is): while it lives, an
// accessibility check that asks the user while the grant is missing shows the system's prompt,
// a dialog window of the process "com.apple.accessibility.universalAccessAuthWarn" (a
// background agent, which takes no menu bar) at the modal-panel level (above the application's
// floating windows) in the middle of the main display, drawn as a system alert with the texts
// below; a second prompt while one shows adds nothing. A script dismisses the prompt
// (denyPrompt) or follows it (openSettingsFromPrompt), which opens System Settings
// ("com.apple.systempreferences") on the Accessibility privacy pane. Opening a privacy-pane
// address ("x-apple.systempreferences:com.apple.preference.security?Privacy_<Pane>") brings
// that window forward on that pane and activates System Settings. The address is only read
// as text: nothing is run. Grants change only through the permissions area's verbs, never here.
//
// Not simulated: the switches inside the panes (the person grants through the permissions area),
// the other panes and the settings' search, and the prompt's own answer timing out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGWindow.h"

namespace sim {

class Kernel;
class Permissions;

// The prompt's texts: its message (also the window's title), the line under it and its two
// buttons, the default first.
inline constexpr std::string_view kPromptMessage =
    "\u201cVistrel 2\u201d would like to control this computer using accessibility features.";
inline constexpr std::string_view kPromptInformative =
    "Grant access to this application in Privacy & Security settings, located in System "
    "Settings.";
inline constexpr std::string_view kPromptOpenButton = "Open System Settings";
inline constexpr std::string_view kPromptDenyButton = "Deny";

class SystemSettings {
  public:
    // Hooks the prompt into `permissions` while it lives.
    SystemSettings(Kernel& kernel, Permissions& permissions);
    ~SystemSettings();
    SystemSettings(const SystemSettings&) = delete;
    SystemSettings& operator=(const SystemSettings&) = delete;

    // The prompt's window while it shows.
    std::optional<platform::cg::CGWindowID> promptWindow() const { return prompt_; }
    int promptsShown() const { return promptsShown_; }
    // The person's answers to the prompt; false when none shows.
    bool denyPrompt();
    bool openSettingsFromPrompt();

    // The System Settings window while it is open, and the pane it shows ("Privacy_Accessibility").
    std::optional<platform::cg::CGWindowID> settingsWindow() const { return settings_; }
    std::optional<std::string> shownPane() const { return pane_; }

  private:
    platform::cg::CGRect mainDisplayFrame() const;
    void showPrompt();
    void openedAddress(const std::string& address);
    void showPane(std::string pane);

    Kernel& kernel_;
    Permissions& permissions_;
    std::optional<platform::cg::CGWindowID> prompt_;
    int promptsShown_ = 0;
    std::optional<platform::cg::CGWindowID> settings_;
    std::optional<std::string> pane_;
};

}  // namespace sim
