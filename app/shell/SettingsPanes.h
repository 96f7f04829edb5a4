// The settings window's three panes, General, Preview and Permissions, and the list the window
// is built from. Each pane is a grouped form inset by 20 points in a frame 500 points wide (its
// height the content's). The panes keep no state of their own: every control reads and writes
// the models directly, and their reads are observed, so what a pane shows is always the current
// value after each write (a reset included). Only the number rows keep their own text and focus
// while they are on screen.
//
// Texts called hints are accessibility hints of their control and are not drawn.
//
// Main thread only, like every view.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/shell/PermissionsManager.h"
#include "platform/appkit/NSImage.h"
#include "platform/settingswindow/SettingsWindowController.h"
#include "platform/ui/ViewHost.h"

namespace vistrel {

// The views' tags, for the window's own tests and for the demo's person.
namespace settingsTag {
inline constexpr const char* hoverDelay = "settings.hoverDelay";
inline constexpr const char* launchAtLogin = "settings.launchAtLogin";
inline constexpr const char* launchAtLoginError = "settings.launchAtLoginError";
inline constexpr const char* animationEnabled = "settings.animationEnabled";
inline constexpr const char* showMinimizedWindows = "settings.showMinimizedWindows";
inline constexpr const char* resetToDefaults = "settings.resetToDefaults";
inline constexpr const char* panelTheme = "settings.panelTheme";
inline constexpr const char* controlButtonStyle = "settings.controlButtonStyle";
inline constexpr const char* thumbnailWidth = "settings.thumbnailWidth";
inline constexpr const char* thumbnailHeight = "settings.thumbnailHeight";
inline constexpr const char* showFullSizePreview = "settings.showFullSizePreview";
inline constexpr const char* fullSizeDelay = "settings.fullSizeDelay";
inline constexpr const char* previewVerticalGap = "settings.previewVerticalGap";
inline constexpr const char* accessibilityRow = "settings.accessibilityRow";
inline constexpr const char* screenRecordingRow = "settings.screenRecordingRow";
inline constexpr const char* showOnboardingAgain = "settings.showOnboardingAgain";
}  // namespace settingsTag

// "Hover", "Startup", "Behavior" and the reset button.
struct GeneralSettingsPane {
    AppSettings* settings = nullptr;

    platform::ui::View body(platform::ui::BodyContext& context) const;
    platform::ui::View hoverSection() const;
    // The login toggle and, only while the last registration failed, its error in orange.
    platform::ui::View startupSection() const;
    platform::ui::View behaviorSection() const;
    platform::ui::View resetSection() const;
    // Every setting back to its default, at once and without asking.
    void resetToDefaultsAction() const;
};

// "Appearance", "Thumbnail Size", "Large Preview" and "Placement".
struct PreviewSettingsPane {
    AppSettings* settings = nullptr;

    platform::ui::View body(platform::ui::BodyContext& context) const;
    platform::ui::View appearanceSection() const;
    platform::ui::View thumbnailSizeSection() const;
    // The large preview's delay row is disabled while the large preview is off (and whenever
    // its surroundings are).
    platform::ui::View largePreviewSection() const;
    platform::ui::View placementSection() const;

    // "System", "Light", "Dark", "Classic".
    static std::string themeOptionLabel(PanelTheme theme);
    // "Classic", "Traffic Light", "Hidden".
    static std::string buttonStyleOptionLabel(WindowControlButtonStyle style);
};

// The two grants' rows and "Show Onboarding Again". The permissions model comes from the view
// environment; without one the pane shows nothing. The rows follow the model's grants while
// the pane is on screen; the pane itself checks nothing.
struct PermissionsSettingsPane {
    platform::ui::View body(platform::ui::BodyContext& context) const;
    static platform::ui::View permissionRows(
        const std::shared_ptr<PermissionsManager>& permissions);
    // A green check or an orange exclamation mark, the title over its subtitle, and the button
    // "Open Settings" that runs `action` (in both states).
    static platform::ui::View permissionRow(bool granted, const std::string& title,
                                            const std::string& subtitle,
                                            std::function<void()> action);
    static platform::ui::View showOnboardingAgainButton();

    static void openAccessibilitySettingsAction(PermissionsManager& permissions);
    static void openScreenRecordingSettingsAction(PermissionsManager& permissions);
    // Asks the application, through the default notification centre, to open the onboarding
    // window or bring the open one forward; the settings window stays open.
    static void showOnboardingAgain();
};

// One pane of the window, in toolbar order.
struct SettingsPaneDescription {
    std::string_view identifier;
    std::string_view title;
    std::string_view symbol;  // the toolbar icon's system symbol
};
inline constexpr std::array<SettingsPaneDescription, 3> kSettingsPaneDescriptions = {{
    {"general", "General", "gearshape"},
    {"preview", "Preview", "rectangle.on.rectangle"},
    {"permissions", "Permissions", "lock.shield"},
}};

// The system symbol as a toolbar image, or an empty image when the system has no such symbol.
std::shared_ptr<platform::appkit::NSImage> settingsToolbarImage(std::string_view symbol);

// The three panes in toolbar order: the two setting panes over `settings`, the Permissions pane
// with `permissions` in its environment.
std::vector<platform::settingswindow::SettingsPane> settingsPanes(
    AppSettings& settings, const std::shared_ptr<PermissionsManager>& permissions);

}  // namespace vistrel
