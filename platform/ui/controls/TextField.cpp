/*
 * Implements the text field node. `key` edits at a caret, a byte offset into the bound string that
 * moves along `characterBoundaries`. `update` and `focusChanged` keep an optional focus binding
 * and the host's focus in step. `draw` paints the focus ring, the bezel, the text or placeholder,
 * and the caret. The caret and the last-seen focus value live in an `Editing` value stored in the
 * element's record, so they outlast rebuilds of the node. The text itself lives only in the
 * binding: it is read afresh on each key and draw, and each edit writes the whole new string back.
 */
#include "platform/ui/controls/TextField.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/LocalizedString.h"
#include "platform/ui/Element.h"
#include "platform/ui/KeyEvent.h"
#include "platform/ui/controls/ControlLook.h"

namespace platform::ui {

namespace {

using detail::Element;

constexpr double kInset = 4;  // between the bezel and the text, each side
constexpr double kVerticalInset = 3;

// What the field keeps between builds: where the caret is, and the focus binding's value last
// seen (a change of it from the code moves the focus).
struct Editing {
    // `npos` means "at the end": `key` and `drawContent` clamp the caret to the text length, so a
    // new or refocused field puts the caret after the last character.
    std::size_t caret = std::string::npos;
    // This stays empty until a focus binding is first read, so the first `update` always treats
    // the binding's value as new.
    std::optional<bool> focusSeen;
};

// The element's editing state; a field that left the tree has none to keep.
Editing& editingOf(Element& e) {
    // Without a record, a thread-local scratch value is reset and returned on each call, so
    // anything written to it is lost.
    if (!e.record) {
        static thread_local Editing gone;
        gone = Editing{};
        return gone;
    }
    auto& slot = e.record->control;
    // A slot that is empty or holds some other type is replaced with fresh state.
    if (!slot.has_value() || !std::any_cast<Editing>(&slot)) slot = Editing{};
    return *std::any_cast<Editing>(&slot);
}

// This rejects Command and Control chords, and any text containing a C0 control byte or DEL. Bytes
// of 0x80 and above pass, so multibyte characters are accepted.
bool isTyped(const KeyEvent& event) {
    if (event.characters.empty() || event.has(KeyModifierCommand) || event.has(KeyModifierControl))
        return false;
    for (unsigned char c : event.characters) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

class TextFieldNode final : public Node {
  public:
    Binding<std::string> text{[] { return std::string(); }, nullptr};
    std::string placeholder;
    TextFieldOptions options;

    bool isModifier() const override { return false; }
    std::string kind(const Element&) const override { return "textField"; }
    bool hitsItself(const Element&, CGPoint) const override { return true; }
    bool isFocusable() const override { return true; }
    // The alignment stands in the field's environment, where inspection reads it.
    void adjustEnvironment(detail::Environment& env) const override {
        env.textAlignment = options.alignment;
    }
    void inspect(detail::Inspection& i, const Element&) const override {
        i.text = text.get();
        i.content = true;
        i.hasFont = true;
    }

    // The width defaults to 120, as in the slider; the height is one line plus the vertical
    // insets.
    CGSize measure(Element& e, const ProposedSize& p) const override {
        double width = p.width.value_or(120);
        if (std::isinf(width)) width = 120;
        return {width, typeface::metrics(e.env.font).lineHeight + 2 * kVerticalInset};
    }

    // The baseline is measured from the top of the frame.
    std::optional<double> firstBaseline(const Element& e) const override {
        return kVerticalInset + typeface::metrics(e.env.font).ascent;
    }

    // This acts only when a focus binding is set and its value differs from the last one seen. If
    // the host's focus already matches, nothing happens. Otherwise the move is queued as a hook
    // that runs after the build, to this element when the binding says true and to identity 0 when
    // it says false.
    void update(detail::BuildPass& pass, Element& e, detail::Record&, bool,
                std::optional<Animation>&) const override {
        if (!options.focused) return;
        Editing& editing = editingOf(e);
        const bool wanted = options.focused->get();
        if (editing.focusSeen == wanted) return;
        editing.focusSeen = wanted;
        const bool has = pass.core.focusedIdentity == e.identity;
        if (wanted == has) return;
        const std::uint64_t to = wanted ? e.identity : 0;
        detail::HostCore* core = &pass.core;
        pass.hooks.push_back([core, to] { detail::moveFocus(*core, to); });
    }

    // Recording `focused` in `focusSeen` before writing the binding means the next `update` sees
    // no change. Without this, it would take the new value for a change made by the code and move
    // the focus again.
    void focusChanged(Element& e, bool focused) const override {
        Editing& editing = editingOf(e);
        editing.caret = std::string::npos;  // at the end when it comes back
        editing.focusSeen = focused;
        if (options.focused) options.focused->set(focused);
    }

    bool key(Element& e, const KeyEvent& event) const override {
        std::string value = text.get();
        Editing& editing = editingOf(e);
        // The caret is clamped because the bound text may have been shortened outside the field.
        std::size_t caret = std::min(editing.caret, value.size());
        const auto bounds = characterBoundaries(value);
        // Returns the last boundary strictly below `at`, or 0. With boundaries {0, 1, 3} and a
        // caret at 3, this gives 1.
        auto before = [&](std::size_t at) {
            auto it = std::lower_bound(bounds.begin(), bounds.end(), at);
            return it == bounds.begin() ? 0 : *(it - 1);
        };
        // Returns the first boundary strictly above `at`, or the text's end. With {0, 1, 3} and
        // `at` 1, this gives 3.
        auto after = [&](std::size_t at) {
            auto it = std::upper_bound(bounds.begin(), bounds.end(), at);
            return it == bounds.end() ? value.size() : *it;
        };
        switch (event.keyCode) {
            // Return is consumed even when there is no `onSubmit`.
            case keycode::returnKey:
                if (options.onSubmit) options.onSubmit();
                return true;
            case keycode::leftArrow:
                editing.caret = before(caret);
                return true;
            case keycode::rightArrow:
                editing.caret = after(caret);
                return true;
            // At caret 0, `before` returns 0, so nothing is erased, but the binding is still
            // written.
            case keycode::deleteBackward: {
                const std::size_t from = before(caret);
                value.erase(from, caret - from);
                editing.caret = from;
                text.set(std::move(value));
                return true;
            }
            default:
                break;
        }
        // Keys that are neither handled nor typed return false, so the host can use them.
        if (!isTyped(event)) return false;
        value.insert(caret, event.characters);
        // The caret moves past every inserted byte.
        editing.caret = caret + event.characters.size();
        text.set(std::move(value));
        return true;
    }

    void draw(detail::DrawPass& pass, const Element& e) const override {
        cairo_t* cr = pass.cr;
        const CGRect& f = e.frame;
        const double alpha = e.env.disabled ? controlLook::kDisabledOpacity : 1;
        if (e.focused) {
            // The ring's path lies 1.5 outside the frame and its stroke is 3 wide, so it covers
            // the band from the frame's edge to 3 outside it.
            detail::shapePath(
                cr, Shape::roundedRectangle(controlLook::kCornerRadius + 1.5),
                {{f.origin.x - 1.5, f.origin.y - 1.5}, {f.size.width + 3, f.size.height + 3}});
            detail::setSource(cr, detail::resolved(Paint::accent().opacity(0.55), e.env));
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
        }
        detail::shapePath(cr, Shape::roundedRectangle(controlLook::kCornerRadius), f);
        RGBA fill = detail::resolved(controlLook::bezelFill(e.env.scheme), e.env);
        fill.alpha *= alpha;
        detail::setSource(cr, fill);
        // The preserved path is reused for the border stroke. Only the fill is dimmed when the
        // field is disabled.
        cairo_fill_preserve(cr);
        detail::setSource(cr, detail::resolved(controlLook::bezelBorder(), e.env));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        drawContent(pass, e, alpha);
    }

  private:
    void drawContent(detail::DrawPass& pass, const Element& e, double alpha) const {
        cairo_t* cr = pass.cr;
        const CGRect& f = e.frame;
        const std::string value = text.get();
        const Font& font = e.env.font;
        const FontMetrics m = typeface::metrics(font);
        const double room = std::max(0.0, f.size.width - 2 * kInset);
        // This only reads the state and never creates it; with no state, the caret sits at the
        // end.
        const Editing* editing = e.record ? std::any_cast<Editing>(&e.record->control) : nullptr;
        const std::size_t caret = std::min(editing ? editing->caret : value.size(), value.size());
        const double caretX = typeface::width(std::string_view(value).substr(0, caret), font);
        // Scrolled so that the caret stays in view.
        const double scroll = e.focused ? std::max(0.0, caretX - room) : 0;
        // When the text is empty, the placeholder's width is used, so the alignment applies to the
        // placeholder too. Text wider than the room leaves no slack, and then the alignment has no
        // effect.
        const double slack =
            std::max(0.0, room - typeface::width(value.empty() ? placeholder : value, font));
        const double shift = e.env.textAlignment == TextAlignment::trailing ? slack
                             : e.env.textAlignment == TextAlignment::center ? slack / 2
                                                                            : 0;
        cairo_save(cr);
        // The clip is the area between the side insets, over the full height, so scrolled text is
        // cut off at the insets.
        cairo_rectangle(cr, f.origin.x + kInset, f.origin.y, room, f.size.height);
        cairo_clip(cr);
        if (cairo_font_face_t* face = typeface::face(font)) cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, font.size);
        const double x = f.origin.x + kInset + shift - scroll;
        const double baseline = f.origin.y + kVerticalInset + m.ascent;
        RGBA ink = value.empty() ? detail::resolved(Paint::secondary(), e.env)
                                 : detail::foregroundOf(e.env);
        ink.alpha *= alpha;
        detail::setSource(cr, ink);
        cairo_move_to(cr, x, baseline);
        platform::ui::typeface::showText(cr, value.empty() ? placeholder.c_str() : value.c_str());
        if (e.focused) {
            detail::setSource(cr, detail::foregroundOf(e.env));
            // Kept inside the clip when it stands at the trailing edge.
            const double at = std::min(x + caretX, f.origin.x + kInset + room - 1);
            cairo_rectangle(cr, at, f.origin.y + kVerticalInset, 1, m.lineHeight);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }
};

}  // namespace

View textField(std::string placeholderKey, Binding<std::string> text, TextFieldOptions options) {
    TextFieldNode n;
    n.text = std::move(text);
    // The placeholder is localised once, when the view is made.
    n.placeholder = platform::foundation::NSLocalizedString(placeholderKey);
    n.options = std::move(options);
    return makeNode(std::move(n));
}

}  // namespace platform::ui
