/*
 * Keeps every setting in user defaults and makes reads and writes observable. Each getter records
 * an access for its property with the registrar and reads the defaults anew; a missing or mistyped
 * value yields the getter's default and is not overwritten. Each setter writes inside the
 * registrar's mutation for that property, then sends the property on the changes channel. The
 * launch-at-login setter also registers or unregisters the main app with the service manager. A
 * failed registration turns the flag back off and keeps the failure's text as the last error,
 * which lives only in memory.
 */
#include "app/shell/AppSettings.h"

#include <utility>

#include "platform/cf/CF.h"
#include "platform/runtime/ProcessContext.h"
#include "platform/servicemanagement/SMAppService.h"

namespace vistrel {

namespace cf = platform::cf;
using platform::foundation::NSUserDefaults;
using platform::servicemanagement::SMAppService;

AppSettings& AppSettings::shared() {
    // constinit makes the slot itself initialised at compile time; its factory builds the instance
    // over the standard defaults.
    static constinit const platform::runtime::ContextSlot<AppSettings> slot{
        [] { return std::make_shared<AppSettings>(NSUserDefaults::standardUserDefaults()); }};
    return slot.get();
}

AppSettings::AppSettings(NSUserDefaults& defaults) : defaults_(defaults) {}

platform::observation::PropertyID AppSettings::id(Property property) {
    // Each Property value maps to its own observation id by its numeric value, so property values
    // must stay distinct for accesses and mutations to match.
    return static_cast<platform::observation::PropertyID>(property);
}

void AppSettings::access(Property property) const { registrar_.access(id(property)); }

std::optional<bool> AppSettings::storedBool(const NSUserDefaults& defaults, std::string_view key) {
    return cf::bridgeToBool(defaults.objectForKey(key));
}

// Any stored value that is not a Boolean by that rule reads as the default and stays as it is.
bool AppSettings::readBool(std::string_view key, bool fallback) const {
    return storedBool(defaults_, key).value_or(fallback);
}

double AppSettings::readDouble(std::string_view key, double fallback) const {
    // Only a stored number gives a value; a missing key, a string or any other type gives the
    // fallback.
    auto number = cf::cast<cf::Number>(defaults_.objectForKey(key));
    return number ? number->doubleValue() : fallback;
}

void AppSettings::writeBool(std::string_view key, bool value, Property property) {
    // The change is sent after the mutation block has returned, so a receiver that reads the
    // setting sees the value just stored.
    registrar_.withMutation(id(property), [&] { defaults_.setBool(key, value); });
    changes_.send(property);
}

void AppSettings::writeDouble(std::string_view key, double value, Property property) {
    registrar_.withMutation(id(property), [&] { defaults_.setDouble(key, value); });
    changes_.send(property);
}

bool AppSettings::previewStageManagerGroups() const {
    access(Property::previewStageManagerGroups);
    return readBool(Keys::previewStageManagerGroups, true);
}
void AppSettings::setPreviewStageManagerGroups(bool value) {
    writeBool(Keys::previewStageManagerGroups, value, Property::previewStageManagerGroups);
}

bool AppSettings::launchAtLogin() const {
    access(Property::launchAtLogin);
    return readBool(Keys::launchAtLogin, false);
}
void AppSettings::setLaunchAtLogin(bool value) {
    writeBool(Keys::launchAtLogin, value, Property::launchAtLogin);
    // Reads the flag back through the getter, which also records an access. For example, a failed
    // enable runs setLaunchAtLogin(false), whose apply clears the error and unregisters; only then
    // is the error text set, so it survives.
    applyLaunchAtLogin(launchAtLogin());
}

double AppSettings::hoverDelay() const {
    access(Property::hoverDelay);
    return readDouble(Keys::hoverDelay, 0.4);
}
void AppSettings::setHoverDelay(double seconds) {
    writeDouble(Keys::hoverDelay, seconds, Property::hoverDelay);
}

bool AppSettings::showMinimizedWindows() const {
    access(Property::showMinimizedWindows);
    return readBool(Keys::showMinimizedWindows, true);
}
void AppSettings::setShowMinimizedWindows(bool value) {
    writeBool(Keys::showMinimizedWindows, value, Property::showMinimizedWindows);
}

double AppSettings::thumbnailWidth() const {
    access(Property::thumbnailWidth);
    return readDouble(Keys::thumbnailWidth, 200);
}
void AppSettings::setThumbnailWidth(double points) {
    writeDouble(Keys::thumbnailWidth, points, Property::thumbnailWidth);
}

double AppSettings::thumbnailHeight() const {
    access(Property::thumbnailHeight);
    return readDouble(Keys::thumbnailHeight, 130);
}
void AppSettings::setThumbnailHeight(double points) {
    writeDouble(Keys::thumbnailHeight, points, Property::thumbnailHeight);
}

bool AppSettings::animationEnabled() const {
    access(Property::animationEnabled);
    return readBool(Keys::animationEnabled, true);
}
void AppSettings::setAnimationEnabled(bool value) {
    writeBool(Keys::animationEnabled, value, Property::animationEnabled);
}

bool AppSettings::showFullSizePreview() const {
    access(Property::showFullSizePreview);
    return readBool(Keys::showFullSizePreview, false);
}
void AppSettings::setShowFullSizePreview(bool value) {
    writeBool(Keys::showFullSizePreview, value, Property::showFullSizePreview);
}

double AppSettings::fullSizeDelay() const {
    access(Property::fullSizeDelay);
    return readDouble(Keys::fullSizeDelay, 0.5);
}
void AppSettings::setFullSizeDelay(double seconds) {
    writeDouble(Keys::fullSizeDelay, seconds, Property::fullSizeDelay);
}

double AppSettings::previewVerticalGap() const {
    access(Property::previewVerticalGap);
    return readDouble(Keys::previewVerticalGap, 12);
}
void AppSettings::setPreviewVerticalGap(double points) {
    writeDouble(Keys::previewVerticalGap, points, Property::previewVerticalGap);
}

AppSettings::PanelTheme AppSettings::panelTheme() const {
    access(Property::panelTheme);
    auto raw = defaults_.stringForKey(Keys::panelTheme);
    // An absent string and an unknown raw string both give system; the stored string is left as it
    // is.
    return (raw ? panelThemeFromRaw(*raw) : std::nullopt).value_or(PanelTheme::system);
}
void AppSettings::setPanelTheme(PanelTheme theme) {
    registrar_.withMutation(id(Property::panelTheme),
                            [&] { defaults_.setString(Keys::panelTheme, rawValue(theme)); });
    changes_.send(Property::panelTheme);
}

AppSettings::WindowControlButtonStyle AppSettings::controlButtonStyle() const {
    access(Property::controlButtonStyle);
    auto raw = defaults_.stringForKey(Keys::controlButtonStyle);
    return (raw ? controlButtonStyleFromRaw(*raw) : std::nullopt)
        .value_or(WindowControlButtonStyle::classic);
}
void AppSettings::setControlButtonStyle(WindowControlButtonStyle style) {
    registrar_.withMutation(id(Property::controlButtonStyle), [&] {
        defaults_.setString(Keys::controlButtonStyle, rawValue(style));
    });
    changes_.send(Property::controlButtonStyle);
}

// The last error is held in memory only and is never written to the defaults.
void AppSettings::setLastError(std::optional<std::string> text) {
    registrar_.withMutation(id(Property::lastLaunchAtLoginError),
                            [&] { lastError_ = std::move(text); });
    changes_.send(Property::lastLaunchAtLoginError);
}

void AppSettings::applyLaunchAtLogin(bool enabled) {
    const SMAppService service = SMAppService::mainApp();
    // Cleared first, so a successful call or a disable leaves no earlier error showing.
    setLastError(std::nullopt);
    if (!enabled) {
        // A failed unregistration is dropped: no text, no retry, the flag stays as written.
        (void)service.unregisterService();
        return;
    }
    auto registered = service.registerService();
    if (registered) return;
    std::string description = registered.error().localizedDescription;
    // The order matters: this nested call clears the last error, so the text must be set after it.
    setLaunchAtLogin(false);
    setLastError(std::move(description));
}

// Each setter sends its own change, so observers get one notification per setting; setting launch
// at login to false also unregisters the app. The values written equal the getters' defaults.
void AppSettings::resetToDefaults() {
    setPreviewStageManagerGroups(true);
    setLaunchAtLogin(false);
    setHoverDelay(0.4);
    setShowMinimizedWindows(true);
    setThumbnailWidth(200);
    setThumbnailHeight(130);
    setAnimationEnabled(true);
    setShowFullSizePreview(false);
    setFullSizeDelay(0.5);
    setPreviewVerticalGap(12);
    setPanelTheme(PanelTheme::system);
    setControlButtonStyle(WindowControlButtonStyle::classic);
}

// These strings are what the defaults hold; a stored string that matches none of them reads as the
// default theme. The return after the switch covers values outside the enumerators.
std::string_view AppSettings::rawValue(PanelTheme theme) {
    switch (theme) {
        case PanelTheme::system:
            return "system";
        case PanelTheme::light:
            return "light";
        case PanelTheme::dark:
            return "dark";
        case PanelTheme::classic:
            return "classic";
    }
    return "system";
}

std::string_view AppSettings::rawValue(WindowControlButtonStyle style) {
    switch (style) {
        case WindowControlButtonStyle::classic:
            return "classic";
        case WindowControlButtonStyle::trafficLight:
            return "trafficLight";
        case WindowControlButtonStyle::hidden:
            return "hidden";
    }
    return "classic";
}

std::optional<AppSettings::PanelTheme> AppSettings::panelThemeFromRaw(std::string_view raw) {
    // Linear search with exact, case-sensitive comparison; for example "Dark" matches no theme and
    // gives nullopt.
    for (PanelTheme theme : allPanelThemes) {
        if (rawValue(theme) == raw) return theme;
    }
    return std::nullopt;
}

std::optional<AppSettings::WindowControlButtonStyle> AppSettings::controlButtonStyleFromRaw(
    std::string_view raw) {
    for (WindowControlButtonStyle style : allControlButtonStyles) {
        if (rawValue(style) == raw) return style;
    }
    return std::nullopt;
}

}  // namespace vistrel
