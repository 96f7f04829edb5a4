// Two-pass layout: a parent proposes a size, the child answers the size it wants, and the parent
// then places it. Stacks offer the length left to their least flexible children first, as the
// platform's stacks do; spacers take what is left.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/Element.h"

namespace platform::ui::detail {

namespace {

CGRect aligned(const CGRect& box, CGSize size, Alignment a) {
    double x = box.origin.x, y = box.origin.y;
    switch (a.horizontal) {
        case HorizontalAlignment::leading:
            break;
        case HorizontalAlignment::center:
            x += (box.size.width - size.width) / 2;
            break;
        case HorizontalAlignment::trailing:
            x += box.size.width - size.width;
            break;
    }
    switch (a.vertical) {
        case VerticalAlignment::top:
            break;
        case VerticalAlignment::center:
            y += (box.size.height - size.height) / 2;
            break;
        case VerticalAlignment::bottom:
            y += box.size.height - size.height;
            break;
    }
    return {{x, y}, size};
}

std::optional<double> minus(std::optional<double> v, double d) {
    if (!v) return v;
    return std::max(0.0, *v - d);
}

bool isFreeSpacer(const Element& e) {
    const auto* s = e.as<SpacerNode>();
    return s && !s->fixedLength;
}

CGSize buttonPadding(const Environment& env) {
    if (env.buttonStyle == ButtonStyle::plain) return {0, 0};
    return env.controlSize == ControlSize::large ? CGSize{14, 7} : CGSize{10, 3};
}

// The sizes a stack gives its children for proposal `p`.
std::vector<CGSize> allocate(Element& e, const StackNode& s, const ProposedSize& p) {
    const bool horizontal = s.axis == Axis::horizontal;
    const auto& kids = e.children;
    const std::size_t n = kids.size();
    auto main = [&](CGSize z) { return horizontal ? z.width : z.height; };
    auto propose = [&](std::optional<double> m) {
        return horizontal ? ProposedSize{m, p.height} : ProposedSize{p.width, m};
    };
    const std::optional<double> available = horizontal ? p.width : p.height;
    std::vector<CGSize> sizes(n);
    if (!available || std::isinf(*available)) {
        for (std::size_t i = 0; i < n; ++i) sizes[i] = measure(*kids[i], propose(available));
        return sizes;
    }
    double remaining = *available - s.spacing * static_cast<double>(n ? n - 1 : 0);
    std::vector<std::pair<double, std::size_t>> order;
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        double flexibility = kInfinity;
        if (!isFreeSpacer(*kids[i])) {
            const double low = main(measure(*kids[i], propose(0.0)));
            const double high = main(measure(*kids[i], propose(kInfinity)));
            flexibility = high - low;
        }
        order.emplace_back(flexibility, i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t left = n;
    for (const auto& [flexibility, i] : order) {
        const double offer = std::max(0.0, remaining / static_cast<double>(left));
        sizes[i] = measure(*kids[i], propose(offer));
        remaining -= main(sizes[i]);
        --left;
    }
    return sizes;
}

CGSize stackSize(const StackNode& s, const std::vector<CGSize>& sizes) {
    const bool horizontal = s.axis == Axis::horizontal;
    double along = 0, across = 0;
    for (const CGSize& z : sizes) {
        along += horizontal ? z.width : z.height;
        across = std::max(across, horizontal ? z.height : z.width);
    }
    if (!sizes.empty()) along += s.spacing * static_cast<double>(sizes.size() - 1);
    return horizontal ? CGSize{along, across} : CGSize{across, along};
}

struct GridLayout {
    std::vector<double> widths;
    std::vector<double> heights;
};

GridLayout gridLayout(Element& e, const GridNode& g, const ProposedSize& p) {
    const std::size_t columns = std::max<std::size_t>(1, g.columns.size());
    GridLayout out;
    out.widths.assign(columns, 0);
    double fixed = 0;
    std::size_t flexible = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        if (c < g.columns.size() && g.columns[c].fixedWidth) {
            out.widths[c] = *g.columns[c].fixedWidth;
            fixed += out.widths[c];
        } else {
            ++flexible;
        }
    }
    const double spacing = g.horizontalSpacing * static_cast<double>(columns - 1);
    std::optional<double> share;
    if (flexible && p.width && !std::isinf(*p.width))
        share = std::max(0.0, (*p.width - fixed - spacing) / static_cast<double>(flexible));
    const std::size_t n = e.children.size();
    const std::size_t rows = (n + columns - 1) / columns;
    for (std::size_t c = 0; c < columns; ++c) {
        if (c < g.columns.size() && g.columns[c].fixedWidth) continue;
        if (share) {
            out.widths[c] = *share;
            continue;
        }
        for (std::size_t i = c; i < n; i += columns)
            out.widths[c] = std::max(out.widths[c], measure(*e.children[i], {}).width);
    }
    out.heights.assign(rows, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const CGSize z = measure(*e.children[i], {out.widths[i % columns], std::nullopt});
        out.heights[i / columns] = std::max(out.heights[i / columns], z.height);
    }
    return out;
}

double sum(const std::vector<double>& v, double spacing) {
    double total = 0;
    for (double x : v) total += x;
    if (!v.empty()) total += spacing * static_cast<double>(v.size() - 1);
    return total;
}

// One axis of a flexible frame.
double flexibleAxis(std::optional<double> proposal, double child, std::optional<double> low,
                    std::optional<double> high) {
    double r = proposal ? *proposal : child;
    if (proposal) {
        if (!high) r = std::min(r, child);
        if (!low) r = std::max(r, child);
    }
    if (low) r = std::max(r, *low);
    if (high) r = std::min(r, *high);
    return r;
}

std::optional<double> clampProposal(std::optional<double> p, std::optional<double> low,
                                    std::optional<double> high) {
    if (!p) return p;
    double r = *p;
    if (low) r = std::max(r, *low);
    if (high) r = std::min(r, *high);
    return r;
}

bool isFlexible(const FrameNode& f) {
    return f.minWidth || f.maxWidth || f.minHeight || f.maxHeight;
}

CGSize imageSize(const ImageNode& image, const Environment& env, const ProposedSize& p) {
    if (!image.symbol.empty()) return symbolSize(env.font);
    if (!image.bitmap) return {};
    const CGSize natural{static_cast<double>(image.bitmap->width()),
                         static_cast<double>(image.bitmap->height())};
    if (!image.resizable) return natural;
    if (!image.contentMode)
        return {p.width.value_or(natural.width), p.height.value_or(natural.height)};
    if (!p.width && !p.height) return natural;
    const double sx = p.width ? *p.width / natural.width : kInfinity;
    const double sy = p.height ? *p.height / natural.height : kInfinity;
    double s = *image.contentMode == ContentMode::fit ? std::min(sx, sy) : std::max(sx, sy);
    if (std::isinf(s)) s = std::min(sx, sy);
    return {natural.width * s, natural.height * s};
}

CGSize measureUncached(Element& e, const ProposedSize& p) {
    const Node& node = *e.node;
    if (const auto* s = std::get_if<StackNode>(&node.payload)) {
        if (s->layered) {
            CGSize out{};
            for (Element* kid : e.children) {
                const CGSize z = measure(*kid, p);
                out = {std::max(out.width, z.width), std::max(out.height, z.height)};
            }
            return out;
        }
        return stackSize(*s, allocate(e, *s, p));
    }
    if (const auto* g = std::get_if<GridNode>(&node.payload)) {
        const GridLayout layout = gridLayout(e, *g, p);
        return {sum(layout.widths, g->horizontalSpacing), sum(layout.heights, g->verticalSpacing)};
    }
    if (const auto* s = std::get_if<SpacerNode>(&node.payload)) {
        const auto* stack = e.parent ? e.parent->as<StackNode>() : nullptr;
        auto length = [&](std::optional<double> offer) {
            if (s->fixedLength) return *s->fixedLength;
            return std::max(s->minLength, offer.value_or(s->minLength));
        };
        if (stack && !stack->layered) {
            return stack->axis == Axis::horizontal ? CGSize{length(p.width), 0}
                                                   : CGSize{0, length(p.height)};
        }
        return {length(p.width), length(p.height)};
    }
    if (const auto* t = std::get_if<TextNode>(&node.payload)) {
        const auto lines = textLines(*t, e.env, p.width);
        double width = 0;
        for (const auto& line : lines) width = std::max(width, typeface::width(line, e.env.font));
        if (p.width && !std::isinf(*p.width)) width = std::min(width, *p.width);
        return {width,
                typeface::metrics(e.env.font).lineHeight * static_cast<double>(lines.size())};
    }
    if (const auto* i = std::get_if<ImageNode>(&node.payload)) return imageSize(*i, e.env, p);
    if (std::get_if<ShapeNode>(&node.payload)) return {p.width.value_or(10), p.height.value_or(10)};
    if (std::get_if<SpinnerNode>(&node.payload)) {
        const double side = e.env.controlSize == ControlSize::small ? 16 : 32;
        return {side, side};
    }
    if (std::get_if<ButtonNode>(&node.payload)) {
        if (!e.child()) return {};
        const CGSize pad = buttonPadding(e.env);
        const CGSize z =
            measure(*e.child(), {minus(p.width, 2 * pad.width), minus(p.height, 2 * pad.height)});
        return {z.width + 2 * pad.width, z.height + 2 * pad.height};
    }
    if (const auto* f = std::get_if<FrameNode>(&node.payload)) {
        if (!isFlexible(*f)) {
            const ProposedSize childProposal{f->width ? f->width : p.width,
                                             f->height ? f->height : p.height};
            const CGSize z = e.child() ? measure(*e.child(), childProposal) : CGSize{};
            return {f->width.value_or(z.width), f->height.value_or(z.height)};
        }
        const ProposedSize childProposal{clampProposal(p.width, f->minWidth, f->maxWidth),
                                         clampProposal(p.height, f->minHeight, f->maxHeight)};
        const CGSize z = e.child() ? measure(*e.child(), childProposal) : CGSize{};
        return {flexibleAxis(p.width, z.width, f->minWidth, f->maxWidth),
                flexibleAxis(p.height, z.height, f->minHeight, f->maxHeight)};
    }
    if (const auto* pad = std::get_if<PaddingNode>(&node.payload)) {
        const EdgeInsets& in = pad->insets;
        const CGSize z = e.child() ? measure(*e.child(), {minus(p.width, in.leading + in.trailing),
                                                          minus(p.height, in.top + in.bottom)})
                                   : CGSize{};
        return {z.width + in.leading + in.trailing, z.height + in.top + in.bottom};
    }
    // Everything else lays out as its content.
    return e.child() ? measure(*e.child(), p) : CGSize{};
}

}  // namespace

CGSize symbolSize(const Font& font) { return {font.size, font.size}; }

std::vector<std::string> textLines(const TextNode& t, const Environment& env,
                                   std::optional<double> width) {
    std::vector<std::string> paragraphs;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = t.text.find('\n', start);
        paragraphs.push_back(t.text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const int limit = env.lineLimit;
    std::vector<std::string> lines;
    const bool wraps = width && !std::isinf(*width) && limit != 1;
    for (const auto& paragraph : paragraphs) {
        if (!wraps || typeface::width(paragraph, env.font) <= *width) {
            lines.push_back(paragraph);
            continue;
        }
        std::string line;
        std::size_t i = 0;
        while (i <= paragraph.size()) {
            const std::size_t space = paragraph.find(' ', i);
            const std::string word =
                paragraph.substr(i, space == std::string::npos ? space : space - i);
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && typeface::width(candidate, env.font) > *width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            if (space == std::string::npos) break;
            i = space + 1;
        }
        lines.push_back(line);
    }
    if (limit > 0 && static_cast<int>(lines.size()) > limit) lines.resize(limit);
    return lines;
}

CGSize measure(Element& e, const ProposedSize& p) {
    const int held = std::min(e.cached, 4);
    for (int i = 0; i < held; ++i) {
        if (e.proposals[i] == p) return e.answers[i];
    }
    const CGSize z = measureUncached(e, p);
    const int slot = e.cached % 4;
    e.proposals[slot] = p;
    e.answers[slot] = z;
    ++e.cached;
    return z;
}

void place(Element& e, const CGRect& rect) {
    e.frame = rect;
    const Node& node = *e.node;
    const ProposedSize offered{rect.size.width, rect.size.height};
    if (const auto* s = std::get_if<StackNode>(&node.payload)) {
        if (s->layered) {
            for (Element* kid : e.children)
                place(*kid, aligned(rect, measure(*kid, offered), s->alignment));
            return;
        }
        const auto sizes = allocate(e, *s, offered);
        const bool horizontal = s->axis == Axis::horizontal;
        double along = horizontal ? rect.origin.x : rect.origin.y;
        for (std::size_t i = 0; i < e.children.size(); ++i) {
            const CGSize z = sizes[i];
            CGRect lane = horizontal ? CGRect{{along, rect.origin.y}, {z.width, rect.size.height}}
                                     : CGRect{{rect.origin.x, along}, {rect.size.width, z.height}};
            place(*e.children[i], aligned(lane, z, s->alignment));
            along += (horizontal ? z.width : z.height) + s->spacing;
        }
        return;
    }
    if (const auto* g = std::get_if<GridNode>(&node.payload)) {
        const GridLayout layout = gridLayout(e, *g, offered);
        const std::size_t columns = layout.widths.size();
        double y = rect.origin.y;
        for (std::size_t row = 0; row < layout.heights.size(); ++row) {
            double x = rect.origin.x;
            for (std::size_t c = 0; c < columns; ++c) {
                const std::size_t i = row * columns + c;
                if (i >= e.children.size()) break;
                const CGRect cell{{x, y}, {layout.widths[c], layout.heights[row]}};
                Element& kid = *e.children[i];
                place(kid, aligned(cell, measure(kid, {layout.widths[c], std::nullopt}),
                                   g->cellAlignment));
                x += layout.widths[c] + g->horizontalSpacing;
            }
            y += layout.heights[row] + g->verticalSpacing;
        }
        return;
    }
    if (!e.child()) return;
    if (std::get_if<ButtonNode>(&node.payload)) {
        const CGSize pad = buttonPadding(e.env);
        const CGRect inner{{rect.origin.x + pad.width, rect.origin.y + pad.height},
                           {rect.size.width - 2 * pad.width, rect.size.height - 2 * pad.height}};
        place(*e.child(), aligned(inner, measure(*e.child(), {inner.size.width, inner.size.height}),
                                  alignment::center));
        return;
    }
    if (const auto* f = std::get_if<FrameNode>(&node.payload)) {
        ProposedSize childProposal = offered;
        if (isFlexible(*f)) {
            childProposal = {clampProposal(rect.size.width, f->minWidth, f->maxWidth),
                             clampProposal(rect.size.height, f->minHeight, f->maxHeight)};
        }
        place(*e.child(), aligned(rect, measure(*e.child(), childProposal), f->alignment));
        return;
    }
    if (const auto* pad = std::get_if<PaddingNode>(&node.payload)) {
        const EdgeInsets& in = pad->insets;
        const CGRect inner{{rect.origin.x + in.leading, rect.origin.y + in.top},
                           {std::max(0.0, rect.size.width - in.leading - in.trailing),
                            std::max(0.0, rect.size.height - in.top - in.bottom)}};
        place(*e.child(), aligned(inner, measure(*e.child(), {inner.size.width, inner.size.height}),
                                  alignment::center));
        return;
    }
    if (const auto* layer = std::get_if<LayerNode>(&node.payload)) {
        place(*e.children[0], rect);
        if (e.children.size() > 1)
            place(*e.children[1],
                  aligned(rect, measure(*e.children[1], offered), layer->alignment));
        return;
    }
    place(*e.child(), aligned(rect, measure(*e.child(), offered), alignment::center));
}

}  // namespace platform::ui::detail
