// The single model of the user's settings: twelve settings persisted in the user defaults, each
// under its own key, and the text of the last failed login-item registration, kept in memory.
// Every read asks the user defaults at that moment (a stored value of the right kind, else the
// setting's default), every write stores at once, so a value written to the key by anyone else
// is what the next read returns. Writing `launchAtLogin` registers or unregisters the application
// as a login item. Observers hear of every write and of each change of the error text, on
// `changes()` and through the observation registrar: every getter registers its property with
// the tracking running on this thread, every write announces it, so a view whose body read a
// setting is rebuilt after the next write of it (an equal value included).
// Confined to the main thread. No default is registered with the user defaults.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/SettingsTypes.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/observation/Observation.h"
#include "platform/runtime/Subject.h"

namespace vistrel {

class AppSettings {
  public:
    using PanelTheme = vistrel::PanelTheme;
    using WindowControlButtonStyle = vistrel::WindowControlButtonStyle;

    // What changed, as told to observers.
    enum class Property {
        previewStageManagerGroups,
        launchAtLogin,
        lastLaunchAtLoginError,
        hoverDelay,
        showMinimizedWindows,
        thumbnailWidth,
        thumbnailHeight,
        animationEnabled,
        showFullSizePreview,
        fullSizeDelay,
        previewVerticalGap,
        panelTheme,
        controlButtonStyle,
    };

    // The user-defaults keys of the twelve persisted settings.
    struct Keys {
        static constexpr std::string_view previewStageManagerGroups = "previewStageManagerGroups";
        static constexpr std::string_view launchAtLogin = "launchAtLogin";
        static constexpr std::string_view hoverDelay = "hoverDelay";
        static constexpr std::string_view showMinimizedWindows = "showMinimizedWindows";
        static constexpr std::string_view thumbnailWidth = "thumbnailWidth";
        static constexpr std::string_view thumbnailHeight = "thumbnailHeight";
        static constexpr std::string_view animationEnabled = "animationEnabled";
        static constexpr std::string_view showFullSizePreview = "showFullSizePreview";
        static constexpr std::string_view fullSizeDelay = "fullSizeDelay";
        static constexpr std::string_view previewVerticalGap = "previewVerticalGap";
        static constexpr std::string_view panelTheme = "panelTheme";
        static constexpr std::string_view controlButtonStyle = "controlButtonStyle";
    };

    // The process-wide model over the standard user defaults, made on first access.
    static AppSettings& shared();
    // A model over `defaults`, which must outlive it (tests make their own).
    explicit AppSettings(platform::foundation::NSUserDefaults& defaults);

    bool previewStageManagerGroups() const;
    void setPreviewStageManagerGroups(bool value);
    bool launchAtLogin() const;
    // Stores the value, reads it back and applies what it read (applyLaunchAtLogin).
    void setLaunchAtLogin(bool value);
    const std::optional<std::string>& lastLaunchAtLoginError() const {
        access(Property::lastLaunchAtLoginError);
        return lastError_;
    }
    double hoverDelay() const;
    void setHoverDelay(double seconds);
    bool showMinimizedWindows() const;
    void setShowMinimizedWindows(bool value);
    double thumbnailWidth() const;
    void setThumbnailWidth(double points);
    double thumbnailHeight() const;
    void setThumbnailHeight(double points);
    bool animationEnabled() const;
    void setAnimationEnabled(bool value);
    bool showFullSizePreview() const;
    void setShowFullSizePreview(bool value);
    double fullSizeDelay() const;
    void setFullSizeDelay(double seconds);
    double previewVerticalGap() const;
    void setPreviewVerticalGap(double points);
    PanelTheme panelTheme() const;
    void setPanelTheme(PanelTheme theme);
    WindowControlButtonStyle controlButtonStyle() const;
    void setControlButtonStyle(WindowControlButtonStyle style);

    // Registers (true) or unregisters (false) the application as a login item. A failed
    // registration stores launchAtLogin = false (which unregisters) and keeps the error's text;
    // a failed unregistration is ignored.
    void applyLaunchAtLogin(bool enabled);
    // Writes every persisted setting back to its default, in the order of the table, through
    // the setters (so the login item is unregistered); afterwards all twelve keys exist.
    void resetToDefaults();

    platform::runtime::Publisher<Property> changes() const { return changes_.publisher(); }
    platform::foundation::NSUserDefaults& defaults() const { return defaults_; }

    // The Boolean stored under `key`: a Boolean, or a number the platform bridges to one (exactly
    // 0 or 1); nothing when the key is absent or holds anything else. The rule of every reader of
    // a Boolean setting, the model's own and those that read the user defaults directly.
    static std::optional<bool> storedBool(const platform::foundation::NSUserDefaults& defaults,
                                          std::string_view key);

    // The enumerations' raw strings, exact (case-sensitive) parsing and cases in declaration
    // order; a case's identity is its raw string.
    static std::string_view rawValue(PanelTheme theme);
    static std::string_view rawValue(WindowControlButtonStyle style);
    static std::optional<PanelTheme> panelThemeFromRaw(std::string_view raw);
    static std::optional<WindowControlButtonStyle> controlButtonStyleFromRaw(std::string_view raw);
    static constexpr std::array<PanelTheme, 4> allPanelThemes = {
        PanelTheme::system, PanelTheme::light, PanelTheme::dark, PanelTheme::classic};
    static constexpr std::array<WindowControlButtonStyle, 3> allControlButtonStyles = {
        WindowControlButtonStyle::classic, WindowControlButtonStyle::trafficLight,
        WindowControlButtonStyle::hidden};

  private:
    static platform::observation::PropertyID id(Property property);
    // Registers interest in `property` with the observation tracking running on this thread.
    void access(Property property) const;
    bool readBool(std::string_view key, bool fallback) const;
    double readDouble(std::string_view key, double fallback) const;
    void writeBool(std::string_view key, bool value, Property property);
    void writeDouble(std::string_view key, double value, Property property);
    void setLastError(std::optional<std::string> text);

    platform::foundation::NSUserDefaults& defaults_;
    std::optional<std::string> lastError_;
    platform::runtime::Subject<Property> changes_;
    platform::observation::ObservationRegistrar registrar_;
};

}  // namespace vistrel
