#include "platform/cg/ScreenCaptureAccess.h"

#include <mutex>
#include <utility>

namespace platform::cg {

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<ScreenCaptureBackend> backend;  // guarded by mutex
};

Installed& installed() {
    static Installed instance;
    return instance;
}

}  // namespace

void installScreenCaptureBackend(std::shared_ptr<ScreenCaptureBackend> backend) {
    auto& i = installed();
    std::shared_ptr<ScreenCaptureBackend> previous;  // released after the lock
    std::lock_guard lock(i.mutex);
    previous = std::exchange(i.backend, std::move(backend));
}

std::shared_ptr<ScreenCaptureBackend> installedScreenCaptureBackend() {
    auto& i = installed();
    std::lock_guard lock(i.mutex);
    return i.backend;
}

CGDirectDisplayID CGMainDisplayID() {
    const auto backend = installedScreenCaptureBackend();
    return backend ? backend->mainDisplayID() : kCGNullDirectDisplay;
}

bool CGPreflightScreenCaptureAccess() {
    const auto backend = installedScreenCaptureBackend();
    return backend && backend->screenCaptureAccess(false);
}

bool CGRequestScreenCaptureAccess() {
    const auto backend = installedScreenCaptureBackend();
    return backend && backend->screenCaptureAccess(true);
}

CGDisplayStreamRef CGDisplayStreamCreateWithDispatchQueue(
    CGDirectDisplayID display, std::size_t outputWidth, std::size_t outputHeight,
    std::int32_t pixelFormat, const cf::DictionaryRef& properties, runtime::Executor queue,
    CGDisplayStreamFrameAvailableHandler handler) {
    if (outputWidth == 0 || outputHeight == 0) return nullptr;
    const auto backend = installedScreenCaptureBackend();
    if (!backend || !backend->createDisplayStream(display, outputWidth, outputHeight, pixelFormat)) {
        return nullptr;
    }
    return std::make_shared<const CGDisplayStream>(CGDisplayStream::Parameters{
        display, outputWidth, outputHeight, pixelFormat, properties, std::move(queue),
        std::move(handler)});
}

}  // namespace platform::cg
