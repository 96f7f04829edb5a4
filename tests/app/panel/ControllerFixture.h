// The fixture of the panel controller's and the coordinator's tests: the panel's desktop
// (PanelFixture), a window library that answers the machine's windows of an application and
// counts its queries, a subject the test sends window events through, and a controller over
// both. Animations are on, as the settings start.
#pragma once

#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/panel/PreviewPanelController.h"
#include "app/stage/WindowLibrary.h"
#include "app/stage/WindowLists.h"
#include "platform/runtime/Subject.h"
#include "platform/ui/Inspector.h"
#include "tests/app/panel/PanelFixture.h"

namespace testsupport {

// The library's store as the controller sees it: a record of each open window the test made,
// built from the machine as it stands at each query.
class MachineWindows final : public vistrel::WindowLibrary {
  public:
    using Records = std::function<std::vector<vexilo::CapturedWindow>(pid_t)>;
    explicit MachineWindows(Records records) : records_(std::move(records)) {}

    platform::runtime::Task<std::vector<vexilo::CapturedWindow>> windows(
        platform::appkit::NSRunningApplicationRef app) override {
        ++queries;
        co_return records_(app->processIdentifier());
    }
    platform::runtime::Task<void> refreshPreviews(
        platform::appkit::NSRunningApplicationRef) override {
        co_return;
    }

    int queries = 0;

  private:
    Records records_;
};

class ControllerFixture : public PanelFixture {
  protected:
    using Controller = vistrel::PreviewPanelController;

    ControllerFixture() { world.activate(mail); }

    platform::cg::CGWindowID open(pid_t pid, platform::cg::CGRect frame, std::string title = "w") {
        const auto id = world.openWindow(pid, {.title = title, .frame = frame});
        opened.push_back(id);
        return id;
    }
    std::shared_ptr<Controller> makeController() {
        return Controller::create(settings, {.library = library, .events = [this] {
                                                 return Controller::Events(events);
                                             }});
    }
    // The application's windows as a refresh would read them, kept to `ids` in their order.
    std::vector<vistrel::WindowInfo> windowsOf(pid_t pid,
                                               const std::vector<platform::cg::CGWindowID>& ids) {
        auto all = onMain(vistrel::windowsForApp(library, application(pid)));
        std::vector<vistrel::WindowInfo> out;
        for (auto id : ids) {
            for (const auto& w : all) {
                if (w.id() == id) out.push_back(w);
            }
        }
        return out;
    }
    void show(pid_t pid, const std::vector<platform::cg::CGWindowID>& ids) {
        controller->show(application(pid), windowsOf(pid, ids), std::nullopt, tile);
        runtime.runUntilIdle();
    }
    void send(vexilo::WindowEvent event) {
        events.send(event);
        runtime.runUntilIdle();
    }
    double alpha() const { return controller->panel()->alphaValue(); }
    bool visible() const { return controller->panel() && controller->panel()->isVisible(); }
    platform::ui::ViewHost& host() const { return controller->panel()->contentView()->host(); }
    // The card ids in the panel, in tree order.
    std::vector<platform::cg::CGWindowID> cards() const {
        std::vector<platform::cg::CGWindowID> out;
        std::function<void(const platform::ui::InspectedView&)> walk =
            [&](const platform::ui::InspectedView& v) {
                const auto tag = v.tag();
                if (tag && tag->starts_with("card.") && tag->size() > 5 &&
                    std::isdigit(static_cast<unsigned char>((*tag)[5]))) {
                    out.push_back(
                        static_cast<platform::cg::CGWindowID>(std::stoul(tag->substr(5))));
                    return;
                }
                for (const auto& child : v.children()) walk(child);
            };
        if (auto root = platform::ui::Inspector(host()).root()) walk(*root);
        return out;
    }

    std::vector<platform::cg::CGWindowID> opened;
    std::shared_ptr<MachineWindows> library = std::make_shared<MachineWindows>([this](pid_t pid) {
        std::vector<vexilo::CapturedWindow> out;
        for (auto id : opened) {
            const auto w = world.window(id);
            if (w && w->pid == pid) out.push_back(recordOf(id));
        }
        return out;
    });
    platform::runtime::Subject<vexilo::WindowEvent> events;
    platform::cg::CGRect tile = platform::cg::CGRectMake(20, 300, 120, 90);
    std::shared_ptr<Controller> controller = makeController();
};

}  // namespace testsupport
