// The panel decides whether to rebuild by comparing signatures of its windows, and a window's
// frame comes from another application: any double, NaN and the infinities included. A
// signature must name each window's id, flags and the whole-number parts of its frame in a form
// that reads back: each part is "nan", "inf", "-inf" or a decimal integer equal to the part cut
// toward zero (-0 written "0"), and a list's signature is the windows' signatures joined by "|",
// so two lists that differ in any part never share a signature.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/panel/PreviewPanelController.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

namespace cg = platform::cg;
using fuzzing::FuzzInput;
using fuzzing::require;
using vistrel::PreviewPanelController;
using vistrel::WindowInfo;

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Whether `part` is what the signature must write for `value`.
bool namesWholePart(const std::string& part, double value) {
    if (std::isnan(value)) return part == "nan";
    if (std::isinf(value)) return part == (value > 0 ? "inf" : "-inf");
    if (part.empty() || part == "-" || part == "-0") return false;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (!(c >= '0' && c <= '9') && !(i == 0 && c == '-')) return false;
    }
    if (part.size() > 1 && part[0] == '0') return false;
    // Every whole double is written exactly, so it reads back to the same double.
    const double whole = std::trunc(value);
    return std::strtod(part.c_str(), nullptr) == (whole == 0 ? 0.0 : whole);
}

void checkOne(const WindowInfo& window, const std::string& signature) {
    const auto fields = split(signature, ':');
    require(fields.size() == 4, "a signature has four fields");
    require(fields[0] == std::to_string(window.id()), "the first field is the id");
    require(fields[1] == (window.isMinimized() ? "1" : "0"), "the second is the minimised flag");
    require(fields[2] == (window.isActive() ? "1" : "0"), "the third is the active flag");
    const auto parts = split(fields[3], ',');
    require(parts.size() == 4, "the frame has four parts");
    const cg::CGRect& f = window.frame();
    require(namesWholePart(parts[0], cg::CGRectGetMinX(f)), "x is its whole part");
    require(namesWholePart(parts[1], cg::CGRectGetMinY(f)), "y is its whole part");
    require(namesWholePart(parts[2], cg::CGRectGetWidth(f)), "the width is its whole part");
    require(namesWholePart(parts[3], cg::CGRectGetHeight(f)), "the height is its whole part");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    std::vector<WindowInfo> windows;
    const std::size_t count = in.below(5);
    for (std::size_t i = 0; i < count; ++i) {
        WindowInfo::Fields fields;
        fields.id = in.integer<cg::CGWindowID>();
        fields.isMinimized = in.boolean();
        fields.isActive = in.boolean();
        const double x = in.number();
        const double y = in.number();
        const double w = in.number();
        const double h = in.number();
        fields.frame = {{x, y}, {w, h}};
        windows.emplace_back(std::move(fields));
    }
    for (const WindowInfo& window : windows)
        checkOne(window, PreviewPanelController::windowSignature(window));

    const std::string list = PreviewPanelController::windowListSignature(windows);
    if (windows.empty()) {
        require(list.empty(), "no windows, no signature");
        return 0;
    }
    const auto each = split(list, '|');
    require(each.size() == windows.size(), "one signature per window, joined by |");
    for (std::size_t i = 0; i < windows.size(); ++i)
        require(each[i] == PreviewPanelController::windowSignature(windows[i]),
                "the list keeps the windows' order");
    return 0;
}
