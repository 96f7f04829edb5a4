/*
 * Forwards each screen-capture entry point to the backend in one process-wide slot. Each call
 * takes its own strong reference first, so the backend stays alive until the call returns even if
 * it is replaced meanwhile. With no backend every query gives the empty answer: the null display,
 * no grant, no stream.
 */
#include "platform/cg/ScreenCaptureAccess.h"

#include <utility>

#include "platform/cf/BackendSlot.h"

namespace platform::cg {

namespace {

// Constant-initialised, so it is ready before any static constructor can call an entry point.
constinit cf::BackendSlot<ScreenCaptureBackend> screenCaptureSlot;

}  // namespace

void installScreenCaptureBackend(std::shared_ptr<ScreenCaptureBackend> backend) {
    screenCaptureSlot.install(std::move(backend));
}

std::shared_ptr<ScreenCaptureBackend> installedScreenCaptureBackend() { return screenCaptureSlot.installed(); }

CGDirectDisplayID CGMainDisplayID() {
    const auto backend = installedScreenCaptureBackend();
    return backend ? backend->mainDisplayID() : kCGNullDirectDisplay;
}

bool CGPreflightScreenCaptureAccess() {
    const auto backend = installedScreenCaptureBackend();
    // Short-circuits so that an absent backend reads as no grant; passing true asks the backend to
    // prompt when the grant is missing.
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
    // Zero sizes are refused before the backend is asked, so a backend never sees them.
    if (outputWidth == 0 || outputHeight == 0) return nullptr;
    const auto backend = installedScreenCaptureBackend();
    if (!backend ||
        !backend->createDisplayStream(display, outputWidth, outputHeight, pixelFormat)) {
        return nullptr;
    }
    // The stream only records what it was made with; nothing here starts frame delivery.
    return std::make_shared<const CGDisplayStream>(
        CGDisplayStream::Parameters{display, outputWidth, outputHeight, pixelFormat, properties,
                                    std::move(queue), std::move(handler)});
}

}  // namespace platform::cg
