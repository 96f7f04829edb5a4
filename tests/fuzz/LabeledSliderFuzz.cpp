// What a person types into a settings row's number field is outside data: any bytes, committed in
// any locale, over any stored value, in each of the settings window's five rows. A commit stores
// the number the text reads as, clamped into the row's range, with one write, or writes nothing
// and keeps the value; the field then shows the value formatted. Committing the shown text again
// (a focus leaving the field unedited) keeps a value inside the range as the same text, and takes
// one beyond it to the nearest bound, wherever the locale shows plain digits with a point or a
// comma (elsewhere such a value stays or goes to that bound; a value that is not a number always
// stays); after that a further commit changes nothing, in every locale.
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <string_view>

#include "app/shell/LabeledSlider.h"
#include "platform/foundation/NSLocale.h"
#include "platform/ui/ViewHost.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

namespace ui = platform::ui;
using fuzzing::require;
using vistrel::LabeledSlider;

struct RowShape {
    ui::SliderRange range;
    double step;
    int fractionLength;
};
// The settings window's rows: the two delays, the two sizes and the gap.
constexpr RowShape kRows[] = {
    {{0.1, 1.0}, 0.05, 2}, {{100, 400}, 10, 0}, {{80, 300}, 10, 0},
    {{0.1, 2.0}, 0.05, 2}, {{-60, 80}, 1, 0},
};
constexpr std::string_view kLocales[] = {"en_US", "de_DE", "fr_CH", "de_CH", "sv_SE", "fi_FI",
                                         "ar_EG", "fa_IR", "hi_IN", "he_IL", "ja_JP", "es_ES"};

bool same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// A shown number the commit can read back: plain digits, a minus, a point or a comma.
bool readsBack(const std::string& shown) {
    static const std::regex plain("-?[0-9]+([.,][0-9]+)?");
    return std::regex_match(shown, plain);
}

// A row over a plain double, its writes counted.
struct Rig {
    Rig(const RowShape& shape, double stored)
        : value(stored),
          row{"Row",
              ui::Binding<double>([this] { return value; },
                                  [this](double v) {
                                      ++writes;
                                      value = v;
                                  }),
              shape.range,
              shape.step,
              "u",
              {shape.fractionLength}} {}
    // Commits `typed` (what the field holds) and answers what the field shows after it.
    std::string commit(std::string typed) {
        auto box = std::make_shared<ui::detail::StateBox>();
        box->value = std::move(typed);
        const ui::State<std::string> text(box, {});
        row.commitTextInput(text);
        return text.get();
    }

    double value;
    int writes = 0;
    LabeledSlider row;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::FuzzInput in(data, size);
    const std::uint8_t localeChoice = in.byte();
    const std::string locale = localeChoice < 224
                                   ? std::string(kLocales[localeChoice % std::size(kLocales)])
                                   : in.text(24);
    platform::foundation::NSLocale::setCurrentLocale(locale);
    const RowShape& shape = kRows[in.below(std::size(kRows))];
    const double stored = in.number();
    const std::string typed = in.text(255);
    Rig rig(shape, stored);
    const double lower = shape.range.lower, upper = shape.range.upper;

    const auto parsed = LabeledSlider::parseTypedNumber(typed);
    const std::string shown = rig.commit(typed);
    if (parsed) {
        require(!std::isnan(*parsed), "a text that reads as not a number does not parse");
        require(rig.writes == 1, "a text that parses is written once");
        require(same(rig.value, rig.row.clamped(*parsed)), "what is written is the number clamped");
        require(lower <= rig.value && rig.value <= upper, "what is written lies in the range");
    } else {
        require(rig.writes == 0, "a text that does not parse writes nothing");
        require(same(rig.value, stored), "a text that does not parse keeps the value");
    }
    require(shown == rig.row.formatStyle.format(rig.value), "the field shows the value formatted");

    // The focus leaves the field unedited: its text is committed as it stands.
    const double before = rig.value;
    const double nearest = before < lower ? lower : upper;
    const std::string again = rig.commit(shown);
    if (std::isnan(before)) {
        require(same(rig.value, before), "a value that is not a number stays");
    } else if (before < lower || before > upper) {
        // Infinity shows as a symbol that does not parse ("∞"), or as a word that does ("INF").
        require(same(rig.value, before) || rig.value == nearest,
                "a value beyond the range stays or goes to its nearest bound");
        require(!readsBack(shown) || rig.value == nearest,
                "a value beyond the range shown in plain digits goes to its nearest bound");
    } else if (readsBack(shown)) {
        require(again == shown, "a value in the range shows the same text after a commit");
        const double unit = std::pow(10.0, -shape.fractionLength);
        require(std::fabs(rig.value - before) <= unit / 2 + std::fabs(before) * 1e-15,
                "a value in the range moves by at most half a shown digit");
    }
    const double settled = rig.value;
    const std::string last = rig.commit(again);
    require(same(rig.value, settled) && last == again, "a commit of what a commit showed stays");
    return 0;
}
