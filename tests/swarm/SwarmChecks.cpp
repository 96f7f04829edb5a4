#include "tests/swarm/SwarmChecks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/AppSettings.h"
#include "platform/ax/AXError.h"
#include "platform/appkit/NSScreen.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/Inspector.h"
#include "tests/swarm/Swarm.h"
#include "vexilo/discovery/ChangeReport.h"
#include "vexilo/discovery/WindowDiscovery.h"
#include "vexilo/tracking/ProcessWatcher.h"
#include "vexilo/tracking/Vexilo.h"

namespace swarm {

namespace cg = platform::cg;
using namespace std::chrono_literals;

namespace {

// What the checks compare of a record.
struct Seen {
    std::optional<std::string> title;
    cg::CGRect bounds;
    bool minimized = false;
    bool hidden = false;
    pid_t pid = 0;
};

bool same(const Seen& a, const Seen& b) {
    return vexilo::optionalTextsEqual(a.title, b.title) &&
           cg::CGRectEqualToRect(a.bounds, b.bounds) && a.minimized == b.minimized &&
           a.hidden == b.hidden;
}

Seen seen(const vexilo::CapturedWindow& w) {
    return {w.title(), w.bounds(), w.isMinimized(), w.isOwnerHidden(), w.ownerPID()};
}

std::string describe(CGWindowID id, const Seen& s) {
    std::ostringstream out;
    out << id << " of " << s.pid << " \"" << s.title.value_or("<none>") << "\" "
        << s.bounds.origin.x << "," << s.bounds.origin.y << " " << s.bounds.size.width << "x"
        << s.bounds.size.height << (s.minimized ? " minimised" : "") << (s.hidden ? " hidden" : "");
    return out.str();
}

bool near(const std::vector<Instant>& changes, Instant at) {
    return std::ranges::any_of(changes, [at](Instant t) { return t > at - 1s && t < at + 1s; });
}

// A window closed while its application was hidden or it was minimised (or while the store may
// still have believed so) may stay in the store: the destroy check stops for a hidden
// application and keeps minimised records without asking. A wake discards the destroy checks
// still waiting.
bool excused(const History& history, CGWindowID id) {
    for (const auto& c : history.closures) {
        if (c.id != id) continue;
        if (c.hiddenOrMinimised) return true;
        if (auto h = history.hideChanges.find(c.pid);
            h != history.hideChanges.end() && near(h->second, c.at)) {
            return true;
        }
        if (auto m = history.minimiseChanges.find(id);
            m != history.minimiseChanges.end() && near(m->second, c.at)) {
            return true;
        }
        for (const auto& [before, after] : history.sleeps) {
            if (c.at > before - 2s && c.at < after + 20s) return true;
        }
    }
    return false;
}

// A window whose Spaces all hide: whether a fresh look reaches it depends on its application's
// hidden state and its own minimised state, and the store keeps what it knew of it (the panel
// shows such windows, marked as on another Space). Left out of the comparison both ways.
bool onHiddenSpace(const sim::World& world, CGWindowID id) {
    const auto window = world.window(id);
    if (!window || window->spaces.empty()) return false;
    const auto spaces = world.windowServer().spaces();
    return std::ranges::none_of(window->spaces, [&](sim::SpaceID space) {
        return std::ranges::any_of(
            spaces, [&](const sim::SpaceState& s) { return s.id == space && s.onScreen; });
    });
}

// What a fresh discovery of every regular application finds now; nothing when the comparison
// cannot hold (the library not tracking, the grant missing now or at any time the library ran,
// an application not answering).
std::optional<std::map<CGWindowID, Seen>> discoverFresh(Swarm& swarm) {
    if (!swarm.delegate() || !swarm.delegate()->didBootstrapApp()) return std::nullopt;
    if (!vexilo::Vexilo::shared()->tracker()->isTracking()) return std::nullopt;
    if (!swarm.world().permissions().accessibilityEnabled() || swarm.anyHung() ||
        swarm.ranWithoutAccessibility)
        return std::nullopt;
    // After a wake the library waits for the accessibility interface to answer again (backing
    // off up to its probe budget) and ignores window events for its cool-down: quiet moments
    // come in between, before it has caught up on purpose.
    const auto& sleeps = swarm.history().sleeps;
    if (!sleeps.empty() && swarm.runtime().now() < sleeps.back().second + kWakeRecovery)
        return std::nullopt;
    std::map<CGWindowID, Seen> fresh;
    const auto repository = std::make_shared<vexilo::WindowRepository>();
    const vexilo::WindowDiscovery discovery{repository, {}, {}};
    for (const auto& app : vexilo::ProcessWatcher::regularApplications()) {
        for (const auto& w : swarm.runtime().runBlocking(discovery.discover(app))) {
            // Whether a fresh look reaches a window of a Space that is not showing depends on
            // its application's hidden state, not on what the tracker did: left out.
            if (!onHiddenSpace(swarm.world(), w.id())) fresh[w.id()] = seen(w);
        }
    }
    return fresh;
}

// The panel's cards, in reading order (rows top to bottom, each left to right).
std::vector<CGWindowID> cardsOf(platform::ui::ViewHost& host) {
    std::vector<std::pair<cg::CGRect, CGWindowID>> found;
    const platform::ui::Inspector inspector(host);
    std::vector<platform::ui::InspectedView> open;
    if (auto root = inspector.root()) open.push_back(*root);
    while (!open.empty()) {
        const auto view = open.back();
        open.pop_back();
        if (view.isLeaving()) continue;
        const auto tag = view.tag();
        if (tag && tag->starts_with("card.") && tag->size() > 5 &&
            std::all_of(tag->begin() + 5, tag->end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            found.emplace_back(view.frame(), static_cast<CGWindowID>(std::stoul(tag->substr(5))));
            continue;
        }
        for (const auto& child : view.children()) open.push_back(child);
    }
    // Cards of one row share their vertical centre (each is centred in its cell).
    const auto row = [](const cg::CGRect& r) { return std::lround(cg::CGRectGetMidY(r)); };
    std::ranges::sort(found, [&](const auto& a, const auto& b) {
        if (row(a.first) != row(b.first)) return row(a.first) < row(b.first);
        return a.first.origin.x < b.first.origin.x;
    });
    std::vector<CGWindowID> out;
    for (const auto& [frame, id] : found) out.push_back(id);
    return out;
}

std::string list(const std::vector<CGWindowID>& ids) {
    std::string text = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? " " : "") + std::to_string(ids[i]);
    return text + "]";
}

// Whether the window lists show this record: minimised ones only when the setting says so;
// others when at least 100 by 60 points and listed by the window server.
bool listed(const Seen& s, CGWindowID id, const std::set<CGWindowID>& serverWindows) {
    if (s.minimized) return vistrel::AppSettings::shared().showMinimizedWindows();
    return s.bounds.size.width >= 100 && s.bounds.size.height >= 60 && serverWindows.contains(id);
}

// The applications whose accessibility calls since `mark` did not complete, as "402 405";
// empty when every call was answered.
std::string unanswered(const sim::Journal& journal, std::size_t mark) {
    std::set<pid_t> pids;
    for (std::size_t i = mark; i < journal.size(); ++i) {
        const auto& call = journal[i];
        if (call.area == "ax" && call.result == platform::ax::kAXErrorCannotComplete)
            pids.insert(call.pid);
    }
    std::string text;
    for (pid_t pid : pids) text += (text.empty() ? "" : " ") + std::to_string(pid);
    return text;
}

}  // namespace

void checkStore(Swarm& swarm, std::vector<std::string>& faults) {
    // The fresh look runs only while every application answers. Had it met one that does not,
    // each of its calls would have cost the messaging time-out, the jobs that fell due meanwhile
    // would have run inside the check, and the store and the panel would be compared with a
    // machine that moved on: the swarm's own book of hangs is wrong, and nothing is compared.
    const std::size_t mark = swarm.world().journal().size();
    const auto fresh = discoverFresh(swarm);
    if (const auto silent = unanswered(swarm.world().journal(), mark); !silent.empty()) {
        faults.push_back("the fresh discovery waited on " + silent +
                         ", which did not answer, though the swarm took every application for "
                         "answering");
        swarm.fresh.reset();
        return;
    }
    swarm.fresh =
        fresh ? std::optional<std::set<CGWindowID>>(std::set<CGWindowID>{}) : std::nullopt;
    if (!fresh) return;
    ++swarm.coverage().storeComparisons;
    std::map<CGWindowID, Seen> stored;
    for (const auto& w : vexilo::Vexilo::shared()->tracker()->repository()->allWindows())
        stored[w.id()] = seen(w);
    // The destroy check drops every window of an application that does not answer, and nothing
    // brings them back before that application is scanned again: such applications are left out.
    // An application that launched or quit without announcing it is noticed only when a later
    // look of the main run loop counts a different number of running applications (one quitting
    // while another starts leaves the count as it was): left out.
    const auto unsure = [&](pid_t pid) {
        return swarm.everHung.contains(pid) || swarm.unannounced.contains(pid);
    };
    std::erase_if(stored, [&](const auto& entry) { return unsure(entry.second.pid); });
    for (const auto& [id, s] : *fresh) {
        swarm.fresh->insert(id);
        if (unsure(s.pid)) continue;
        auto found = stored.find(id);
        if (found == stored.end()) {
            faults.push_back("missing from the store: " + describe(id, s));
        } else if (!same(found->second, s)) {
            faults.push_back("store has " + describe(id, found->second) + ", machine " +
                             describe(id, s));
        }
    }
    for (const auto& [id, s] : stored) {
        if (fresh->contains(id) || excused(swarm.history(), id)) continue;
        if (onHiddenSpace(swarm.world(), id)) continue;
        faults.push_back("left in the store: " + describe(id, s));
    }
}

void checkPanel(Swarm& swarm, std::vector<std::string>& faults) {
    const auto number = swarm.visiblePanel();
    if (!number) return;
    const auto& controller = swarm.delegate()->coordinator()->panel();
    if (!controller->currentApp() || controller->isFadingOut()) return;
    const pid_t pid = controller->currentApp()->processIdentifier();
    const auto& hosting = controller->panel()->contentView();
    if (!hosting) {
        faults.push_back("the panel shows " + std::to_string(pid) + " without a view");
        return;
    }
    std::vector<CGWindowID> cards = cardsOf(hosting->host());
    // Kept on purpose: the store's deliberate retention shows as a card.
    std::erase_if(cards, [&](CGWindowID id) {
        return !swarm.world().window(id) && excused(swarm.history(), id);
    });
    const std::set<CGWindowID> tile =
        controller->currentStageWindowIDs().value_or(std::set<CGWindowID>{});
    // The panel follows the library's events: an application that quit without announcing it
    // keeps its cards until the library notices (see checkStore).
    if (swarm.unannounced.contains(pid)) return;
    // Without a fresh look (an application not answering, the grant gone, a wake) the library
    // and so the panel may lag on purpose.
    if (!swarm.fresh) return;
    if (swarm.everHung.contains(pid)) {
        for (CGWindowID id : cards) {
            if (!swarm.world().window(id)) {
                faults.push_back("the panel has a card of window " + std::to_string(id) +
                                 ", which is gone");
            }
        }
        return;
    }
    ++swarm.coverage().panelComparisons;
    // The expected cards: the tile's windows that a fresh look finds and the lists show.
    std::map<CGWindowID, Seen> records;
    for (const auto& w : vexilo::Vexilo::shared()->tracker()->repository()->allWindows())
        records[w.id()] = seen(w);
    std::set<CGWindowID> server;
    for (CGWindowID id : swarm.world().windowServer().windowOrder()) server.insert(id);
    std::vector<CGWindowID> expected;
    const auto& order = swarm.shownTileOrder;
    const bool ordered = order && order->first == pid;
    std::vector<CGWindowID> candidates = ordered ? order->second : std::vector<CGWindowID>{};
    for (CGWindowID id : tile) {
        if (std::ranges::find(candidates, id) == candidates.end()) candidates.push_back(id);
    }
    for (CGWindowID id : candidates) {
        if (!tile.contains(id)) continue;
        if (!swarm.fresh->contains(id) && !onHiddenSpace(swarm.world(), id)) continue;
        const auto record = records.find(id);
        if (record == records.end() || record->second.pid != pid) continue;
        if (listed(record->second, id, server)) expected.push_back(id);
    }
    // The panel reads the setting for minimised windows only when it is shown and when it
    // re-reads the group's windows after a window event: a change of the setting while it
    // stays shown takes a minimised window's card away, or brings it in, only then.
    if (swarm.minimisedSettingChange &&
        (!swarm.panelShownAt || *swarm.minimisedSettingChange >= *swarm.panelShownAt)) {
        const auto minimised = [&](CGWindowID id) {
            const auto record = records.find(id);
            return record != records.end() && record->second.minimized;
        };
        std::erase_if(cards, minimised);
        std::erase_if(expected, minimised);
    }
    if (!ordered) {
        std::ranges::sort(expected);
        std::ranges::sort(cards);
    }
    if (cards != expected) {
        faults.push_back("the panel of " + std::to_string(pid) + " shows cards " + list(cards) +
                         ", the group's windows are " + list(expected) +
                         (ordered ? " (tile order)" : " (order unknown)") + "; panel order " +
                         list(controller->stableWindowOrder()));
    }
}

void checkDefaults(Swarm& swarm, std::vector<std::string>& faults) {
    const auto file = swarm.config().defaultsFile();
    std::ifstream in(file, std::ios::binary);
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        const auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            faults.push_back("the defaults file does not parse as an object");
            return;
        }
    }
    platform::foundation::NSUserDefaults reread(file);
    const vistrel::AppSettings again(reread);
    const auto& model = vistrel::AppSettings::shared();
    const auto differs = [&](const char* name, auto a, auto b) {
        if (a != b)
            faults.push_back(std::string("the defaults file reads ") + name +
                             " unlike the settings model");
    };
    differs("previewStageManagerGroups", again.previewStageManagerGroups(),
            model.previewStageManagerGroups());
    differs("launchAtLogin", again.launchAtLogin(), model.launchAtLogin());
    differs("hoverDelay", again.hoverDelay(), model.hoverDelay());
    differs("showMinimizedWindows", again.showMinimizedWindows(), model.showMinimizedWindows());
    differs("thumbnailWidth", again.thumbnailWidth(), model.thumbnailWidth());
    differs("thumbnailHeight", again.thumbnailHeight(), model.thumbnailHeight());
    differs("animationEnabled", again.animationEnabled(), model.animationEnabled());
    differs("showFullSizePreview", again.showFullSizePreview(), model.showFullSizePreview());
    differs("fullSizeDelay", again.fullSizeDelay(), model.fullSizeDelay());
    differs("previewVerticalGap", again.previewVerticalGap(), model.previewVerticalGap());
    differs("panelTheme", again.panelTheme(), model.panelTheme());
    differs("controlButtonStyle", again.controlButtonStyle(), model.controlButtonStyle());
}

