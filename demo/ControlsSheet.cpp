/*
 * Draws a reference sheet of form controls, once in a light and once in a dark scheme, and writes
 * it as PNG at two scales. Each sample is a Cell: a control, its caption and an optional
 * interaction. drawn() renders a cell on a ViewHost of its own, after the interaction, and turns
 * the result into an image view. Any menu the control asks to open is caught through the host's
 * menu presenter and overlaid on the cell. Rows of cells go into four-column grids per scheme, and
 * the two scheme blocks sit side by side on one host that renders the final image.
 */
#include "demo/ControlsSheet.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSMenu.h"
#include "platform/cg/Centre.h"
#include "platform/foundation/NSNumberFormatter.h"
#include "platform/observation/Observation.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/KeyEvent.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/controls/Form.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Picker.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/Toggle.h"
#include "sim/WindowDrawing.h"

namespace demo {

namespace appkit = platform::appkit;
namespace ui = platform::ui;
using platform::observation::Observable;

namespace {

// Each call makes a fresh Observable, so every sample control owns its own state and none share a
// value.
template <class T>
ui::Binding<T> value(T v) {
    return ui::Binding<T>::observed(std::make_shared<Observable<T>>(std::move(v)));
}

// What a cell does to its control before it is drawn: nothing, or what a person does.
using Interaction = std::function<void(ui::ViewHost&)>;

// A tag the inspector cannot find yields the point (0, 0) rather than failing.
ui::CGPoint centreOf(ui::ViewHost& host, const std::string& tag) {
    auto v = ui::Inspector(host).find(tag);
    if (!v) return {};
    return platform::cg::centre(v->frame());
}

Interaction hover(std::string tag) {
    // Only moves the pointer; no rebuild is needed because drawn() rebuilds after every
    // interaction.
    return [tag](ui::ViewHost& h) { h.pointerMoved(centreOf(h, tag)); };
}
Interaction click(std::string tag) {
    // Rebuilds straight after the click so the view tree reflects the press before drawn()
    // rebuilds and measures again.
    return [tag](ui::ViewHost& h) {
        h.click(centreOf(h, tag));
        h.rebuildIfNeeded();
    };
}
Interaction typeInto(std::string tag, std::string text) {
    // The click gives the field focus first; without it the keyDown would have no focused field to
    // go to.
    return [tag, text](ui::ViewHost& h) {
        h.click(centreOf(h, tag));
        h.keyDown({text, 0, 0});
        h.rebuildIfNeeded();
    };
}

struct Cell {
    std::string caption;
    ui::View control;  // tagged "control" where an interaction reaches it
    Interaction interact;
    // 200 points plus the 6-point padding on each side gives 212, which fits the grid's 220-point
    // columns.
    double width = 200;
};

// One control drawn on a host of its own (so that each can be hovered or focused at once). A
// menu the control opens is drawn as its menu window draws it, over the cell, under the view
// that opened it, its left edge kept inside the cell.
ui::View drawn(const Cell& c, ui::ColorScheme scheme, double scale) {
    // Each control gets its own host so that one cell's hover or focus never shows in another
    // cell.
    ui::ViewHost host(c.control.frame(c.width, std::nullopt, ui::alignment::leading).padding(6));
    host.setColorScheme(scheme);
    std::optional<ui::MenuRequest> menu;
    // The presenter only records the request, so opening a menu draws nothing on the host; the
    // menu is drawn below as an overlay.
    host.setMenuPresenter([&menu](ui::MenuRequest request) { menu = std::move(request); });
    auto size = host.fittingSize();
    host.setFrame({{0, 0}, size});
    host.rebuildIfNeeded();
    // The interaction can change the control's size, as an opened field or menu might, so the host
    // is rebuilt and refitted after it.
    if (c.interact) {
        c.interact(host);
        host.rebuildIfNeeded();
        size = host.fittingSize();
        host.setFrame({{0, 0}, size});
    }
    // The rendered image is pixels at the given scale; framing it at the fitted point size shows
    // it at its natural size.
    ui::View picture = ui::image(host.render(scale)).resizable().frame(size.width, size.height);
    ui::View cell = ui::vStack(4, ui::HorizontalAlignment::leading,
                               {picture, ui::verbatim(c.caption)
                                             .font(ui::Font::system(10, ui::FontWeight::medium))
                                             .foreground(ui::Paint::secondary())
                                             .padding(ui::kLeading, 6)});
    // Cells whose control opened no menu, or whose menu yields no picture, are returned without an
    // overlay.
    if (!menu) return cell;
    const ui::CGRect anchor = menu->anchor;
    const auto image = appkit::NSMenu::forRequest(std::move(*menu))->picture(scale);
    if (!image) return cell;
    // The menu floats over the whole cell, its caption included, and takes no room in the
    // sheet, as a menu window does.
    const double w = static_cast<double>(image->width()) / scale;
    // Pixel sizes are divided by the scale to get points, so a menu rendered 300 pixels wide at
    // scale 2 takes 150 points.
    const double h = static_cast<double>(image->height()) / scale;
    // Keeps the menu's left edge within the cell: with a cell 212 wide, a menu 150 wide and an
    // anchor at x 100, x becomes min(100, 62) = 62; a menu wider than the cell is pinned at 0.
    const double x = std::max(0.0, std::min(anchor.origin.x, size.width - w));
    // The overlay places the menu 2 points below the anchor's bottom edge; because it is an
    // overlay, it adds nothing to the cell's size.
    return cell.overlay(ui::image(image)
                            .resizable()
                            .frame(w, h)
                            .shadow({ui::Paint::black().opacity(0.3), 6, 0, 3})
                            .offset(x, anchor.origin.y + anchor.size.height + 2),
                        ui::alignment::topLeading);
}

std::vector<Cell> toggles() {
    // The lambdas build a new control per cell, so the disabled samples do not affect the enabled
    // ones.
    auto sw = [](bool on) { return ui::toggle("Show previews", value(on)).tag("control"); };
    auto box = [](bool on) {
        return ui::toggle("Launch at login", value(on), ui::ToggleStyle::checkbox).tag("control");
    };
    return {{"switch, off", sw(false), {}},
            {"switch, on", sw(true), {}},
            {"switch, disabled", sw(true).disabled(true), {}},
            {"checkbox, off", box(false), {}},
            {"checkbox, on", box(true), {}},
            {"checkbox, disabled", box(false).disabled(true), {}}};
}

std::vector<Cell> pickers() {
    const std::vector<std::string> sides = {"Left", "Right", "Auto"};
    auto segmented = [&] {
        // Both pickers choose among the same three sides; the segmented one has an empty label
        // view.
        return ui::picker(ui::View(), value<std::size_t>(1), sides, ui::PickerStyle::segmented);
    };
    auto menu = [&] {
        return ui::picker(ui::text("Position"), value<std::size_t>(2), sides,
                          ui::PickerStyle::menu);
    };
    return {{"segmented", segmented(), {}},
            {"segmented, disabled", segmented().disabled(true), {}},
            {"pop-up", menu(), {}},
            {"pop-up, menu open", menu(), click("popUpButton")},
            {"pop-up, disabled", menu().disabled(true), {}}};
}

std::vector<Cell> sliders() {
    auto s = [](double v, std::optional<double> step) {
        // Every slider runs from 0 to 1; a step, where given, makes the control snap in
        // increments.
        return ui::slider(value(v), {0, 1}, step).tag("control");
    };
    return {{"slider", s(0.3, std::nullopt), {}},
            {"slider, step 0.25", s(0.75, 0.25), {}},
            {"slider, hovered", s(0.5, std::nullopt), hover("control")},
            {"slider, disabled", s(0.6, std::nullopt).disabled(true), {}}};
}

std::vector<Cell> fields() {
    auto f = [](std::string text) {
        return ui::textField("Window title", value(std::move(text))).tag("control");
    };
    return {{"text field, empty", f(""), {}},
            {"text field, filled", f("Quarterly report"), {}},
            {"text field, focused and typed into", f("Notes"), typeInto("control", "!")},
            {"text field, disabled", f("Read only").disabled(true), {}}};
}

std::vector<Cell> buttons() {
    auto b = [](const char* title, ui::ButtonStyle style) {
        // The buttons' actions do nothing; only their appearance matters here.
        return ui::button([] {}, ui::text(title)).buttonStyle(style).tag("control");
    };
    return {{"plain", b("Plain", ui::ButtonStyle::plain), {}},
            {"bordered", b("Bordered", ui::ButtonStyle::bordered), {}},
            {"bordered, hovered", b("Bordered", ui::ButtonStyle::bordered), hover("control")},
            {"prominent, tinted",
             b("Continue", ui::ButtonStyle::borderedProminent).tint(ui::Paint::accent()),
             {}},
            {"prominent, large",
             b("Open Settings", ui::ButtonStyle::borderedProminent)
                 .tint(ui::Paint::accent())
                 .controlSize(ui::ControlSize::large),
             {}},
            {"bordered, disabled", b("Disabled", ui::ButtonStyle::bordered).disabled(true), {}},
            {"label with a symbol", ui::label("Settings", "gearshape"), {}}};
}

ui::View formSample() {
    platform::foundation::NSNumberFormatter seconds;
    seconds.minimumFractionDigits = 1;
    seconds.maximumFractionDigits = 1;
    // One fraction digit, rounded half up in en_US, so the 0.4 bound below reads "0.4 s".
    seconds.roundingMode = platform::foundation::NSNumberFormatter::RoundingMode::halfUp;
    seconds.locale = platform::foundation::NSLocale("en_US");
    auto delay = value(0.4);
    return ui::form(
        {ui::section(
             ui::text("Preview"),
             {ui::toggle("Preview Stage Manager groups", value(true)),
              ui::labeledContent(
                  ui::text("Hover delay"),
                  ui::hStack(8, ui::VerticalAlignment::center,
                             {ui::slider(delay, {0, 2}, 0.1).frame(120, std::nullopt),
                              ui::verbatim(seconds.stringFromNumber(delay.get()) + " s")}))},
             ui::text("How long the pointer rests on a group before its windows show.")),
         ui::section(ui::text("Numbers"),
                     {ui::labeledContent(ui::text("de_DE"), ui::verbatim([] {
                                             platform::foundation::NSNumberFormatter f;
                                             f.locale = platform::foundation::NSLocale("de_DE");
                                             f.minimumFractionDigits = 2;
                                             // Each lambda runs immediately, so the same negative
                                             // number is formatted with two fraction digits in
                                             // each locale and shown side by side.
                                             return f.stringFromNumber(-1234.4);
                                         }())),
                      ui::labeledContent(ui::text("sv_SE"), ui::verbatim([] {
                                             platform::foundation::NSNumberFormatter f;
                                             f.locale = platform::foundation::NSLocale("sv_SE");
                                             f.minimumFractionDigits = 2;
                                             return f.stringFromNumber(-1234.4);
                                         }()))})});
}

ui::View row(const char* title, const std::vector<Cell>& cells, ui::ColorScheme scheme,
             double scale) {
    std::vector<ui::View> drawnCells;
    for (const Cell& c : cells) drawnCells.push_back(drawn(c, scheme, scale));
    return ui::vStack(8, ui::HorizontalAlignment::leading,
                      {ui::verbatim(title).font(ui::Font::system(12, ui::FontWeight::semibold)),
                       ui::grid(std::vector<ui::GridColumn>(4, ui::GridColumn::fixed(220)), 12, 10,
                                drawnCells, ui::alignment::topLeading)});
}

ui::View schemeBlock(ui::ColorScheme scheme, double scale) {
    const bool light = scheme == ui::ColorScheme::light;
    // The form gets a 440-point cell, twice the width of the others, and is placed under the grids
    // instead of inside one.
    ui::View form = drawn({"grouped form with sections, header and footer", formSample(), {}, 440},
                          scheme, scale);
    return ui::vStack(
               16, ui::HorizontalAlignment::leading,
               {ui::verbatim(light ? "Light scheme" : "Dark scheme")
                    .font(ui::Font::system(15, ui::FontWeight::semibold)),
                row("Toggles", toggles(), scheme, scale), row("Pickers", pickers(), scheme, scale),
                row("Sliders", sliders(), scheme, scale),
                row("Text fields", fields(), scheme, scale),
                row("Buttons and labels", buttons(), scheme, scale), form})
        .padding(20)
        .background(ui::Shape::roundedRectangle(14).fill(light ? ui::Paint::rgb(0.96, 0.96, 0.97)
                                                               : ui::Paint::rgb(0.13, 0.13, 0.15)))
        .colorScheme(scheme);
}

platform::cf::ImageRef controlsSheet(double scale) {
    ui::View sheet =
        ui::vStack(
            20, ui::HorizontalAlignment::leading,
            {ui::verbatim("Form controls").font(ui::Font::textStyle(ui::TextStyle::title).bold()),
             ui::hStack(20, ui::VerticalAlignment::top,
                        {schemeBlock(ui::ColorScheme::light, scale),
                         schemeBlock(ui::ColorScheme::dark, scale)})})
            .padding(24)
            .background(ui::color(ui::Paint::rgb(0.85, 0.86, 0.89)));
    // The whole sheet is measured and rendered on one host at its fitted size.
    ui::ViewHost host(sheet);
    host.setColorScheme(ui::ColorScheme::light);
    const auto size = host.fittingSize();
    host.setFrame({{0, 0}, size});
    return host.render(scale);
}

}  // namespace

bool writeControlsSheet(const std::filesystem::path& folder) {
    // Both files are written before the results are combined, so a failure at one scale does not
    // prevent the other; true only if both were written.
    const bool two = sim::writePNG(controlsSheet(2), folder / "controls@2x.png");
    const bool one = sim::writePNG(controlsSheet(1), folder / "controls.png");
    return one && two;
}

}  // namespace demo
