// Text: measured and drawn with the environment's font, wrapped at spaces to the width it is
// offered unless limited to one line; a line wider than its frame is cut with an ellipsis at
// the environment's truncation mode, and lines past the line limit are not shown.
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
        for (const auto& line : shown) width = std::max(width, typeface::width(line, e.env.font));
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
        i.content = true;
        i.hasFont = true;
    }
    std::vector<std::string> shownLines(const Element& e) const override { return drawnLines(e); }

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
        double y = e.frame.origin.y + m.ascent;
        for (const std::string& line : drawnLines(e)) {
            const double w = typeface::width(line, e.env.font);
            double x = e.frame.origin.x;
            const TextAlignment alignment = facts().multilineAlignment;
            if (alignment == TextAlignment::center) x += (e.frame.size.width - w) / 2;
            if (alignment == TextAlignment::trailing) x += e.frame.size.width - w;
            cairo_move_to(cr, x, y);
            cairo_show_text(cr, line.c_str());
            y += m.lineHeight;
        }
    }

  private:
    // The lines as laid out in the frame, each cut to its width.
    std::vector<std::string> drawnLines(const Element& e) const {
        auto shown = lines(e.env, e.frame.size.width + 0.01);
        for (std::string& line : shown) {
            if (typeface::width(line, e.env.font) > e.frame.size.width + 0.5)
                line = truncatedLine(line, e.env.font, e.frame.size.width, e.env.truncation);
        }
        return shown;
    }

    // Lines as laid out in `width` (absent: one line per paragraph).
    std::vector<std::string> lines(const Environment& env, std::optional<double> width) const {
        std::vector<std::string_view> paragraphs;
        std::string_view all = facts().text;
        while (true) {
            const std::size_t end = all.find('\n');
            paragraphs.push_back(all.substr(0, end));
            if (end == std::string_view::npos) break;
            all.remove_prefix(end + 1);
        }
        const int limit = env.lineLimit;
        std::vector<std::string> out;
        const bool wraps = width && !std::isinf(*width) && limit != 1;
        for (const auto paragraph : paragraphs) {
            if (limit > 0 && static_cast<int>(out.size()) >= limit) break;
            if (!wraps || typeface::width(paragraph, env.font) <= *width) {
                out.emplace_back(paragraph);
                continue;
            }
            wrap(paragraph, env.font, *width, out);
        }
        if (limit > 0 && static_cast<int>(out.size()) > limit) out.resize(limit);
        return out;
    }

    static void wrap(std::string_view paragraph, const Font& font, double width,
                     std::vector<std::string>& out) {
        std::string line;
        std::size_t i = 0;
        while (i <= paragraph.size()) {
            const std::size_t space = paragraph.find(' ', i);
            const std::string_view word =
                paragraph.substr(i, space == std::string_view::npos ? space : space - i);
            std::string candidate = line;
            if (!candidate.empty()) candidate += ' ';
            candidate += word;
            if (!line.empty() && typeface::width(candidate, font) > width) {
                out.push_back(std::move(line));
                line = std::string(word);
            } else {
                line = std::move(candidate);
            }
            if (space == std::string_view::npos) break;
            i = space + 1;
        }
        out.push_back(std::move(line));
    }
};

}  // namespace

View makeNode(TextNode text) {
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
