/*
 * Reads the window server's Space and window lists over the main connection and reduces each
 * answer to plain ids; any shape mismatch gives an empty result. allSpaceIDs feeds
 * windowPositions, which asks for the windows across all those Spaces and maps each record's
 * window to its listed index. sortByWindowServerOrder then stable-sorts a copy of the records by
 * that table through windowOrderLess.
 */
#include "app/stage/SkyLightWindowService.h"

#include <algorithm>
#include <optional>

#include "app/stage/LooseValues.h"
#include "platform/cf/CF.h"
#include "platform/runtime/ProcessContext.h"

namespace vistrel {

namespace cf = platform::cf;
namespace cg = platform::cg;

namespace {

// Which windows CGSCopyWindowsWithOptionsAndTags lists, and the Space kinds asked of
// CGSCopySpacesForWindows.
constexpr std::uint32_t kWindowListOptions = 7;
constexpr cg::CGSSpaceMask kWindowSpacesMask = 7;

// Accepts only a number that converts to a Space id without loss; anything else gives nothing.
std::optional<WindowServerSpaceID> exactSpaceID(const cf::TypeRef& value) {
    return exactNumber<WindowServerSpaceID>(value);
}

// The "id64" of a Space dictionary, when it is one.
std::optional<WindowServerSpaceID> spaceIDOf(const cf::TypeRef& value) {
    auto space = stringKeyedDictionary(value);
    if (!space) return std::nullopt;
    return exactSpaceID(space->value(cg::kCGSSpaceIDKey));
}

// The display descriptions; an empty list when the answer has another shape.
cf::ArrayView<cf::Dictionary> displayDescriptions(cg::CGSConnectionID connection) {
    return stringKeyedDictionariesOrEmpty(cg::CGSCopyManagedDisplaySpaces(connection));
}

}  // namespace

const SkyLightWindowService& SkyLightWindowService::shared() {
    static constinit const platform::runtime::ContextSlot<SkyLightWindowService> slot{
        [] { return std::shared_ptr<SkyLightWindowService>(new SkyLightWindowService); }};
    return slot.get();
}

SkyLightWindowService::SkyLightWindowService() : connection(cg::CGSMainConnectionID()) {}

std::vector<WindowServerSpaceID> SkyLightWindowService::allSpaceIDs() const {
    std::vector<WindowServerSpaceID> out;
    for (const cf::Dictionary& display : displayDescriptions(connection)) {
        auto spaces = stringKeyedDictionaries(display.value(cg::kCGSSpacesKey));
        // A display whose Spaces entry is missing or of another shape is skipped; the other
        // displays still contribute.
        if (!spaces) continue;
        for (const cf::Dictionary& space : *spaces) {
            if (auto id = exactSpaceID(space.value(cg::kCGSSpaceIDKey))) out.push_back(*id);
        }
    }
    return out;
}

SkyLightWindowService::PositionTable SkyLightWindowService::windowPositions(
    const std::vector<vexilo::CapturedWindow>& records) const {
    std::vector<cf::TypeRef> spaceNumbers;
    for (WindowServerSpaceID id : allSpaceIDs()) spaceNumbers.push_back(cf::makeNumber(id));
    // Both masks are zero before the call and not read after it.
    std::uint64_t setTags = 0;
    std::uint64_t clearTags = 0;
    const cf::TypeRef answer =
        cg::CGSCopyWindowsWithOptionsAndTags(connection, 0, cf::makeArray(std::move(spaceNumbers)),
                                             kWindowListOptions, &setTags, &clearTags);
    PositionTable positions;
    auto numbers = cf::arrayViewOf<cf::Number>(answer);
    // An answer that is not a list of numbers gives an empty table, and the sort then keeps the
    // records' given order.
    if (!numbers) return positions;
    // Only the records' windows get a place (unlisted until found): the sort asks for no other,
    // and the list holds every window of the desktop.
    for (const auto& record : records) positions.emplace(record.id(), kUnlistedPosition);
    // The index counts every listed window, not just the records' windows, so positions are the
    // window server's own. For example, if 40, 7 and 12 are listed and the records hold 7 and 12,
    // the table is 7 at 1 and 12 at 2.
    std::int64_t index = 0;
    for (const cf::Number& n : *numbers) {
        auto window = n.exactly<cg::CGWindowID>();
        if (!window) return {};  // not a list of window numbers: no order at all
        // A number listed twice keeps its later position.
        if (auto it = positions.find(*window); it != positions.end()) it->second = index;
        ++index;
    }
    return positions;
}

bool SkyLightWindowService::windowOrderLess(const PositionTable& positions,
                                            const vexilo::CapturedWindow& a,
                                            const vexilo::CapturedWindow& b) {
    auto positionOf = [&](const vexilo::CapturedWindow& w) {
        auto it = positions.find(w.id());
        return it == positions.end() ? kUnlistedPosition : it->second;
    };
    return positionOf(a) < positionOf(b);
}

std::vector<vexilo::CapturedWindow> SkyLightWindowService::sortByWindowServerOrder(
    const std::vector<vexilo::CapturedWindow>& records) const {
    std::vector<vexilo::CapturedWindow> sorted = records;
    const PositionTable positions = windowPositions(records);
    // An empty table comes from an unusable answer or from no records; the copy is then returned
    // unsorted.
    if (positions.empty()) return sorted;
    std::ranges::stable_sort(
        sorted, [&](const auto& a, const auto& b) { return windowOrderLess(positions, a, b); });
    return sorted;
}

std::set<WindowServerSpaceID> SkyLightWindowService::currentSpaceIDs() const {
    std::set<WindowServerSpaceID> out;
    for (const cf::Dictionary& display : displayDescriptions(connection)) {
        // A display without a current Space that is a dictionary with an exact id adds nothing.
        // Equal ids from two displays collapse into one entry.
        if (auto id = spaceIDOf(display.value(cg::kCGSCurrentSpaceKey))) out.insert(*id);
    }
    return out;
}

std::vector<WindowServerSpaceID> SkyLightWindowService::windowSpaceIDs(
    cg::CGWindowID window) const {
    const cf::ArrayRef query = cf::makeArray({cf::makeNumber(window)});
    auto numbers =
        cf::arrayOf<cf::Number>(cg::CGSCopySpacesForWindows(connection, kWindowSpacesMask, query));
    if (!numbers) return {};
    std::vector<WindowServerSpaceID> out;
    for (const auto& n : *numbers) {
        auto id = n->exactly<WindowServerSpaceID>();
        // A single entry that is not an exact Space id discards the whole answer. allSpaceIDs, by
        // contrast, drops only the bad id.
        if (!id) return {};
        out.push_back(*id);
    }
    return out;
}

}  // namespace vistrel
