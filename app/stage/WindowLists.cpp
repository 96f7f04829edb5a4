#include "app/stage/WindowLists.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "app/shell/AppSettings.h"
#include "app/stage/LooseValues.h"
#include "app/stage/SkyLightWindowService.h"
#include "platform/ax/AXConstants.h"
#include "platform/cf/CF.h"
#include "platform/cg/CGWindowList.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/runtime/Spawn.h"

namespace vistrel {

namespace appkit = platform::appkit;
namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;
namespace rt = platform::runtime;
using vexilo::CapturedWindow;

namespace {

constexpr double kMinimumWidth = 100;
constexpr double kMinimumHeight = 60;

// Every window but desktop elements, on screen or not, as the window server answers; readers
// walk it with visitStringKeyedDictionaries, so that an answer that cannot be read counts as an
// empty list.
cf::TypeRef windowList() {
    return cg::CGWindowListCopyWindowInfo(cg::kCGWindowListExcludeDesktopElements,
                                          cg::kCGNullWindowID);
}

// The entry's window number, when it converts to a window number without loss.
std::optional<cg::CGWindowID> listedNumber(const cf::Dictionary& entry) {
    static const cf::StringKey number(cg::kCGWindowNumber);
    return exactNumber<cg::CGWindowID>(entry, number);
}

// Which of `ids` the list holds: the listed ids of listedWindowIDs, asked only for the few ids a
// caller has, so that the list's length costs one number read per entry and nothing more.
std::unordered_set<cg::CGWindowID> listedAmong(const cf::TypeRef& list,
                                               std::unordered_set<cg::CGWindowID> ids) {
    std::unordered_set<cg::CGWindowID> listed;
    if (ids.empty()) return listed;
    const bool readable = visitStringKeyedDictionaries(list, [&](const cf::Dictionary& entry) {
        auto number = listedNumber(entry);
        if (number && ids.contains(*number)) listed.insert(*number);
    });
    if (!readable) listed.clear();
    return listed;
}

// Read straight from the user defaults, by the settings model's rule of what is a Boolean, so
// that the panel lists minimised windows exactly when the settings window shows the setting on.
bool showMinimizedFromDefaults() {
    return AppSettings::storedBool(platform::foundation::NSUserDefaults::standardUserDefaults(),
                                   kShowMinimizedWindowsKey)
        .value_or(true);
}

// Standard windows and dialogs stay; so does a window whose subrole cannot be read.
bool hasShownSubrole(const CapturedWindow& record) {
    cf::TypeRef value;
    if (ax::AXUIElementCopyAttributeValue(record.axElement(), ax::kAXSubroleAttribute, &value) !=
        ax::kAXErrorSuccess) {
        return true;
    }
    auto subrole = cf::cast<cf::String>(value);
    if (!subrole) return true;
    return subrole->value() == ax::kAXStandardWindowSubrole ||
           subrole->value() == ax::kAXDialogSubrole;
}

bool isLargeEnough(const CapturedWindow& record) {
    const cg::CGSize size = record.bounds().size;
    return size.height >= kMinimumHeight && size.width >= kMinimumWidth;
}

std::vector<CapturedWindow> shownRecords(std::vector<CapturedWindow> records, bool showMinimized,
                                         const cf::TypeRef& list) {
    std::unordered_set<cg::CGWindowID> wanted;
    for (const auto& record : records) {
        if (!record.isMinimized()) wanted.insert(record.id());
    }
    const std::unordered_set<cg::CGWindowID> listed = listedAmong(list, std::move(wanted));
    std::vector<CapturedWindow> kept;
    for (auto& record : records) {
        const bool minimized = record.isMinimized();
        if (minimized && !showMinimized) continue;
        if (!minimized && !isLargeEnough(record)) continue;
        if (!hasShownSubrole(record)) continue;
        if (!minimized && !listed.contains(record.id())) continue;
        kept.push_back(std::move(record));
    }
    return kept;
}

std::string titleOf(const CapturedWindow& record,
                    const appkit::NSRunningApplicationRef& application) {
    if (record.title()) return *record.title();
    if (application->localizedName()) return *application->localizedName();
    return "Unknown";
}

bool isOnAnotherSpace(const std::vector<WindowServerSpaceID>& spaces,
                      const std::set<WindowServerSpaceID>& current) {
    if (spaces.empty()) return false;
    return std::ranges::none_of(spaces,
                                [&](WindowServerSpaceID id) { return current.contains(id); });
}

std::vector<WindowInfo> windowInfos(const std::vector<CapturedWindow>& ordered,
                                    const appkit::NSRunningApplicationRef& application) {
    const SkyLightWindowService& service = SkyLightWindowService::shared();
    const std::set<WindowServerSpaceID> current = service.currentSpaceIDs();
    auto front = std::ranges::find_if(ordered, [](const auto& r) { return !r.isMinimized(); });
    std::vector<WindowInfo> out;
    out.reserve(ordered.size());
    for (const CapturedWindow& record : ordered) {
        std::vector<WindowServerSpaceID> spaces = service.windowSpaceIDs(record.id());
        const bool onAnotherSpace = isOnAnotherSpace(spaces, current);
        out.emplace_back(WindowInfo::Fields{
            .id = record.id(),
            .title = titleOf(record, application),
            .frame = record.bounds(),
            .isMinimized = record.isMinimized(),
            .isOnAnotherSpace = onAnotherSpace,
            .spaces = std::move(spaces),
            .isActive = front != ordered.end() && record.id() == front->id(),
            .pid = record.ownerPID(),
            .capturedWindow = record,
        });
    }
    return out;
}

// The owner of each of `ids` that the window server lists with an owner.
std::set<pid_t> ownersOf(const std::vector<cg::CGWindowID>& ids) {
    static const cf::StringKey ownerKey(cg::kCGWindowOwnerPID);
    std::set<pid_t> owners;
    const bool readable =
        visitStringKeyedDictionaries(windowList(), [&](const cf::Dictionary& entry) {
            auto number = listedNumber(entry);
            if (!number || std::ranges::find(ids, *number) == ids.end()) return;
            if (auto owner = exactNumber<std::int32_t>(entry, ownerKey)) {
                owners.insert(static_cast<pid_t>(*owner));
            }
        });
    if (!readable) owners.clear();
    return owners;
}

std::vector<cg::CGWindowID> withoutRepeats(const std::vector<cg::CGWindowID>& ids) {
    std::vector<cg::CGWindowID> out;
    std::unordered_set<cg::CGWindowID> seen;
    for (cg::CGWindowID id : ids) {
        if (seen.insert(id).second) out.push_back(id);
    }
    return out;
}

rt::Task<void> refreshPreviews(std::shared_ptr<WindowLibrary> library,
                               appkit::NSRunningApplicationRef application) {
    co_await library->refreshPreviews(std::move(application));
}

}  // namespace

std::set<cg::CGWindowID> listedWindowIDs() {
    std::set<cg::CGWindowID> out;
    const bool readable =
        visitStringKeyedDictionaries(windowList(), [&](const cf::Dictionary& entry) {
            if (auto number = listedNumber(entry)) out.insert(*number);
        });
    if (!readable) out.clear();
    return out;
}

rt::Task<std::vector<WindowInfo>> windowsForApp(std::shared_ptr<WindowLibrary> library,
                                                appkit::NSRunningApplicationRef application,
                                                std::optional<bool> showMinimized) {
    const bool shown = showMinimized ? *showMinimized : showMinimizedFromDefaults();
    // Not awaited: the previews it captures reach later answers through the store.
    rt::spawn(rt::mainQueue(), refreshPreviews(library, application));
    // The list is read here, before the store; only the records' ids are looked up in it.
    const cf::TypeRef list = windowList();
    std::vector<CapturedWindow> records = co_await library->windows(application);
    const std::vector<CapturedWindow> kept = shownRecords(std::move(records), shown, list);
    const auto ordered = SkyLightWindowService::shared().sortByWindowServerOrder(kept);
    co_return windowInfos(ordered, application);
}

rt::Task<std::optional<GroupWindows>> windowsForGroup(std::shared_ptr<WindowLibrary> library,
                                                      std::vector<cg::CGWindowID> windowIDs) {
    const std::vector<cg::CGWindowID> ids = withoutRepeats(windowIDs);
    if (ids.empty()) co_return std::nullopt;
    const std::set<pid_t> owners = ownersOf(ids);
    if (owners.size() != 1) co_return std::nullopt;
    auto application =
        appkit::NSRunningApplication::runningApplicationWithProcessIdentifier(*owners.begin());
    if (!application) co_return std::nullopt;
    std::vector<WindowInfo> infos = co_await windowsForApp(library, application);
    // A repeated id keeps its first record, the one further to the front.
    std::unordered_map<cg::CGWindowID, std::size_t> byID;
    for (std::size_t i = 0; i < infos.size(); ++i) byID.try_emplace(infos[i].id(), i);
    std::vector<WindowInfo> taken;
    for (cg::CGWindowID id : ids) {
        if (auto it = byID.find(id); it != byID.end()) taken.push_back(infos[it->second]);
    }
    if (taken.empty()) co_return std::nullopt;
    GroupWindows group{std::move(application), std::move(taken)};
    co_return group;
}

}  // namespace vistrel
