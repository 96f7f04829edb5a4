/*
 * Offers two component bodies behind one `picker` entry point: a segmented row and a pop-up
 * button. Both read the selection binding on every build. The segmented body writes the binding
 * from a segment's tap. The menu body instead hands a request to the host through `menuOpener`,
 * anchored to the view it tags "popUpButton", and writes the binding only when the menu closes
 * with a row chosen.
 */
#include "platform/ui/controls/Picker.h"

#include "platform/ui/controls/ControlLook.h"

namespace platform::ui {

namespace {

struct SegmentedPicker {
    View label;
    Binding<std::size_t> selection;
    std::vector<std::string> titles;

    View body(BodyContext& context) const {
        const std::size_t picked = selection.get();
        std::vector<View> segments;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            // Each segment's action captures its own copy of the binding together with its index.
            auto pick = [binding = selection, i] { binding.set(i); };
            View title =
                text(titles[i]).lineLimit(1).padding(kHorizontal, 10).padding(kVertical, 3);
            // An index out of range matches no segment, so none is highlighted.
            if (i == picked) {
                title = title.background(Shape::roundedRectangle(controlLook::kCornerRadius - 1)
                                             .fill(controlLook::bezelFill(context.colorScheme()))
                                             .shadow({Paint::black().opacity(0.2), 1, 0, 0.5}));
            }
            // The explicit id keys each segment by its index, giving it its own identity among the
            // siblings.
            segments.push_back(title.onTapGesture(pick).id(i));
        }
        View control = hStack(0, VerticalAlignment::center, std::move(segments))
                           .padding(1)
                           .background(Shape::roundedRectangle(controlLook::kCornerRadius)
                                           .fill(Paint::primary().opacity(0.08)))
                           .opacity(context.isEnabled() ? 1.0 : controlLook::kDisabledOpacity);
        // The label and the control are offered their room before the spacer, so that the
        // segments show whole as the platform's segmented control does.
        return hStack(8, VerticalAlignment::center,
                      {label.layoutPriority(1), label.isEmpty() ? View() : spacer(),
                       control.layoutPriority(1)});
    }
};

// A pop-up button: a click opens its menu through the host (a menu window over the form, never
// laid out among the views), with a check mark on the option shown; a choice picks it.
struct MenuPicker {
    View label;
    Binding<std::size_t> selection;
    std::vector<std::string> titles;

    View body(BodyContext& context) const {
        const std::size_t picked = selection.get();
        const bool enabled = context.isEnabled();
        // An out-of-range selection shows an empty title.
        const std::string shown = picked < titles.size() ? titles[picked] : "";
        // The titles and the picked index are captured at build time, so the menu's check mark
        // reflects the last build. The opener reads the tagged button's frame when the tap runs.
        auto open = [opener = context.menuOpener("popUpButton"), binding = selection,
                     titles = titles, picked] {
            MenuRequest request;
            request.titles = titles;
            if (picked < titles.size()) request.checked = picked;
            // Closing without a row leaves the binding untouched.
            request.onClose = [binding](std::optional<std::size_t> chosen) {
                if (chosen) binding.set(*chosen);
            };
            // The opener's answer is ignored: a host without a presenter or a missing tagged view
            // simply opens no menu.
            opener(std::move(request));
        };
        View button =
            hStack(6, VerticalAlignment::center,
                   {text(shown).lineLimit(1).fixedSize(), spacer(0),
                    systemImage("chevron.up.chevron.down").font(Font::system(9, FontWeight::bold))})
                .padding(kHorizontal, 8)
                .padding(kVertical, 3)
                .background(Shape::roundedRectangle(controlLook::kCornerRadius)
                                .fill(controlLook::bezelFill(context.colorScheme()))
                                .shadow({Paint::black().opacity(0.25), 0.5, 0, 0.5}))
                .opacity(enabled ? 1.0 : controlLook::kDisabledOpacity)
                .onTapGesture(open)
                .tag("popUpButton");
        return hStack(8, VerticalAlignment::center,
                      {label, label.isEmpty() ? View() : spacer(), button});
    }
};

}  // namespace

View picker(View label, Binding<std::size_t> selection, std::vector<std::string> titleKeys,
            PickerStyle style) {
    // Any style other than `segmented` gets the pop-up button.
    if (style == PickerStyle::segmented)
        return component(
            SegmentedPicker{std::move(label), std::move(selection), std::move(titleKeys)});
    return component(MenuPicker{std::move(label), std::move(selection), std::move(titleKeys)});
}

}  // namespace platform::ui
