// The application's main bundle on the simulated machine: its information dictionary
// ("CFBundleName" "Vistrel 2", "CFBundleIdentifier" "com.example.vistrel",
// "CFBundleShortVersionString" "2.0", "CFBundleVersion" "1", "CFBundleIconFile" "AppIcon") and
// its image resources: "StatusIcon", our own template artwork for the menu bar (two window
// outlines stacked behind a filled window, black on clear, 18 points a side), and "AppIcon", the
// application's icon (128 points). Tests change both (setInfoValue, setImageResource; null
// removes). Journals each resource look-up in the area "foundation": "imageForResource" with the
// name, result 1 when found.
//
// Not simulated: localised resources, other resource kinds than images, several
// representations of one image, and bundles other than the main one.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/cf/Image.h"
#include "platform/cf/Object.h"
#include "platform/foundation/NSBundle.h"

namespace sim {

class Kernel;
class Installation;

class Bundle {
  public:
    explicit Bundle(Kernel& kernel);
    ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    // The information-dictionary value under `key`; null removes it.
    void setInfoValue(std::string_view key, platform::cf::TypeRef value);
    // The image resource `name` of `size` points a side; a null bitmap removes it.
    void setImageResource(std::string_view name, platform::cf::ImageRef bitmap, double size);

    // Puts the bundle backend in.
    void installInto(Installation& installation);

  private:
    class Backend;
    using ImageResource = platform::foundation::BundleBackend::ImageResource;

    Kernel& kernel_;
    // Guarded by the kernel's lock.
    std::map<std::string, platform::cf::TypeRef, std::less<>> info_;
    std::map<std::string, ImageResource, std::less<>> images_;
};

// The "StatusIcon" artwork, `pixels` a side.
platform::cf::ImageRef drawStatusIcon(int pixels);

}  // namespace sim
