// A grid of columns, filled row by row: fixed columns keep their width, flexible ones share
// what is left of the proposal (or, proposed nothing, are as wide as their widest cell); a row
// is as tall as its tallest cell.
#include <algorithm>
#include <cmath>

#include "platform/ui/Element.h"

namespace platform::ui {

namespace {

using detail::Element;

// The widths hold one entry per column (at least one); the heights hold one entry per row, which
// is the child count divided by the column count, rounded up.
struct GridTracks {
    std::vector<double> widths;
    std::vector<double> heights;
};

// Sums the tracks and adds one spacing between each pair of neighbours: widths {40, 60} with
// spacing 8 give 108. An empty list gives 0.
double tracksLength(const std::vector<double>& v, double spacing) {
    double total = 0;
    for (double x : v) total += x;
    if (!v.empty()) total += spacing * static_cast<double>(v.size() - 1);
    return total;
}

class GridNode final : public Node {
  public:
    std::vector<GridColumn> columns;
    double horizontalSpacing = 8;
    double verticalSpacing = 8;
    Alignment cellAlignment{};

    bool isModifier() const override { return false; }
    bool inspectsThrough(const Element&) const override { return false; }
    std::string kind(const Element&) const override { return "grid"; }
    void inspect(detail::Inspection& i, const Element&) const override {
        // Only the horizontal spacing is reported; the vertical spacing is not shown to the
        // inspector.
        i.spacing = horizontalSpacing;
    }

    CGSize measure(Element& e, const ProposedSize& p) const override {
        const GridTracks t = tracks(e, p);
        return {tracksLength(t.widths, horizontalSpacing),
                tracksLength(t.heights, verticalSpacing)};
    }

    void place(Element& e, const CGRect& rect) const override {
        // The tracks are recomputed from the given rect, so the widths match those that `measure`
        // found whenever the parent places at the size it measured.
        const GridTracks t = tracks(e, {rect.size.width, rect.size.height});
        const std::size_t count = t.widths.size();
        double y = rect.origin.y;
        for (std::size_t row = 0; row < t.heights.size(); ++row) {
            double x = rect.origin.x;
            for (std::size_t c = 0; c < count; ++c) {
                // Children fill the grid row by row: with 3 columns, child 4 lands in row 1,
                // column 1. The last row may be short, and the break ends it.
                const std::size_t i = row * count + c;
                if (i >= e.children.size()) break;
                const CGRect cell{{x, y}, {t.widths[c], t.heights[row]}};
                Element& kid = *e.children[i];
                // The cell is proposed its column width and no height, the same proposal `tracks`
                // used for the row heights, so the measured size fits the cell before it is
                // aligned.
                detail::place(
                    kid, detail::aligned(cell, detail::measure(kid, {t.widths[c], std::nullopt}),
                                         cellAlignment));
                x += t.widths[c] + horizontalSpacing;
            }
            y += t.heights[row] + verticalSpacing;
        }
    }

  private:
    GridTracks tracks(Element& e, const ProposedSize& p) const {
        // With no columns configured, the grid uses one flexible column, which also keeps the
        // divisions below away from zero.
        const std::size_t count = std::max<std::size_t>(1, columns.size());
        GridTracks out;
        out.widths.assign(count, 0);
        double fixed = 0;
        std::size_t flexible = 0;
        for (std::size_t c = 0; c < count; ++c) {
            if (c < columns.size() && columns[c].fixedWidth) {
                out.widths[c] = *columns[c].fixedWidth;
                fixed += out.widths[c];
            } else {
                ++flexible;
            }
        }
        // These are the gaps between columns: 3 columns with spacing 8 give 16.
        const double spacing = horizontalSpacing * static_cast<double>(count - 1);
        std::optional<double> share;
        // The flexible columns share the proposed width only when it is finite. For example, a
        // width of 300 with one fixed column of 100 and two flexible columns leaves (300 - 100 -
        // 16) / 2 = 92 each. A negative share is clamped to 0.
        if (flexible && p.width && !std::isinf(*p.width))
            share = std::max(0.0, (*p.width - fixed - spacing) / static_cast<double>(flexible));
        const std::size_t n = e.children.size();
        // 7 children in 3 columns make 3 rows; no children make 0 rows, so the grid measures with
        // a height of 0.
        const std::size_t rows = (n + count - 1) / count;
        for (std::size_t c = 0; c < count; ++c) {
            if (c < columns.size() && columns[c].fixedWidth) continue;
            if (share) {
                out.widths[c] = *share;
                continue;
            }
            // Without a share, a flexible column is as wide as its widest cell measured with no
            // proposal. A column with no cells stays 0 wide.
            for (std::size_t i = c; i < n; i += count)
                out.widths[c] = std::max(out.widths[c], detail::measure(*e.children[i], {}).width);
        }
        out.heights.assign(rows, 0);
        for (std::size_t i = 0; i < n; ++i) {
            // Heights are measured at the final column widths, so a cell that wraps in a narrower
            // column makes its row taller.
            const CGSize z = detail::measure(*e.children[i], {out.widths[i % count], std::nullopt});
            out.heights[i / count] = std::max(out.heights[i / count], z.height);
        }
        return out;
    }
};

}  // namespace

View grid(std::vector<GridColumn> columns, double horizontalSpacing, double verticalSpacing,
          std::vector<View> children, Alignment cellAlignment) {
    GridNode n;
    n.columns = std::move(columns);
    n.horizontalSpacing = horizontalSpacing;
    n.verticalSpacing = verticalSpacing;
    n.cellAlignment = cellAlignment;
    return makeNode(std::move(n), std::move(children));
}

}  // namespace platform::ui
