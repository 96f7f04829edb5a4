/*
 * Builds grouped-form views by composition: a form stacks sections 18 points apart inside 20
 * points of padding, and each section puts its captions around a tinted, outlined group of divided
 * rows.
 */
#include "platform/ui/controls/Form.h"

namespace platform::ui {

View form(std::vector<View> sections) {
    return vStack(18, HorizontalAlignment::leading, std::move(sections)).padding(20);
}

View section(View header, std::vector<View> rows, View footer) {
    std::vector<View> divided;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Empty rows are skipped entirely, and a divider goes in only once a row is already in
        // place. So dividers lie strictly between two visible rows.
        if (rows[i].isEmpty()) continue;
        if (!divided.empty()) {
            FrameNode line;
            line.maxWidth = kInfinity;
            // The divider is a one-point-high colour strip stretched to the full width.
            divided.push_back(
                color(Paint::primary().opacity(0.08)).frame(std::nullopt, 1).frame(line));
        }
        FrameNode wide;
        wide.maxWidth = kInfinity;
        wide.alignment = alignment::leading;
        // Each row is padded 10 by 7 and stretched to full width, leading-aligned, so the group's
        // background spans the whole section.
        divided.push_back(rows[i].padding(kHorizontal, 10).padding(kVertical, 7).frame(wide));
    }
    View group =
        vStack(0, HorizontalAlignment::leading, std::move(divided))
            .background(Shape::roundedRectangle(8).fill(Paint::primary().opacity(0.04)))
            .overlay(Shape::roundedRectangle(8).strokeBorder(Paint::primary().opacity(0.1), 1));
    // An empty header or footer stays an empty view, taking neither font nor padding.
    auto caption = [](View v, Font font) {
        return v.isEmpty() ? View()
                           : v.font(font).foreground(Paint::secondary()).padding(kHorizontal, 10);
    };
    return vStack(6, HorizontalAlignment::leading,
                  {caption(std::move(header), Font::textStyle(TextStyle::subheadline).bold()),
                   group, caption(std::move(footer), Font::textStyle(TextStyle::footnote))});
}

View labeledContent(View label, View content) {
    // Both are offered their room before the spacer: the label first, the content what is left.
    return hStackOnFirstBaseline(8, {label.layoutPriority(1), spacer(), content.layoutPriority(1)});
}

}  // namespace platform::ui
