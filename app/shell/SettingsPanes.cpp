/*
 * Builds the settings window's three panes (General, Preview and Permissions) as grouped forms,
 * and pairs each with the toolbar identifier, title and symbol from the pane descriptions. Each
 * pane's body gathers its sections, and each section pairs a header with rows made by the shared
 * helpers: number rows, toggles with an accessibility hint and a tag, and a centred button. The
 * General and Preview controls read and write the settings model through bindings, so the model
 * stays the only store of the values. The Permissions pane takes the permissions manager from the
 * view environment, which settingsPanes attaches to that pane alone, and it shows nothing without
 * one. Its buttons open the system privacy panes through the manager, or post a notification
 * asking for onboarding again.
 */
#include "app/shell/SettingsPanes.h"

#include <functional>
#include <utility>

#include "app/panel/StagePanelCoordinator.h"
#include "app/shell/LabeledSlider.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/controls/Form.h"
#include "platform/ui/controls/Picker.h"
#include "platform/ui/controls/Toggle.h"

namespace vistrel {

namespace ui = platform::ui;
namespace appkit = platform::appkit;

namespace {

constexpr double kPaneWidth = 500;
// The platform's spacing between the children of a row when none is asked for.
constexpr double kDefaultSpacing = 8;

// A pane's frame: the grouped form (inset by 20 points on every side), 500 points wide.
ui::View paneForm(std::vector<ui::View> sections) {
    // Only the width is fixed; the height is left to the content.
    return ui::form(std::move(sections)).frame(kPaneWidth, std::nullopt);
}

ui::View header(const char* title) { return ui::text(title); }

// A help text under a control: caption font, dimmed.
ui::View helpText(const char* text) {
    return ui::text(text)
        .font(ui::Font::textStyle(ui::TextStyle::caption))
        .foreground(ui::Paint::secondary());
}

// A bordered button alone in the middle of its row (offered its room before the two spaces).
ui::View centredButton(const char* title, std::function<void()> action, const char* tag) {
    return ui::hStack(kDefaultSpacing, ui::VerticalAlignment::center,
                      {ui::spacer(),
                       ui::button(std::move(action), ui::text(title))
                           .buttonStyle(ui::ButtonStyle::bordered)
                           .tag(tag)
                           .layoutPriority(1),
                       ui::spacer()});
}

// A setting of the model as a binding: reads and writes go through the model.
template <class T>
ui::Binding<T> setting(AppSettings* settings, T (AppSettings::*get)() const,
                       void (AppSettings::*set)(T)) {
    // Both closures capture the raw model pointer and the member pointers. Each read calls the
    // getter afresh and each write goes through the setter, so the model must outlive every view
    // that holds the binding.
    return ui::Binding<T>([settings, get] { return (settings->*get)(); },
                          [settings, set](T value) { (settings->*set)(value); });
}

ui::View settingToggle(const char* title, ui::Binding<bool> binding, const char* hint,
                       const char* tag) {
    return ui::toggle(title, std::move(binding)).accessibilityHint(hint).tag(tag);
}

// A number row as the panes make them: the current locale, the given fraction digits, an
// empty text and no focus (the row's own state starts so).
ui::View numberRow(const char* label, ui::Binding<double> value, ui::SliderRange range, double step,
                   const char* unit, int fractionLength) {
    // The label, binding, range, step and unit pass through unchanged; only the fraction length is
    // wrapped into the slider's format style.
    return ui::component(LabeledSlider{label, std::move(value), range, step, unit,
                                       LabeledSlider::FormatStyle{fractionLength}});
}

}  // namespace

// ---- General ---------------------------------------------------------------------------------

ui::View GeneralSettingsPane::body(ui::BodyContext&) const {
    // The sections stack in this order, from top to bottom.
    return paneForm({hoverSection(), startupSection(), behaviorSection(), resetSection()});
}

ui::View GeneralSettingsPane::hoverSection() const {
    // The delay runs from 0.1 to 1.0 seconds in steps of 0.05 (19 values) and shows two fraction
    // digits, so a value of 0.35 shows as 0.35 sec.
    return ui::section(
        header("Hover"),
        {numberRow("Delay",
                   setting(settings, &AppSettings::hoverDelay, &AppSettings::setHoverDelay),
                   {0.1, 1.0}, 0.05, "sec", 2)
             .tag(settingsTag::hoverDelay),
         helpText("How long the pointer must rest on a Stage Manager group before the panel "
                  "appears.")});
}

ui::View GeneralSettingsPane::startupSection() const {
    // The error row exists only while the model holds a last launch-at-login error. Otherwise a
    // default-constructed View takes its place in the rows.
    const auto& error = settings->lastLaunchAtLoginError();
    ui::View errorLabel;
    if (error) {
        errorLabel =
            ui::hStack(6, ui::VerticalAlignment::center,
                       {ui::systemImage("exclamationmark.triangle.fill"), ui::verbatim(*error)})
                .font(ui::Font::textStyle(ui::TextStyle::caption))
                .foreground(ui::Paint::orange())
                .tag(settingsTag::launchAtLoginError);
    }
    return ui::section(
        header("Startup"),
        {settingToggle(
             "Launch Vistrel at login",
             setting(settings, &AppSettings::launchAtLogin, &AppSettings::setLaunchAtLogin),
             "Starts Vistrel automatically when you log in", settingsTag::launchAtLogin),
         std::move(errorLabel)});
}

ui::View GeneralSettingsPane::behaviorSection() const {
    return ui::section(
        header("Behavior"),
        {settingToggle(
             "Panel fade animation",
             setting(settings, &AppSettings::animationEnabled, &AppSettings::setAnimationEnabled),
             "When enabled, the preview panel fades in and out smoothly",
             settingsTag::animationEnabled),
         settingToggle("Include minimized windows",
                       setting(settings, &AppSettings::showMinimizedWindows,
                               &AppSettings::setShowMinimizedWindows),
                       "When enabled, minimized windows of the group are shown in the panel",
                       settingsTag::showMinimizedWindows)});
}

ui::View GeneralSettingsPane::resetSection() const {
    // The button's action captures a copy of the pane, not this, so the action stays valid after
    // the value that built it is gone. The copy holds the same settings pointer.
    const GeneralSettingsPane pane = *this;
    // The section has an empty header, so it holds only the button.
    return ui::section(ui::View(),
                       {centredButton(
                           "Reset to Defaults", [pane] { pane.resetToDefaultsAction(); },
                           settingsTag::resetToDefaults)});
}

void GeneralSettingsPane::resetToDefaultsAction() const { settings->resetToDefaults(); }

// ---- Preview ---------------------------------------------------------------------------------

std::string PreviewSettingsPane::themeOptionLabel(PanelTheme theme) {
    // Each enumerated theme maps to its own label, which is what the theme picker shows.
    switch (theme) {
        case PanelTheme::system:
            return "System";
        case PanelTheme::light:
            return "Light";
        case PanelTheme::dark:
            return "Dark";
        case PanelTheme::classic:
            return "Classic";
    }
    // This is reached only for a value outside the enumerated cases, and it gives an empty label.
    return "";
}

std::string PreviewSettingsPane::buttonStyleOptionLabel(WindowControlButtonStyle style) {
    switch (style) {
        case WindowControlButtonStyle::classic:
            return "Classic";
        case WindowControlButtonStyle::trafficLight:
            return "Traffic Light";
        case WindowControlButtonStyle::hidden:
            return "Hidden";
    }
    // As above, a value outside the cases gives an empty label.
    return "";
}

ui::View PreviewSettingsPane::body(ui::BodyContext&) const {
    return paneForm(
        {appearanceSection(), thumbnailSizeSection(), largePreviewSection(), placementSection()});
}

ui::View PreviewSettingsPane::appearanceSection() const {
    // The options follow the order of AppSettings::allPanelThemes, which sets the order of the
    // segments. The window-button options likewise follow allControlButtonStyles.
    std::vector<std::pair<PanelTheme, std::string>> themes;
    for (PanelTheme theme : AppSettings::allPanelThemes)
        themes.emplace_back(theme, themeOptionLabel(theme));
    std::vector<std::pair<WindowControlButtonStyle, std::string>> styles;
    for (WindowControlButtonStyle style : AppSettings::allControlButtonStyles)
        styles.emplace_back(style, buttonStyleOptionLabel(style));
    // Each picker stores the chosen case through the model (as its raw string).
    auto theme = setting(settings, &AppSettings::panelTheme, &AppSettings::setPanelTheme);
    auto style =
        setting(settings, &AppSettings::controlButtonStyle, &AppSettings::setControlButtonStyle);
    // The theme picker shows its options as segments and the window-button picker as a menu; both
    // hold their choice only through the model.
    return ui::section(
        header("Appearance"),
        {ui::picker(ui::text("Theme"), std::move(theme), std::move(themes),
                    ui::PickerStyle::segmented)
             .accessibilityHint(
                 "System follows macOS appearance; Classic is dark with a bright outline.")
             .tag(settingsTag::panelTheme),
         ui::picker(ui::text("Window buttons"), std::move(style), std::move(styles),
                    ui::PickerStyle::menu)
             .accessibilityHint("Style of the close and minimize buttons drawn over a thumbnail.")
             .tag(settingsTag::controlButtonStyle)});
}

ui::View PreviewSettingsPane::thumbnailSizeSection() const {
    // The width runs from 100 to 400 pt and the height from 80 to 300 pt. Both move in steps of 10
    // and show no fraction digits.
    return ui::section(
        header("Thumbnail Size"),
        {numberRow("Width",
                   setting(settings, &AppSettings::thumbnailWidth, &AppSettings::setThumbnailWidth),
                   {100, 400}, 10, "pt", 0)
             .tag(settingsTag::thumbnailWidth),
         numberRow(
             "Height",
             setting(settings, &AppSettings::thumbnailHeight, &AppSettings::setThumbnailHeight),
             {80, 300}, 10, "pt", 0)
             .tag(settingsTag::thumbnailHeight)});
}

ui::View PreviewSettingsPane::largePreviewSection() const {
    // The toggle's value is read once while the section is built, and it decides whether the delay
    // row is disabled. With the toggle off, the delay can't be changed, but it keeps its stored
    // value.
    const bool on = settings->showFullSizePreview();
    return ui::section(
        header("Large Preview"),
        {settingToggle("Show large preview on hover",
                       setting(settings, &AppSettings::showFullSizePreview,
                               &AppSettings::setShowFullSizePreview),
                       "When enabled, resting on a card opens a bigger preview of that window",
                       settingsTag::showFullSizePreview),
         // Disabling only adds to what the surroundings disable.
         numberRow("Delay",
                   setting(settings, &AppSettings::fullSizeDelay, &AppSettings::setFullSizeDelay),
                   {0.1, 2.0}, 0.05, "sec", 2)
             .tag(settingsTag::fullSizeDelay)
             .disabled(!on)});
}

ui::View PreviewSettingsPane::placementSection() const {
    // The range crosses zero: -60 to 80 px in steps of 1 gives 141 values. Values below zero are
    // allowed on purpose, as the help text explains.
    return ui::section(
        header("Placement"),
        {numberRow("Gap",
                   setting(settings, &AppSettings::previewVerticalGap,
                           &AppSettings::setPreviewVerticalGap),
                   {-60, 80}, 1, "px", 0)
             .tag(settingsTag::previewVerticalGap),
         helpText("Distance between the panel and the Stage Manager tile it belongs to. Negative "
                  "values pull the panel over the tile.")});
}

// ---- Permissions -----------------------------------------------------------------------------

ui::View PermissionsSettingsPane::body(ui::BodyContext& context) const {
    // The manager comes from the environment that settingsPanes attaches. Without one, the whole
    // pane is an empty view rather than a form.
    const auto permissions = context.environmentObject<PermissionsManager>();
    if (!permissions) return ui::View();
    return paneForm({permissionRows(permissions), showOnboardingAgainButton()});
}

// Each button's action captures the shared pointer, so the manager stays alive for as long as the
// action does.
ui::View PermissionsSettingsPane::permissionRows(
    const std::shared_ptr<PermissionsManager>& permissions) {
    // The rows read the grants here, so that a change of either rebuilds them.
    return ui::section(
        header("Status"),
        {permissionRow(permissions->accessibilityGranted(), "Accessibility",
                       "Detects the Stage Manager group under the pointer.",
                       [permissions] { openAccessibilitySettingsAction(*permissions); })
             .tag(settingsTag::accessibilityRow),
         permissionRow(permissions->screenRecordingGranted(), "Screen Recording",
                       "Draws the window thumbnails.",
                       [permissions] { openScreenRecordingSettingsAction(*permissions); })
             .tag(settingsTag::screenRecordingRow)});
}

ui::View PermissionsSettingsPane::permissionRow(bool granted, const std::string& title,
                                                const std::string& subtitle,
                                                std::function<void()> action) {
    // A granted permission shows a green check and a missing one an orange warning. The row keeps
    // its button either way, so the settings pane can be opened in both states.
    ui::View icon =
        granted ? ui::systemImage("checkmark.circle.fill").foreground(ui::Paint::green())
                : ui::systemImage("exclamationmark.circle.fill").foreground(ui::Paint::orange());
    // Everything but the space is offered its room first.
    ui::View text =
        ui::vStack(2, ui::HorizontalAlignment::leading,
                   {ui::verbatim(title), ui::verbatim(subtitle)
                                             .font(ui::Font::textStyle(ui::TextStyle::caption))
                                             .foreground(ui::Paint::secondary())});
    // The row aligns on the first text baseline, so the icon and the button line up with the title
    // rather than with the centre of the two-line column.
    return ui::hStackOnFirstBaseline(
        kDefaultSpacing,
        {std::move(icon).layoutPriority(1), std::move(text).layoutPriority(1), ui::spacer(),
         ui::button(std::move(action), ui::text("Open Settings"))
             .buttonStyle(ui::ButtonStyle::bordered)
             .layoutPriority(1)});
}

ui::View PermissionsSettingsPane::showOnboardingAgainButton() {
    // The static function is passed directly as the action, so the button captures no state.
    return ui::section(ui::View(), {centredButton("Show Onboarding Again", showOnboardingAgain,
                                                  settingsTag::showOnboardingAgain)});
}

void PermissionsSettingsPane::openAccessibilitySettingsAction(PermissionsManager& permissions) {
    permissions.openAccessibilitySettings();
}

// Besides opening the pane, the manager marks Screen Recording as requested. From then on its
// checks probe shareable content instead of using the silent preflight.
void PermissionsSettingsPane::openScreenRecordingSettingsAction(PermissionsManager& permissions) {
    permissions.openScreenRecordingSettings();
}

void PermissionsSettingsPane::showOnboardingAgain() {
    // The pane only posts the request, with no object. It does not show onboarding itself.
    platform::foundation::NSNotificationCenter::defaultCenter().postNotificationName(
        std::string(kRequestShowOnboardingNotification), nullptr);
}

// ---- the window's panes ------------------------------------------------------------------------

std::shared_ptr<appkit::NSImage> settingsToolbarImage(std::string_view symbol) {
    // When the system has no symbol of that name, this falls back to an empty image of zero size,
    // so every pane still gets an image.
    if (auto image = appkit::NSImage::imageWithSystemSymbolName(symbol, std::nullopt)) return image;
    return std::make_shared<appkit::NSImage>(nullptr, platform::cg::CGSize{0, 0});
}

std::vector<platform::settingswindow::SettingsPane> settingsPanes(
    AppSettings& settings, const std::shared_ptr<PermissionsManager>& permissions) {
    // views[i] goes with entry i of kSettingsPaneDescriptions. The descriptions must therefore
    // list General, Preview and Permissions in that order, and there may be no more than three of
    // them.
    const std::array<ui::View, 3> views = {
        ui::component(GeneralSettingsPane{&settings}),
        ui::component(PreviewSettingsPane{&settings}),
        ui::component(PermissionsSettingsPane{}).environmentObject(permissions),
    };
    std::vector<platform::settingswindow::SettingsPane> panes;
    for (std::size_t i = 0; i < kSettingsPaneDescriptions.size(); ++i) {
        const auto& description = kSettingsPaneDescriptions[i];
        panes.push_back({std::string(description.identifier), std::string(description.title),
                         settingsToolbarImage(description.symbol), views[i]});
    }
    return panes;
}

}  // namespace vistrel
