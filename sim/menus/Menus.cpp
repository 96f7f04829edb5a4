/*
 * Keeps a record of each menu the application opens, fed by a Backend installed as the process's
 * menu backend. menuOpened appends an open record and menuClosed closes the newest one still open,
 * both under the kernel's lock and both journalled. opened and openMenu copy the records out under
 * the same lock.
 */
#include "sim/menus/Menus.h"

#include <memory>
#include <utility>

#include "platform/appkit/NSMenu.h"
#include "sim/Installation.h"
#include "sim/Kernel.h"

namespace sim {

class Menus::Backend final : public platform::appkit::MenuBackend {
  public:
    Backend(Kernel& kernel, Menus& area) : kernel_(kernel), area_(area) {}

    void menuOpened(std::int64_t window, const std::vector<std::string>& rows) override {
        auto lock = kernel_.lock();
        std::string joined;
        // Rows are joined with "|": Open, -, Quit gives "Open|-|Quit".
        for (const auto& row : rows) joined += (joined.empty() ? "" : "|") + row;
        const auto number = static_cast<platform::cg::CGWindowID>(window);
        area_.menus_.push_back({number, rows, true, std::nullopt});
        kernel_.record({"appkit", "menuOpened", 0, "", number, joined, 1});
    }

    void menuClosed(std::optional<std::string> chosenTitle) override {
        auto lock = kernel_.lock();
        std::optional<platform::cg::CGWindowID> window;
        // Searching from the newest closes the most recent open menu. When none is open, the
        // journal entry's window stays empty and nothing else changes.
        for (auto it = area_.menus_.rbegin(); it != area_.menus_.rend(); ++it) {
            if (!it->open) continue;
            it->open = false;
            it->chosen = chosenTitle;
            window = it->window;
            break;
        }
        kernel_.record({"appkit", "menuClosed", 0, "", window, chosenTitle.value_or(""), 1});
    }

  private:
    Kernel& kernel_;
    Menus& area_;
};

Menus::Menus(Kernel& kernel) : kernel_(kernel) {}

Menus::~Menus() = default;

void Menus::installInto(Installation& installation) {
    installation.put(std::make_shared<Backend>(kernel_, *this),
                     platform::appkit::installMenuBackend, platform::appkit::installedMenuBackend);
}

std::vector<MenuRecord> Menus::opened() const {
    auto lock = kernel_.lock();
    return menus_;
}

std::optional<MenuRecord> Menus::openMenu() const {
    auto lock = kernel_.lock();
    for (auto it = menus_.rbegin(); it != menus_.rend(); ++it) {
        if (it->open) return *it;
    }
    return std::nullopt;
}

}  // namespace sim
