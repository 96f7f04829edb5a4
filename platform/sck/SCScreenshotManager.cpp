/*
 * Gives the base Backend a capture that always refuses, and sends captureImageWithFilter to the
 * installed backend. With no backend installed, it answers SCStreamErrorFailedToStart on the
 * caller's thread.
 */
#include "platform/sck/SCScreenshotManager.h"

#include "platform/sck/Backend.h"

namespace platform::sck {

void Backend::captureImage(const SCContentFilter&, const SCStreamConfiguration&,
                           SCScreenshotCompletionHandler completionHandler) {
    completionHandler(nullptr, SCStreamError{SCStreamErrorFailedToStart});
}

void SCScreenshotManager::captureImageWithFilter(const SCContentFilter& filter,
                                                 const SCStreamConfiguration& configuration,
                                                 SCScreenshotCompletionHandler completionHandler) {
    // With no handler, nothing could receive an answer, so the request is dropped before any
    // backend is looked up.
    if (!completionHandler) return;
    const auto backend = installedBackend();
    if (!backend) {
        completionHandler(nullptr, SCStreamError{SCStreamErrorFailedToStart});
        return;
    }
    backend->captureImage(filter, configuration, std::move(completionHandler));
}

}  // namespace platform::sck
