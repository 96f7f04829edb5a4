#include "platform/settingswindow/SettingsWindowController.h"

#include <functional>
#include <utility>

#include "platform/appkit/NSHostingView.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Font.h"

namespace platform::settingswindow {

namespace appkit = platform::appkit;
namespace ui = platform::ui;

namespace {
constexpr double kToolbarHeight = 56;
constexpr double kIconSize = 24;
constexpr double kItemWidth = 76;
}  // namespace

SettingsWindowController::SettingsWindowController(std::vector<SettingsPane> panes,
                                                   SettingsWindowOptions options)
    : panes_(std::move(panes)), options_(options) {
    if (panes_.empty()) return;
    window_ = std::make_shared<appkit::NSWindow>(
        platform::cg::CGRect{{0, 0}, {500, 400}},
        appkit::NSWindowStyleMaskTitled | appkit::NSWindowStyleMaskClosable);
    window_->setReleasedWhenClosed(false);
}

SettingsWindowController::~SettingsWindowController() = default;

std::string SettingsWindowController::toolbarItemTag(const std::string& identifier) {
    return "settings.toolbar." + identifier;
}

bool SettingsWindowController::isToolbarShown() const {
    return !(options_.hidesToolbarForSingleItem && panes_.size() == 1);
}

std::optional<std::string> SettingsWindowController::selectedPaneIdentifier() const {
    if (!selected_) return std::nullopt;
    return panes_[*selected_].identifier;
}

void SettingsWindowController::show(std::optional<std::string> identifier) {
    if (!window_) return;
    std::size_t index = selected_.value_or(0);
    if (identifier) {
        for (std::size_t i = 0; i < panes_.size(); ++i) {
            if (panes_[i].identifier == *identifier) index = i;
        }
    }
    select(index);
    if (!std::exchange(shownOnce_, true)) window_->center();
    window_->makeKeyAndOrderFront();
}

void SettingsWindowController::select(std::size_t index) {
    selected_ = index;
    window_->setTitle(panes_[index].title);
    // One hosting view for the window's life: the pane that leaves goes as views leave a tree,
    // so a field focused in it hears that it lost the focus (and commits what it holds).
    if (const auto view = window_->contentView()) {
        view->setRootView(content());
    } else {
        window_->setContentView(std::make_shared<appkit::NSHostingView>(content()));
    }
    fitWindowToContent();
}

void SettingsWindowController::fitWindowToContent() {
    const auto view = window_->contentView();
    if (!view) return;
    // The window takes the size of the pane under its toolbar.
    const auto size = view->fittingSize();
    const auto frame = window_->frame();
    auto content = window_->contentRectForFrameRect(frame);
    const platform::cg::CGSize fitted{std::max(size.width, 1.0), std::max(size.height, 1.0)};
    if (fitted == content.size) return;
    content.size = fitted;
    auto fittedFrame = window_->frameRectForContentRect(content);
    // Keeps its top edge, as the platform's windows do.
    fittedFrame.origin.y = frame.origin.y + frame.size.height - fittedFrame.size.height;
    window_->setFrame(fittedFrame);
}

namespace {

// The window's content, which has the window follow its ideal size: after each build of the
// tree (a pane's row that comes or goes) the window is fitted again, once the build is over.
struct FollowsContentSize {
    ui::View content;
    std::function<void()> fit;

    ui::View body(ui::BodyContext&) const {
        if (platform::runtime::installedRuntime()) platform::runtime::mainQueue().async(fit);
        return content;
    }
};

}  // namespace

ui::View SettingsWindowController::content() {
    std::vector<ui::View> rows;
    if (isToolbarShown()) {
        std::vector<ui::View> items;
        for (std::size_t i = 0; i < panes_.size(); ++i) {
            const SettingsPane& pane = panes_[i];
            const bool shown = selected_ == i;
            std::vector<ui::View> cell;
            if (pane.toolbarIcon && pane.toolbarIcon->cgImage()) {
                cell.push_back(ui::image(pane.toolbarIcon->cgImage()).frame(kIconSize, kIconSize));
            } else {
                cell.push_back(ui::fixedSpacer(kIconSize));
            }
            cell.push_back(ui::verbatim(pane.title).font(ui::Font::system(11)));
            items.push_back(
                ui::vStack(2, ui::HorizontalAlignment::center, std::move(cell))
                    .frame(kItemWidth, kToolbarHeight - 8)
                    .background(ui::color(shown ? ui::Paint::black() : ui::Paint::clear())
                                    .opacity(shown ? 0.08 : 1))
                    .onTapGesture([this, i, alive = std::weak_ptr<bool>(alive_)] {
                        // After the click: the host that delivers it is replaced.
                        platform::runtime::mainQueue().async([this, i, alive] {
                            if (alive.lock()) select(i);
                        });
                    })
                    .tag(toolbarItemTag(pane.identifier)));
        }
        rows.push_back(ui::hStack(4, ui::VerticalAlignment::center, std::move(items))
                           .frame(std::nullopt, kToolbarHeight));
        rows.push_back(ui::color(ui::Paint::gray()).opacity(0.4).frame(std::nullopt, 1));
    }
    rows.push_back(panes_[selected_.value_or(0)].view.tag("settings.pane"));
    auto fit = [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) fitWindowToContent();
    };
    return ui::component(FollowsContentSize{
        ui::vStack(0, ui::HorizontalAlignment::center, std::move(rows)), std::move(fit)});
}

}  // namespace platform::settingswindow