void checkLargePreview(Swarm& swarm, std::vector<std::string>& faults) {
    if (!swarm.delegate() || !swarm.delegate()->coordinator()) return;
    const auto& controller = swarm.delegate()->coordinator()->panel();
    // The preview takes the record of the card the pointer entered: the hover is no older than
    // the quiet moment before the first that found the pointer on that card.
    const auto& hovered = controller->hoveredCardWindow();
    const CGWindowID hoveredID = hovered ? hovered->id() : 0;
    const Instant before = swarm.lastQuietMoment.value_or(Instant{});
    if (!swarm.largePreviewSince || swarm.largePreviewSince->first != hoveredID)
        swarm.largePreviewSince = std::pair(hoveredID, before);
    const auto& large = controller->largePanel();
    const auto& shown = controller->largePreviewWindow();
    if (!large || !large->isVisible() || large->alphaValue() <= 0 || !shown) return;
    const CGWindowID id = shown->id();
    const Instant taken = swarm.largePreviewSince->first == id ? swarm.largePreviewSince->second
                                                               : Instant{};
    const auto screens = platform::appkit::NSScreen::screens();
    if (!screens || screens->empty()) return;
    ++swarm.coverage().largePreviewComparisons;
    const double h = screens->front().frame().size.height;
    const cg::CGRect f = shown->frame();
    const cg::CGRect expected{{f.origin.x, h - f.origin.y - f.size.height}, f.size};
    const auto frameText = [](const cg::CGRect& r) {
        std::ostringstream out;
        out << r.origin.x << "," << r.origin.y << " " << r.size.width << "x" << r.size.height;
        return out.str();
    };
    if (!cg::CGRectEqualToRect(large->frame(), expected)) {
        faults.push_back("the large preview of " + std::to_string(id) + " lies at " +
                         frameText(large->frame()) + ", over its record it lies at " +
                         frameText(expected));
    }
    // The preview follows the panel's cards: where the library lags on purpose (see checkPanel)
    // so may they.
    if (!swarm.fresh || swarm.unannounced.contains(shown->pid())) return;
    const auto window = swarm.world().window(id);
    if (!window) {
        if (!excused(swarm.history(), id))
            faults.push_back("the large preview shows window " + std::to_string(id) +
                             ", which is gone");
        return;
    }
    if (swarm.everHung.contains(shown->pid()) || cg::CGRectEqualToRect(window->frame, f)) return;
    const auto changes = swarm.history().frameChanges.find(id);
    if (changes != swarm.history().frameChanges.end() &&
        std::ranges::any_of(changes->second, [&](Instant t) { return t >= taken; }))
        return;
    faults.push_back("the large preview of " + std::to_string(id) + " lies over " +
                     frameText(f) + ", the window's frame is " + frameText(window->frame));
}

}  // namespace swarm
