// The application's main bundle: its information dictionary (name, identifier, versions, icon
// file) and its resources, found by name. A resource name is a plain name: one that holds a
// path separator or "..", or is empty, finds nothing and never reaches the bundle, so a name
// cannot lead out of the bundle's resources. The bundle backend (installed by the host; the
// simulated machine provides it) holds the contents; without one the dictionary is empty and
// every look-up misses.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cf/Image.h"
#include "platform/cf/Object.h"

namespace platform::foundation {

class BundleBackend {
  public:
    virtual ~BundleBackend() = default;
    // The information-dictionary value under `key`; null when absent.
    virtual platform::cf::TypeRef infoValue(std::string_view key) = 0;
    // The image resource `name` (a plain name) and its size in points; null when absent.
    struct ImageResource {
        platform::cf::ImageRef bitmap;
        double width = 0, height = 0;
    };
    virtual std::optional<ImageResource> imageResource(std::string_view name) = 0;
};

void installBundleBackend(std::shared_ptr<BundleBackend> backend);
std::shared_ptr<BundleBackend> installedBundleBackend();

// Whether `name` may name a resource: not empty, no path separator, no "..".
bool isPlainResourceName(std::string_view name);

class NSBundle {
  public:
    static NSBundle& mainBundle();

    // The value under `key`; null when absent.
    platform::cf::TypeRef objectForInfoDictionaryKey(std::string_view key) const;
    // The value under `key` when it is a string.
    std::optional<std::string> stringForInfoDictionaryKey(std::string_view key) const;
    std::optional<std::string> bundleIdentifier() const;

  private:
    NSBundle() = default;
};

}  // namespace platform::foundation
