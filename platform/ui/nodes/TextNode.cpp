// Text: measured and drawn with the environment's font (its bold runs in that font's bold
// face), wrapped at spaces to the width it is offered unless limited to one line, a run going
// on across a break; a line wider than its frame is cut with an ellipsis at the environment's
// truncation mode, and lines past the line limit are not shown.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/LocalizedString.h"
#include "platform/ui/Element.h"
#include "platform/ui/TextTruncation.h"

namespace platform::ui {

namespace {

using detail::Element;
using detail::Environment;

// The node's facts are its payload (a TextNode), which callers may read.
class TextLeafNode final : public Node {
  public:
    explicit TextLeafNode(TextNode facts) { payload = std::move(facts); }
    const TextNode& facts() const { return std::get<TextNode>(payload); }

    bool isModifier() const override { return false; }
    std::string kind(const Element&) const override { return "text"; }
    void adjustEnvironment(Environment& env) const override {
        env.textAlignment = facts().multilineAlignment;
    }
    bool hitsItself(const Element&, CGPoint) const override { return true; }

    CGSize measure(Element& e, const ProposedSize& p) const override {
        const auto shown = lines(e.env, p.width);
        double width = 0;
        for (const Line& line : shown) width = std::max(width, widthOf(line, e.env.font));
        if (p.width && !std::isinf(*p.width)) width = std::min(width, *p.width);
        return {width,
                typeface::metrics(e.env.font).lineHeight * static_cast<double>(shown.size())};
    }

    std::optional<double> firstBaseline(const Element& e) const override {
        return typeface::metrics(e.env.font).ascent;
    }

    void inspect(detail::Inspection& i, const Element&) const override {
        i.text = facts().text;
        i.textKey = facts().key;
        i.boldRuns = &facts().boldRuns;
        i.content = true;
        i.hasFont = true;
    }
    std::vector<StyledText> shownLines(const Element& e) const override { return drawnLines(e); }

    // Each line piece by piece, a bold run in the bold face after the plain text before it.
    void draw(detail::DrawPass& pass, const Element& e) const override {
        cairo_t* cr = pass.cr;
        cairo_font_face_t* face = typeface::face(e.env.font);
        const FontMetrics m = typeface::metrics(e.env.font);
        detail::setSource(cr, detail::foregroundOf(e.env));
        if (face) cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, e.env.font.size);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
        const Font boldFont = e.env.font.bold();
        cairo_font_face_t* boldFace = typeface::face(boldFont);
        bool inBold = false;
        double y = e.frame.origin.y + m.ascent;
        for (const StyledText& line : drawnLines(e)) {
            const double w = typeface::width(line.text, line.bold, e.env.font);
            double x = e.frame.origin.x;
            const TextAlignment alignment = facts().multilineAlignment;
            if (alignment == TextAlignment::center) x += (e.frame.size.width - w) / 2;
            if (alignment == TextAlignment::trailing) x += e.frame.size.width - w;
            forEachPiece(line.text, line.bold, [&](std::string_view piece, bool bold) {
                if (bold != inBold) {
                    if (cairo_font_face_t* f = bold ? boldFace : face) cairo_set_font_face(cr, f);
                    inBold = bold;
                }
                const std::string shown(piece);
                cairo_move_to(cr, x, y);
                platform::ui::typeface::showText(cr, shown.c_str());
                x += typeface::width(piece, bold ? boldFont : e.env.font);
            });
            y += m.lineHeight;
        }
    }

  private:
    // A line as the bytes [begin, end) of the text.
    struct Line {
        std::size_t begin = 0, end = 0;
        bool empty() const { return begin == end; }
    };

    std::string_view textOf(Line line) const {
        return std::string_view(facts().text).substr(line.begin, line.end - line.begin);
    }
    std::vector<TextRange> runsOf(Line line) const {
        return runsWithin(facts().boldRuns, line.begin, line.end);
    }
    double widthOf(Line line, const Font& font) const {
        return typeface::width(textOf(line), runsOf(line), font);
    }

    // The lines as laid out in the frame, each cut to its width.
    std::vector<StyledText> drawnLines(const Element& e) const {
        std::vector<StyledText> out;
        for (const Line& line : lines(e.env, e.frame.size.width + 0.01)) {
            StyledText shown{std::string(textOf(line)), runsOf(line)};
            if (typeface::width(shown.text, shown.bold, e.env.font) > e.frame.size.width + 0.5)
                shown = truncatedLine(shown.text, shown.bold, e.env.font, e.frame.size.width,
                                      e.env.truncation);
            out.push_back(std::move(shown));
        }
        return out;
    }

    // Lines as laid out in `width` (absent: one line per paragraph).
    std::vector<Line> lines(const Environment& env, std::optional<double> width) const {
        const std::string_view all = facts().text;
        std::vector<Line> paragraphs;
        for (std::size_t at = 0;;) {
            const std::size_t end = all.find('\n', at);
            paragraphs.push_back({at, end == std::string_view::npos ? all.size() : end});
            if (end == std::string_view::npos) break;
            at = end + 1;
        }
        const int limit = env.lineLimit;
        std::vector<Line> out;
        const bool wraps = width && !std::isinf(*width) && limit != 1;
        for (const Line& paragraph : paragraphs) {
            if (limit > 0 && static_cast<int>(out.size()) >= limit) break;
            if (!wraps || widthOf(paragraph, env.font) <= *width) {
                out.push_back(paragraph);
                continue;
            }
            wrap(paragraph, env.font, *width, out);
        }
        if (limit > 0 && static_cast<int>(out.size()) > limit) out.resize(limit);
        return out;
    }

    // Breaks a paragraph at spaces, each line as many words as fit (a word wider than the
    // width alone on its line). The space at a break belongs to neither line.
    void wrap(Line paragraph, const Font& font, double width, std::vector<Line>& out) const {
        const std::string_view text = facts().text;
        Line line{paragraph.begin, paragraph.begin};
        std::size_t i = paragraph.begin;
        while (true) {
            const std::size_t found = text.find(' ', i);
            const std::size_t space = std::min(found, paragraph.end);
            const Line word{i, space};
            const Line candidate = line.empty() ? word : Line{line.begin, word.end};
            if (!line.empty() && widthOf(candidate, font) > width) {
                out.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            if (space == paragraph.end) break;
            i = space + 1;
        }
        out.push_back(line);
    }
};

}  // namespace

View makeNode(TextNode text) {
    text.boldRuns = normalizedRuns(text.text, std::move(text.boldRuns));
    return makeNodeView(std::make_shared<TextLeafNode>(std::move(text)));
}

View text(std::string key) {
    TextNode facts;
    facts.text = platform::foundation::NSLocalizedString(key);
    facts.key = std::move(key);
    return makeNode(std::move(facts));
}

View verbatim(std::string s) {
    TextNode facts;
    facts.text = std::move(s);
    return makeNode(std::move(facts));
}

View View::multilineTextAlignment(TextAlignment alignment) const {
    return changedNode<TextLeafNode>(*this, [alignment](TextLeafNode& n) {
        std::get<TextNode>(n.payload).multilineAlignment = alignment;
    });
}

}  // namespace platform::ui
