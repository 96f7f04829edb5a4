// The library's value record of one window of a regular application: identity, owner,
// geometry, state, Space and display, times, the last preview and the accessibility elements
// through which the window is operated. A copy shares only the reference-counted platform
// objects (elements, image) with its source.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/appkit/NSRunningApplication.h"
#include "platform/ax/AXUIElement.h"
#include "platform/cf/Image.h"
#include "platform/cg/CGGeometry.h"
#include "platform/runtime/Clock.h"

namespace vexilo {

using SpaceID = std::int64_t;
using DisplayID = std::uint32_t;

class CapturedWindow {
public:
    // The values a record is built from, in the record's field order; the preview starts absent.
    struct Fields {
        platform::cg::CGWindowID id = 0;
        std::optional<std::string> title;
        std::optional<std::string> ownerBundleID;
        pid_t ownerPID = 0;
        platform::cg::CGRect bounds{};
        bool isMinimized = false;
        bool isFullscreen = false;
        bool isOwnerHidden = false;
        bool isVisible = false;
        std::optional<DisplayID> owningDisplayID;
        std::optional<SpaceID> desktopSpace;
        platform::runtime::Date lastInteractionTime{};
        platform::runtime::Date creationTime{};
        platform::ax::AXUIElementRef axElement;
        platform::ax::AXUIElementRef appAxElement;
        platform::ax::AXUIElementRef closeButton;  // null when the window has none
        std::optional<std::string> subrole;
    };

    // Out of line: inlined into a caller that fills only some fields, g++ 12's optimiser takes
    // the move of an absent optional text for a read of an uninitialised one.
    explicit CapturedWindow(Fields fields);

    // Fixed fields: a change means a new record.
    platform::cg::CGWindowID id() const { return f_.id; }
    const std::optional<std::string>& title() const { return f_.title; }
    const std::optional<std::string>& ownerBundleID() const { return f_.ownerBundleID; }
    pid_t ownerPID() const { return f_.ownerPID; }
    const platform::cg::CGRect& bounds() const { return f_.bounds; }
    bool isVisible() const { return f_.isVisible; }
    std::optional<DisplayID> owningDisplayID() const { return f_.owningDisplayID; }
    std::optional<SpaceID> desktopSpace() const { return f_.desktopSpace; }
    platform::runtime::Date lastInteractionTime() const { return f_.lastInteractionTime; }
    platform::runtime::Date creationTime() const { return f_.creationTime; }
    const platform::ax::AXUIElementRef& axElement() const { return f_.axElement; }
    const platform::ax::AXUIElementRef& appAxElement() const { return f_.appAxElement; }
    const platform::ax::AXUIElementRef& closeButton() const { return f_.closeButton; }
    const std::optional<std::string>& subrole() const { return f_.subrole; }

    // Mutable fields, which may be assigned on a copy.
    bool isMinimized() const { return f_.isMinimized; }
    bool isFullscreen() const { return f_.isFullscreen; }
    bool isOwnerHidden() const { return f_.isOwnerHidden; }
    const platform::cf::ImageRef& cachedPreview() const { return cachedPreview_; }
    std::optional<platform::runtime::Date> previewTimestamp() const { return previewTimestamp_; }
    void setIsMinimized(bool value) { f_.isMinimized = value; }
    void setIsFullscreen(bool value) { f_.isFullscreen = value; }
    void setIsOwnerHidden(bool value) { f_.isOwnerHidden = value; }
    void setCachedPreview(platform::cf::ImageRef image) { cachedPreview_ = std::move(image); }
    void setPreviewTimestamp(std::optional<platform::runtime::Date> date) { previewTimestamp_ = date; }

    // All values but the preview, for building a changed copy.
    const Fields& fields() const { return f_; }

    // The running application of the owner; null when that process no longer runs.
    platform::appkit::NSRunningApplicationRef runningApplication() const;

    // Equal when id, owner and window element are equal (the element by the platform's
    // equality), compared in that order; no other field takes part.
    friend bool operator==(const CapturedWindow& a, const CapturedWindow& b);

private:
    Fields f_;
    platform::cf::ImageRef cachedPreview_;
    std::optional<platform::runtime::Date> previewTimestamp_;
};

}  // namespace vexilo

// Records hash by their window id alone, so a record and its changed copy land in one bucket.
template <>
struct std::hash<vexilo::CapturedWindow> {
    std::size_t operator()(const vexilo::CapturedWindow& window) const noexcept {
        return std::hash<platform::cg::CGWindowID>{}(window.id());
    }
};
