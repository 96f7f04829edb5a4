// The two enumerated settings of the application, apart from the settings model so that views
// can name them without the user defaults behind it. Stored as their raw strings.
#pragma once

namespace vistrel {

// The preview panel's colour theme ("system", "light", "dark", "classic").
enum class PanelTheme { system, light, dark, classic };

// How a card shows its window controls ("classic", "trafficLight", "hidden").
enum class WindowControlButtonStyle { classic, trafficLight, hidden };

}  // namespace vistrel
