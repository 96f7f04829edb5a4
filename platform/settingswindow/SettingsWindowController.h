// The settings-window component: a ready-made window with a toolbar of panes. It is built from
// an ordered list of panes (identifier, title, toolbar image, content view) and its options
// (the toolbar's style, animated switching, the toolbar hidden when there is one pane). The
// window shows a toolbar item per pane (its image above its title, the shown one highlighted)
// and the shown pane's view below; a click on an item shows that pane. The window's title is
// the shown pane's title. The window takes the size of the shown pane (with the toolbar) and
// follows it when rows of the pane come or go, keeping its top edge. Switching panes takes the
// keyboard focus from a field of the pane that leaves, as leaving it would. Closing the window
// keeps it and the pane it showed: the next show without a pane brings back the same window on that
// pane. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSWindow.h"
#include "platform/ui/View.h"

namespace platform::settingswindow {

struct SettingsPane {
    std::string identifier;
    std::string title;
    std::shared_ptr<platform::appkit::NSImage> toolbarIcon;  // null or empty: no image drawn
    platform::ui::View view;
};

enum class ToolbarStyle { preferences, unified };

struct SettingsWindowOptions {
    ToolbarStyle style = ToolbarStyle::preferences;
    bool animated = true;
    bool hidesToolbarForSingleItem = true;
};

class SettingsWindowController {
  public:
    SettingsWindowController(std::vector<SettingsPane> panes, SettingsWindowOptions options);
    ~SettingsWindowController();
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    // The window, made with the controller (null only without panes).
    std::shared_ptr<platform::appkit::NSWindow> window() const { return window_; }
    const std::vector<SettingsPane>& panes() const { return panes_; }
    const SettingsWindowOptions& options() const { return options_; }

    // Shows the window in front on pane `identifier`, or with none on the pane shown last (the
    // first pane the first time); an unknown identifier shows the last one too. The window is
    // centred the first time it shows.
    void show(std::optional<std::string> identifier = std::nullopt);
    // The pane on show (or shown last); none before the first show.
    std::optional<std::string> selectedPaneIdentifier() const;
    bool isToolbarShown() const;

    // The tag of a pane's toolbar item in the window's views.
    static std::string toolbarItemTag(const std::string& identifier);

  private:
    void select(std::size_t index);
    // Resizes the window to its content's ideal size, keeping its top edge.
    void fitWindowToContent();
    platform::ui::View content();

    std::vector<SettingsPane> panes_;
    SettingsWindowOptions options_;
    std::shared_ptr<platform::appkit::NSWindow> window_;
    std::optional<std::size_t> selected_;
    bool shownOnce_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the toolbar's clicks
};

}  // namespace platform::settingswindow
