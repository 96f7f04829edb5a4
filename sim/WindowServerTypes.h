// The simulated window server's own values: Spaces, and the colour an application draws its
// windows in. The window-server area holds the Spaces (windowserver/WindowServer.h); each
// process's record (Records.h) holds its colour.
#pragma once

#include <cstdint>
#include <optional>

namespace sim {

// A Space: a desktop, or the Space a system component made for itself.
using SpaceID = std::int64_t;
// The Space every World starts with, on screen; new windows open on it unless told otherwise.
inline constexpr SpaceID kDesktopSpace = 1;

// An sRGB colour, each part from 0 to 1.
struct Colour {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// What to add. An absent id is the next free Space id; an absent display the main display.
struct SpaceDescription {
    std::optional<SpaceID> id{};
    bool onScreen = false;
    std::optional<std::uint32_t> display{};
};

struct SpaceState {
    SpaceID id = 0;
    bool onScreen = false;
    std::int32_t absoluteLevel = 0;
    std::uint32_t display = 1;  // the display (DisplayState) whose Spaces list holds it
};

}  // namespace sim
