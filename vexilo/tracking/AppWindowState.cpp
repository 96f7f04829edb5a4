/*
 * Serves one process's window and badge reads to observers, tying each read to a counter. Each
 * derived property registers access to windowVersion or badgeVersion and then queries the shared
 * store, so advancing a counter through the registrar is what announces a change to whoever read
 * the property.
 */
#include "vexilo/tracking/AppWindowState.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace vexilo {

namespace observation = platform::observation;

AppWindowState::AppWindowState(pid_t pid, std::shared_ptr<WindowRepository> repository,
                               std::shared_ptr<DockBadgeStore> badgeStore)
    : pid_(pid), repository_(std::move(repository)), badgeStore_(std::move(badgeStore)) {}

// Registering before loading ties this read to the next mutation of the property.
std::uint64_t AppWindowState::windowVersion() const {
    registrar_.access(windowVersionProperty);
    return windowVersion_.load();
}

void AppWindowState::setWindowVersion(std::uint64_t value) {
    write(windowVersion_, windowVersionProperty, value);
}

std::uint64_t AppWindowState::badgeVersion() const {
    registrar_.access(badgeVersionProperty);
    return badgeVersion_.load();
}

void AppWindowState::setBadgeVersion(std::uint64_t value) {
    write(badgeVersion_, badgeVersionProperty, value);
}

void AppWindowState::write(std::atomic<std::uint64_t>& counter, Property property,
                           std::uint64_t value) {
    // An equal value returns before withMutation, so observers are not told of a change.
    if (counter.load() == value) return;
    registrar_.withMutation(property, [&] { counter.store(value); });
}

void AppWindowState::bumpWindowVersion() {
    const auto bump = [this] {
        registrar_.withMutation(windowVersionProperty, [this] { windowVersion_.fetch_add(1); });
    };
    // animation_ starts as a default Animation, so bumps are animated unless setAnimation(nullopt)
    // was called.
    if (animation_) {
        observation::withAnimation(animation_, bump);
    } else {
        bump();
    }
}

void AppWindowState::bumpBadgeVersion() {
    registrar_.withMutation(badgeVersionProperty, [this] { badgeVersion_.fetch_add(1); });
}

std::vector<CapturedWindow> AppWindowState::windows() const {
    registrar_.access(windowVersionProperty);
    return repository_->windowsForPID(pid_, WindowRepository::Order::newestFirst);
}

AppWindowState::Counts AppWindowState::counts() const {
    registrar_.access(windowVersionProperty);
    Counts counts;
    // A window both minimised and owner-hidden counts in both of those tallies but not as visible:
    // with three windows, one minimised and one minimised and hidden, the counts are all 3,
    // minimized 2, ownerHidden 1, visible 1.
    repository_->forEachWindowForPID(pid_, [&counts](const CapturedWindow& w) {
        ++counts.all;
        if (w.isMinimized()) ++counts.minimized;
        if (w.isOwnerHidden()) ++counts.ownerHidden;
        if (!w.isMinimized() && !w.isOwnerHidden()) ++counts.visible;
    });
    return counts;
}

std::size_t AppWindowState::windowCount() const { return counts().all; }

bool AppWindowState::hasWindows() const { return counts().all != 0; }

bool AppWindowState::allMinimized() const {
    const Counts c = counts();
    // Requiring all != 0 keeps an empty process from counting as all minimised.
    return c.all != 0 && c.minimized == c.all;
}

bool AppWindowState::allOwnerHidden() const {
    const Counts c = counts();
    return c.all != 0 && c.ownerHidden == c.all;
}

std::size_t AppWindowState::visibleWindowCount() const { return counts().visible; }

std::optional<std::string> AppWindowState::badgeText() const {
    registrar_.access(badgeVersionProperty);
    return badgeStore_->badge(pid_);
}

bool AppWindowState::hasBadge() const { return badgeText().has_value(); }

std::optional<std::int64_t> AppWindowState::badgeCount() const {
    const auto text = badgeText();
    if (!text) return std::nullopt;
    return parseBadgeCount(*text);
}

std::optional<std::int64_t> AppWindowState::parseBadgeCount(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // from_chars takes a minus sign but not a plus sign.
    const std::string_view number = text.front() == '+' ? digits : text;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Out-of-range digits such as twenty nines give result_out_of_range and thus none.
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace vexilo
