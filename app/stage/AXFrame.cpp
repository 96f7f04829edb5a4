/*
 * Reads two attributes, checks that both results are accessibility values, then unpacks each into
 * a zeroed buffer and joins the two into one rectangle.
 */
#include "app/stage/AXFrame.h"

#include "platform/ax/AXConstants.h"
#include "platform/ax/AXValue.h"
#include "platform/cf/Object.h"

namespace vistrel {

namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;

std::optional<cg::CGRect> axFrame(const ax::AXUIElementRef& element) {
    cf::TypeRef position;
    if (ax::AXUIElementCopyAttributeValue(element, ax::kAXPositionAttribute, &position) !=
        ax::kAXErrorSuccess) {
        return std::nullopt;
    }
    cf::TypeRef size;
    if (ax::AXUIElementCopyAttributeValue(element, ax::kAXSizeAttribute, &size) !=
        ax::kAXErrorSuccess) {
        return std::nullopt;
    }
    // Checked before any cast, so a missing value, or one of another type such as a string, gives
    // nothing instead of being unpacked.
    if (!position || !size || cf::CFGetTypeID(position) != ax::AXValueGetTypeID() ||
        cf::CFGetTypeID(size) != ax::AXValueGetTypeID()) {
        return std::nullopt;
    }
    cg::CGPoint origin{};
    cg::CGSize extent{};
    // The answers are ignored on purpose: a value of another kind leaves the buffer at zero.
    (void)ax::AXValueGetValue(cf::cast<ax::AXValue>(position), ax::kAXValueCGPointType, &origin);
    (void)ax::AXValueGetValue(cf::cast<ax::AXValue>(size), ax::kAXValueCGSizeType, &extent);
    // The point becomes the origin as it is read, with no flip into another coordinate system.
    return cg::CGRect{origin, extent};
}

}  // namespace vistrel
