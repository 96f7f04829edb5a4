// The user-defaults file is the user's to edit and any program's to damage: any bytes as
// "defaults.json" must give a settings model that reads each setting as its stored value of the
// right kind or its default, a corrupt file must be kept aside unchanged under another name, and
// a write afterwards must leave a file that parses and reads back what was written, beside the
// other settings the file held.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "app/shell/AppSettings.h"
#include "platform/cf/CF.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

namespace cf = platform::cf;
namespace fs = std::filesystem;
using fuzzing::require;
using platform::foundation::NSUserDefaults;
using vistrel::AppSettings;
using Values = std::map<std::string, cf::TypeRef, std::less<>>;

// A folder of this process's own, made on first use and emptied before each input (in memory
// when /dev/shm is there: every write flushes the file to the disk).
const fs::path& folder() {
    static const fs::path made = [] {
        std::string pattern =
            (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
            "vistrel-defaults-fuzz-XXXXXX";
        require(::mkdtemp(pattern.data()) != nullptr, "a temporary folder can be made");
        std::atexit([] { fs::remove_all(folder()); });
        return fs::path(pattern);
    }();
    return made;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Each setting reads as the stored value when it is of the setting's kind, else as its default.
void checkReads(const AppSettings& settings, const Values& stored) {
    auto value = [&](std::string_view key) -> cf::TypeRef {
        auto it = stored.find(key);
        return it == stored.end() ? nullptr : it->second;
    };
    auto boolean = [&](std::string_view key, bool fallback) {
        return cf::bridgeToBool(value(key)).value_or(fallback);
    };
    auto number = [&](std::string_view key, double fallback) {
        auto n = cf::cast<cf::Number>(value(key));
        return n ? n->doubleValue() : fallback;
    };
    auto raw = [&](std::string_view key) {
        auto s = cf::cast<cf::String>(value(key));
        return s ? s->value() : std::string();
    };
    using K = AppSettings::Keys;
    require(settings.previewStageManagerGroups() == boolean(K::previewStageManagerGroups, true),
            "previewStageManagerGroups reads its value or true");
    require(settings.launchAtLogin() == boolean(K::launchAtLogin, false),
            "launchAtLogin reads its value or false");
    require(settings.showMinimizedWindows() == boolean(K::showMinimizedWindows, true),
            "showMinimizedWindows reads its value or true");
    require(settings.animationEnabled() == boolean(K::animationEnabled, true),
            "animationEnabled reads its value or true");
    require(settings.showFullSizePreview() == boolean(K::showFullSizePreview, false),
            "showFullSizePreview reads its value or false");
    require(sameNumber(settings.hoverDelay(), number(K::hoverDelay, 0.4)),
            "hoverDelay reads its number or 0.4");
    require(sameNumber(settings.thumbnailWidth(), number(K::thumbnailWidth, 200)),
            "thumbnailWidth reads its number or 200");
    require(sameNumber(settings.thumbnailHeight(), number(K::thumbnailHeight, 130)),
            "thumbnailHeight reads its number or 130");
    require(sameNumber(settings.fullSizeDelay(), number(K::fullSizeDelay, 0.5)),
            "fullSizeDelay reads its number or 0.5");
    require(sameNumber(settings.previewVerticalGap(), number(K::previewVerticalGap, 12)),
            "previewVerticalGap reads its number or 12");
    require(settings.panelTheme() == AppSettings::panelThemeFromRaw(raw(K::panelTheme))
                                         .value_or(AppSettings::PanelTheme::system),
            "panelTheme reads its raw value or system");
    require(settings.controlButtonStyle() ==
                AppSettings::controlButtonStyleFromRaw(raw(K::controlButtonStyle))
                    .value_or(AppSettings::WindowControlButtonStyle::classic),
            "controlButtonStyle reads its raw value or classic");
}

// One write chosen by the input, and the key it wrote.
std::string_view writeOne(AppSettings& settings, fuzzing::FuzzInput& in) {
    using K = AppSettings::Keys;
    switch (in.below(6)) {
        case 0:
            settings.setHoverDelay(in.number());
            return K::hoverDelay;
        case 1:
            settings.setThumbnailWidth(in.number());
            return K::thumbnailWidth;
        case 2:
            settings.setShowMinimizedWindows(in.boolean());
            return K::showMinimizedWindows;
        case 3:
            settings.setAnimationEnabled(in.boolean());
            return K::animationEnabled;
        case 4:
            settings.setPanelTheme(
                AppSettings::allPanelThemes[in.below(AppSettings::allPanelThemes.size())]);
            return K::panelTheme;
        default:
            settings.setPreviewVerticalGap(in.number());
            return K::previewVerticalGap;
    }
}

bool sameValue(const cf::TypeRef& a, const cf::TypeRef& b) {
    auto na = cf::cast<cf::Number>(a), nb = cf::cast<cf::Number>(b);
    if (na && nb) return sameNumber(na->doubleValue(), nb->doubleValue());
    return cf::CFEqual(a, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const auto& entry : fs::directory_iterator(folder())) fs::remove_all(entry.path());
    const fs::path file = folder() / "defaults.json";
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary) << text;

    const auto decoded = platform::foundation::decodeDefaults(text);
    NSUserDefaults defaults(file);
    AppSettings settings(defaults);
    if (decoded) {
        require(defaults.setAsideFile().empty(), "a readable file stays in place");
        checkReads(settings, *decoded);
    } else {
        require(!defaults.setAsideFile().empty(), "a corrupt file is set aside");
        require(contents(defaults.setAsideFile()) == text, "the set-aside file keeps its bytes");
        require(!fs::exists(file), "nothing stays at the corrupt file's place");
        checkReads(settings, {});
    }

    // The write's choices come from the input's own bytes, so the corpus stays plain files.
    fuzzing::FuzzInput in(data, size);
    const std::string_view key = writeOne(settings, in);
    require(defaults.persists(), "writes persist once the corrupt file is aside");
    const auto written = platform::foundation::decodeDefaults(contents(file));
    require(written.has_value(), "the file after a write parses");
    const NSUserDefaults reread(file);
    require(reread.setAsideFile().empty(), "the file after a write is not set aside");
    require(sameValue(reread.objectForKey(key), defaults.objectForKey(key)),
            "the written setting reads back");
    if (decoded) {
        for (const auto& [other, value] : *decoded) {
            if (other == key) continue;
            require(sameValue(reread.objectForKey(other), value), "the other settings stay");
        }
    }
    return 0;
}
