/*
 * Turns one window-list info dictionary into a CGWindowDescriptor. The window number is the only
 * required key: without it there is no descriptor, while every other key that is missing or of the
 * wrong type leaves its field as Fields sets it by default. Bounds come from a nested dictionary
 * through boundsOf and boundsPart, which fall back to zero.
 */
#include "vexilo/discovery/CGWindowDescriptor.h"

#include "platform/cf/Boolean.h"
#include "platform/cf/Number.h"
#include "platform/cf/String.h"
#include "platform/cg/CGWindowList.h"
#include "vexilo/discovery/WindowServerNumbers.h"

namespace vexilo {

namespace cf = platform::cf;
namespace cg = platform::cg;

namespace {

// A missing or non-numeric part counts as 0.0, so a bounds entry with X 10 and no Y gives origin
// (10, 0).
double boundsPart(const cf::Dictionary& bounds, std::string_view key) {
    auto n = numberValue(bounds.value(key));
    return n ? n->doubleValue() : 0.0;
}

cg::CGRect boundsOf(const cf::Dictionary& entry) {
    auto bounds = cf::cast<cf::Dictionary>(entry.value(cg::kCGWindowBounds));
    // A missing or non-dictionary bounds entry gives the zero rectangle.
    if (!bounds) return cg::CGRectZero;
    return cg::CGRectMake(boundsPart(*bounds, cg::kCGWindowBoundsX),
                          boundsPart(*bounds, cg::kCGWindowBoundsY),
                          boundsPart(*bounds, cg::kCGWindowBoundsWidth),
                          boundsPart(*bounds, cg::kCGWindowBoundsHeight));
}

}  // namespace

std::optional<CGWindowDescriptor> windowDescriptorFromInfo(const cf::DictionaryRef& entry) {
    // A null reference yields no descriptor instead of being dereferenced.
    if (!entry) return std::nullopt;
    return windowDescriptorFromInfo(*entry);
}

std::optional<CGWindowDescriptor> windowDescriptorFromInfo(const cf::Dictionary& entry) {
    auto number = numberValue(entry.value(cg::kCGWindowNumber));
    if (!number) return std::nullopt;
    CGWindowDescriptor::Fields f;
    f.windowID = number->uint32Value();
    if (auto name = cf::cast<cf::String>(entry.value(cg::kCGWindowName))) f.title = name->value();
    f.bounds = boundsOf(entry);
    if (auto owner = numberValue(entry.value(cg::kCGWindowOwnerPID)))
        f.ownerPID = owner->int32Value();
    if (auto layer = numberValue(entry.value(cg::kCGWindowLayer))) f.layer = layer->int64Value();
    if (auto alpha = numberValue(entry.value(cg::kCGWindowAlpha))) f.alpha = alpha->doubleValue();
    if (auto onScreen = numberValue(entry.value(cg::kCGWindowIsOnscreen))) {
        f.isOnScreen = onScreen->boolValue();
    }
    return CGWindowDescriptor(std::move(f));
}

}  // namespace vexilo
