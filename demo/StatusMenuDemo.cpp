/*
 * Drives the application's real delegate through a person using its status menu, on a
 * deterministic runtime owned by the scene. run() launches without either grant and photographs
 * the menu bar and the first menu. It then grants both permissions, closes the onboarding, reopens
 * the menu, chooses rows one by one, and quits with Command-Q while the menu is open. Each step
 * appends a line stamped with virtual time since launch. Snapshots draw the whole desktop at twice
 * the point size and crop it to the menu bar, the menu or the about panel. statusMenuScene returns
 * the text together with the first write failure.
 */
#include "demo/StatusMenuDemo.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/AppDelegate.h"
#include "demo/DemoRecords.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/runtime/DeterministicRuntime.h"
#include "platform/ui/KeyEvent.h"
#include "sim/DesktopPicture.h"
#include "sim/windowserver/OwnWindows.h"
#include "sim/WindowDrawing.h"
#include "sim/input/Person.h"
#include "vexilo/tracking/Vexilo.h"

namespace demo {

namespace appkit = platform::appkit;
namespace cg = platform::cg;
namespace cf = platform::cf;
namespace rt = platform::runtime;
using namespace std::chrono_literals;

namespace {

// Used both to draw the desktop and to turn global points into pixels in crop.
constexpr double kPictureScale = 2;
// Passed as the key code together with the character "q".
constexpr std::uint16_t kQKey = 12;
// The person's pause before each click on the status item.
constexpr auto kBetweenSteps = 1s;

// The part `area` (global points) of a desktop picture drawn at `scale`, clamped to the picture.
cf::ImageRef crop(const cf::ImageRef& picture, cg::CGRect area, double scale) {
    if (!picture) return nullptr;
    // Clamps a pixel coordinate to [0, limit]. For example, x = −20 becomes 0.
    const auto clampTo = [](double v, std::size_t limit) {
        return static_cast<std::size_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    // For example, area (100, 0, 50×20) at scale 2 on a 1000-pixel-wide picture gives x 200..300
    // and y 0..40, so each row is 100 pixels.
    const std::size_t x0 = clampTo(area.origin.x * scale, picture->width());
    const std::size_t y0 = clampTo(area.origin.y * scale, picture->height());
    const std::size_t x1 = clampTo((area.origin.x + area.size.width) * scale, picture->width());
    const std::size_t y1 = clampTo((area.origin.y + area.size.height) * scale, picture->height());
    // An area that is empty or entirely outside the picture gives no image.
    if (x1 <= x0 || y1 <= y0) return nullptr;
    const std::size_t pixel = cf::bytesPerPixel(picture->format());
    const std::size_t row = (x1 - x0) * pixel;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(row * (y1 - y0));
    const auto source = picture->bytes();
    for (std::size_t y = y0; y < y1; ++y) {
        const auto start =
            source.begin() + static_cast<std::ptrdiff_t>(y * picture->bytesPerRow() + x0 * pixel);
        bytes.insert(bytes.end(), start, start + static_cast<std::ptrdiff_t>(row));
    }
    return cf::Image::create(x1 - x0, y1 - y0, row, std::move(bytes), picture->format());
}

// Grows the rect outward by `by` on every side. For example, 24 adds 48 to both width and height.
cg::CGRect inset(cg::CGRect r, double by) {
    return {{r.origin.x - by, r.origin.y - by}, {r.size.width + 2 * by, r.size.height + 2 * by}};
}

// The smallest rect containing both. Top is the smaller y because global points grow downward.
cg::CGRect unite(cg::CGRect a, cg::CGRect b) {
    const double left = std::min(a.origin.x, b.origin.x);
    const double top = std::min(a.origin.y, b.origin.y);
    const double right = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double bottom = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return {{left, top}, {right - left, bottom - top}};
}

class StatusMenuScene {
  public:
    StatusMenuScene(sim::World& world, std::filesystem::path folder)
        : world_(world), folder_(std::move(folder)) {}
    // Not copyable: person_ is built on this object's world_ and runtime_, so a copy would drive
    // the original's runtime.
    StatusMenuScene(const StatusMenuScene&) = delete;
    StatusMenuScene& operator=(const StatusMenuScene&) = delete;

    // Returns nothing when every step completes. Otherwise it returns "cannot write <name>" for
    // the first picture that fails and stops there.
    std::optional<std::string> run() {
        const pid_t own =
            world_.launchApp({.name = "Vistrel 2", .bundleID = "com.example.vistrel"});
        world_.setOwnApplication(own);
        world_.permissions().setAccessibilityEnabled(false);
        world_.permissions().setScreenCaptureGranted(false);
        std::error_code error;
        std::filesystem::create_directories(folder_, error);

        // The delegate is installed before its launch callback is called directly. start_ is taken
        // just before, so the first line is stamped near zero.
        appkit::NSApplication::shared().setDelegate(delegate_);
        start_ = runtime_.now();
        delegate_->applicationDidFinishLaunching();
        runtime_.runUntilIdle();
        line(std::string("launched without either grant: status item in the menu bar, ") +
             (delegate_->onboardingWindow() ? "the onboarding open" : "no onboarding"));
        if (!snapshot("menu-bar.png", menuBarArea())) return failed("menu-bar.png");

        // The first menu: the two warnings with their panes, then the application's rows.
        openMenu();
        if (!snapshot("menu-first-launch.png", menuArea())) return failed("menu-first-launch.png");
        // Escape closes the menu before the grants change.
        person_.press(platform::ui::keycode::escape);

        // Both grants given in System Settings; the model's poll notices them, and closing the
        // onboarding with Accessibility granted starts the system.
        world_.permissions().setAccessibilityEnabled(true);
        world_.permissions().setScreenCaptureGranted(true);
        // Virtual time must pass for the periodic poll to run. Draining the queue alone would not
        // advance it.
        runtime_.advance(2s);
        line("both grants given");
        // If no onboarding window is open there is nothing to close, and no line is written.
        if (const auto window = delegate_->onboardingWindow()) {
            person_.pressCloseButton(static_cast<cg::CGWindowID>(window->windowNumber()));
            runtime_.runUntilIdle();
            line(std::string("onboarding closed: the system ") +
                 (delegate_->didBootstrapApp() ? "started" : "did not start"));
        }
        openMenu();
        if (!snapshot("menu-granted.png", menuArea())) return failed("menu-granted.png");
        person_.press(platform::ui::keycode::escape);

        choose("About Vistrel 2");
        if (const auto panel = appkit::NSApplication::shared().aboutPanel()) {
            // The about panel is captured with a 24-point margin, and only if a panel exists.
            if (!snapshot("about.png", inset(frameOf(*panel), 24))) return failed("about.png");
        }
        choose("Send Feedback");
        choose("Check for Updates");
        // Chosen twice, so the counts show whether a second check makes another updater
        // controller.
        choose("Check for Updates");
        line("updater controllers made: " + std::to_string(world_.updates().controllers().size()) +
             ", checks: " + std::to_string(world_.updates().checks()));
        choose("More by Orbelle Software");

        // Quit by its key equivalent while the menu is open.
        openMenu();
        // The journal size is marked before the key press, so calls() lists only what the press
        // caused.
        const auto mark = world_.journal().size();
        person_.press("q", kQKey, appkit::NSEventModifierFlagCommand);
        line("Command-Q chose \"" + chosen() + "\"" + calls(mark));
        terminationSteps();
        return std::nullopt;
    }

    const std::string& text() const { return text_; }

  private:
    // Each line is stamped with the virtual time since start_.
    void line(const std::string& what) { text_ += stampedLine(runtime_.now() - start_, what); }

    static std::optional<std::string> failed(const std::string& name) {
        return "cannot write " + name;
    }

    // The own window's frame in global points (origin at the top left).
    cg::CGRect frameOf(const appkit::NSWindow& window) const {
        const auto windows = world_.windowServer().ownWindows();
        const auto own = windows->window(static_cast<cg::CGWindowID>(window.windowNumber()));
        // A window the window server does not list gives an empty rect.
        return own ? windows->globalFrame(own->state) : cg::CGRect{};
    }

    // The main display in global points; the desktop picture starts at its top left corner.
    cg::CGRect mainDisplay() const {
        const auto displays = world_.displays().all();
        // The first display counts as the main one. With no displays the rect is empty.
        return displays.empty() ? cg::CGRect{} : displays.front().frame;
    }

    cg::CGRect menuBarArea() const {
        const cg::CGRect item = frameOf(*delegate_->statusItem()->window());
        const cg::CGRect display = mainDisplay();
        // Spans from 160 points left of the item to the display's right edge, 40 points tall from
        // the display's top. For example, item x 1300 on a 1440-wide display gives x 1140 and
        // width 300.
        return {{item.origin.x - 160, display.origin.y},
                {cg::CGRectGetMaxX(display) - item.origin.x + 160, 40}};
    }

    // The menu, its status item and the menu bar's right end.
    cg::CGRect menuArea() const {
        const auto open = world_.menus().openMenu();
        const auto windows = world_.windowServer().ownWindows();
        const auto menu = open ? windows->window(open->window) : std::nullopt;
        // With no open menu, only the menu-bar strip is captured.
        if (!menu) return menuBarArea();
        return unite(menuBarArea(), inset(windows->globalFrame(menu->state), 24));
    }

    bool snapshot(const std::string& name, cg::CGRect area) {
        const auto picture = sim::drawDesktop(world_, {.scale = kPictureScale});
        // The picture starts at the main display's top left, so the area is shifted by minus that
        // origin before cropping.
        const cg::CGPoint origin = mainDisplay().origin;
        const bool written = sim::writePNG(
            crop(picture, cg::CGRectOffset(area, -origin.x, -origin.y), kPictureScale),
            folder_ / name);
        if (written) line("(" + name + ")");
        return written;
    }

    void openMenu() {
        // A one-second pause before each click spaces the stamps in the report.
        runtime_.advance(kBetweenSteps);
        const auto number =
            static_cast<cg::CGWindowID>(delegate_->statusItem()->window()->windowNumber());
        person_.click(number, "statusItem.button");
        const auto open = world_.menus().openMenu();
        std::string rows;
        // Rows are joined with " | ", and the list is empty when no menu opened.
        for (const auto& row : open ? open->rows : std::vector<std::string>{}) {
            rows += (rows.empty() ? "" : " | ") + row;
        }
        // Records whether the item still holds its menu or let go of it while the menu tracks.
        line("status item clicked, menu: " + rows +
             (delegate_->statusItem()->menu() ? " (still attached)"
                                              : " (detached while it tracks)"));
    }

    // Opens the menu and clicks the row titled `title`; tells what the choice made the
    // machine do.
    void choose(const std::string& title) {
        runtime_.advance(kBetweenSteps);
        const auto number =
            static_cast<cg::CGWindowID>(delegate_->statusItem()->window()->windowNumber());
        person_.click(number, "statusItem.button");
        const auto open = world_.menus().openMenu();
        // Missing menus and missing rows are reported as lines, and the scene goes on.
        if (!open) return line("no menu opened");
        const auto row = std::find(open->rows.begin(), open->rows.end(), title);
        if (row == open->rows.end()) return line("no row \"" + title + "\"");
        const auto mark = world_.journal().size();
        // The row is addressed by its index in the open menu, so the first row matching `title`
        // exactly is clicked.
        person_.click(open->window,
                      appkit::NSMenu::rowTag(static_cast<std::size_t>(row - open->rows.begin())));
        line("chose \"" + chosen() + "\"" + calls(mark));
    }

    std::string chosen() const {
        const auto opened = world_.menus().opened();
        // Gives an empty string when no menu was ever opened, and "nothing" when the last menu
        // closed without a choice.
        return opened.empty() ? "" : opened.back().chosen.value_or("nothing");
    }

    // The application's calls since journal entry `mark` that a menu row makes.
    std::string calls(std::size_t mark) const {
        const auto journal = world_.journal();
        std::string out;
        for (std::size_t i = mark; i < journal.size(); ++i) {
            const auto& e = journal[i];
            // Keeps every "updates" entry and four appkit calls, dropping all other journal
            // entries.
            const bool shown =
                e.area == "updates" ||
                (e.area == "appkit" &&
                 (e.call == "activate" || e.call == "openURL" ||
                  e.call == "orderFrontStandardAboutPanel" || e.call == "terminate"));
            if (!shown) continue;
            // Formatted as ": call name, call name", or empty when no entry matched.
            out += (out.empty() ? ": " : ", ") + e.call + (e.name.empty() ? "" : " " + e.name);
        }
        return out;
    }

    void terminationSteps() {
        const bool tracking = vexilo::Vexilo::shared()->tracker()->isTracking();
        const auto& permissions = delegate_->permissions();
        const auto item = delegate_->statusItem();
        line(std::string("terminated: ") +
             (appkit::NSApplication::shared().isTerminated() ? "yes" : "no") +
             "; library tracking " + (tracking ? "still on" : "stopped") +
             "; permission monitoring " +
             (permissions->pollTask() || permissions->activationObserver() ? "still on"
                                                                           : "stopped") +
             "; status item " + (item && item->button() ? "still in the bar" : "removed") +
             " (status items left: " +
             std::to_string(appkit::NSStatusBar::systemStatusBar().items().size()) + ")");
    }

    sim::World& world_;
    std::filesystem::path folder_;
    rt::DeterministicRuntime runtime_;
    // Declared after world_ and runtime_, so it is built after both, as members are initialised in
    // declaration order.
    sim::Person person_{world_, runtime_};
    std::shared_ptr<vistrel::AppDelegate> delegate_ = std::make_shared<vistrel::AppDelegate>();
    std::string text_;
    rt::Instant start_{};
};

}  // namespace

SceneOutput statusMenuScene(SceneContext& scene) {
    // Pictures go to the snapshots folder under the output directory. A failure's message is
    // returned beside the report text.
    StatusMenuScene run(scene.world, scene.out / "snapshots");
    const auto error = run.run();
    std::string text = "Status menu (virtual time):\n" + run.text();
    if (error) return {text, *error};
    return {text};
}

}  // namespace demo
