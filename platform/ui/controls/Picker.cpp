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
            auto pick = [binding = selection, i] { binding.set(i); };
            View title =
                text(titles[i]).lineLimit(1).padding(kHorizontal, 10).padding(kVertical, 3);
            if (i == picked) {
                title = title.background(Shape::roundedRectangle(controlLook::kCornerRadius - 1)
                                             .fill(controlLook::bezelFill(context.colorScheme()))
                                             .shadow({Paint::black().opacity(0.2), 1, 0, 0.5}));
            }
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

struct MenuPicker {
    View label;
    Binding<std::size_t> selection;
    std::vector<std::string> titles;

    View body(BodyContext& context) const {
        auto open = context.state<bool>("open", false);
        const std::size_t picked = selection.get();
        const bool enabled = context.isEnabled();
        const std::string shown = picked < titles.size() ? titles[picked] : "";
        auto flip = [open] { open.set(!open.get()); };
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
                .onTapGesture(flip)
                .tag("popUpButton");
        View menu =
            open.get() && enabled ? this->menu(open, picked, context.colorScheme()) : View();
        View control = vStack(2, HorizontalAlignment::leading, {button, menu});
        return hStack(8, VerticalAlignment::top,
                      {label, label.isEmpty() ? View() : spacer(), control});
    }

    View menu(State<bool> open, std::size_t picked, ColorScheme scheme) const {
        std::vector<View> items;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            auto pick = [binding = selection, open, i] {
                binding.set(i);
                open.set(false);
            };
            View mark = i == picked
                            ? systemImage("checkmark").font(Font::system(10, FontWeight::bold))
                            : fixedSpacer(10);
            items.push_back(
                hStack(6, VerticalAlignment::center,
                       {mark.frame(10, 10), text(titles[i]).lineLimit(1).fixedSize(), spacer()})
                    .padding(kHorizontal, 8)
                    .padding(kVertical, 3)
                    .onTapGesture(pick)
                    .id(i));
        }
        return vStack(0, HorizontalAlignment::leading, std::move(items))
            .padding(kVertical, 4)
            .background(Shape::roundedRectangle(6)
                            .fill(scheme == ColorScheme::light ? Paint::white()
                                                               : Paint::rgb(0.2, 0.2, 0.22))
                            .shadow({Paint::black().opacity(0.3), 4, 0, 2}))
            .transition(Transition::opacity())
            .tag("menu");
    }
};

}  // namespace

View picker(View label, Binding<std::size_t> selection, std::vector<std::string> titleKeys,
            PickerStyle style) {
    if (style == PickerStyle::segmented)
        return component(
            SegmentedPicker{std::move(label), std::move(selection), std::move(titleKeys)});
    return component(MenuPicker{std::move(label), std::move(selection), std::move(titleKeys)});
}

}  // namespace platform::ui
