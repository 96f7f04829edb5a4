#include "platform/skylight/DynamicLoader.h"

#include <array>
#include <list>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/runtime/ProcessContext.h"
#include "platform/skylight/SkyLight.h"

namespace platform::skylight {

namespace {

// One opened framework; its address is the handle.
struct Image {
    std::string path;
};

struct Loaded {
    std::mutex mutex;
    std::list<Image> images;  // guarded by mutex; a list, so that handles stay put
};

constinit const runtime::ContextSlot<Loaded> loadedSlot{[] { return std::make_shared<Loaded>(); }};

Loaded& loaded() { return loadedSlot.get(); }

const Image* findImage(void* handle) {
    auto& l = loaded();
    std::lock_guard lock(l.mutex);
    for (const Image& image : l.images) {
        if (&image == handle) return &image;
    }
    return nullptr;
}

struct Export {
    std::string_view name;
    void* address;
};

// Function addresses travel as object pointers through dlsym, as on the platform (POSIX
// guarantees the round trip).
template <class F>
void* address(F* function) {
    return reinterpret_cast<void*>(function);
}

const std::array<Export, 7>& exports() {
    static const std::array<Export, 7> table = {{
        {"_SLPSSetFrontProcessWithOptions", address(&_SLPSSetFrontProcessWithOptions)},
        {"SLPSPostEventRecordTo", address(&SLPSPostEventRecordTo)},
        {"SLSSpaceCreate", address(&SLSSpaceCreate)},
        {"SLSSpaceSetAbsoluteLevel", address(&SLSSpaceSetAbsoluteLevel)},
        {"SLSShowSpaces", address(&SLSShowSpaces)},
        {"SLSSpaceAddWindowsAndRemoveFromSpaces", address(&SLSSpaceAddWindowsAndRemoveFromSpaces)},
        {kAXCreateWithRemoteTokenName, address(&ax::_AXUIElementCreateWithRemoteToken)},
    }};
    return table;
}

}  // namespace

void* dlopen(const char* path, int mode) {
    (void)mode;  // binding is immediate or lazy alike here: nothing is bound until looked up
    if (!path) return nullptr;
    auto backend = installedBackend();
    if (!backend || !backend->isLoadable(path)) return nullptr;
    auto& l = loaded();
    std::lock_guard lock(l.mutex);
    for (Image& image : l.images) {
        if (image.path == path) return &image;
    }
    return &l.images.emplace_back(Image{path});
}

void* dlsym(void* handle, const char* symbol) {
    if (!symbol) return nullptr;
    const Image* image = findImage(handle);
    if (!image) return nullptr;
    auto backend = installedBackend();
    if (!backend || !backend->hasSymbol(image->path, symbol)) return nullptr;
    for (const Export& e : exports()) {
        if (e.name == symbol) return e.address;
    }
    return nullptr;
}

int dlclose(void* handle) { return findImage(handle) ? 0 : -1; }

}  // namespace platform::skylight
