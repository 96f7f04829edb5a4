/*
 * Serves ScreenCaptureKit's shareable-content request from the World. Under the World's lock it
 * counts the request, then picks a scripted failure, a declined grant or the window list, and
 * journals the outcome. The completion then goes to the backend's own queue, delayed when the
 * scripted latency is positive. The window list follows the World's one stacking order. Own
 * windows get flipped frames and the own application as owner; other windows carry their server
 * title, layer and process name; scripted raw windows come last.
 */
#include "sim/SimScreenCapture.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "sim/Flip.h"
#include "sim/Installation.h"
#include "sim/World.h"

namespace sim {

namespace sck = platform::sck;

namespace {

std::string flagText(bool value) { return value ? "true" : "false"; }

}  // namespace

SimScreenCapture::SimScreenCapture(World& world)
    : world_(world), answers_("sim.screenCapture.answers") {}

void SimScreenCapture::installInto(World& world, Installation& installation) {
    installation.put(std::make_shared<SimScreenCapture>(world), sck::installBackend,
                     sck::installedBackend);
}

void SimScreenCapture::getShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                                           sck::SCShareableContentCompletionHandler handler) {
    std::optional<sck::SCStreamError> error;
    std::vector<sck::SCWindow> windows;
    Duration latency{0};
    {
        auto lock = world_.lock();
        ScreenCaptureState& state = world_.capture().shareableContentLocked();
        ++state.requests;
        latency = state.latency;
        // A scripted failure takes precedence over the permission check, so a test can fail the
        // call even while Screen Recording is granted.
        if (state.failure) {
            error = sck::SCStreamError{*state.failure};
        } else if (!world_.permissions().screenCaptureGrantedLocked()) {
            error = sck::SCStreamError{sck::SCStreamErrorUserDeclined};
        } else {
            // With no own application set, this process's pid is used as the owner of own windows;
            // if no such process is known the owner's name is empty.
            const pid_t ownPid = world_.ownApplicationLocked().value_or(getpid());
            const World::Process* ownProcess = world_.findProcess(ownPid);
            const double height = world_.mainDisplayHeightLocked();
            windows.reserve(world_.stackingLocked().size() + state.rawWindows.size());
            for (CGWindowID id : world_.stackingLocked()) {
                if (const OwnWindow* own = world_.findOwnWindow(id)) {
                    if (onScreenWindowsOnly && !own->state.visible) continue;
                    windows.emplace_back(sck::SCWindow::Fields{
                        .windowID = id,
                        .frame = flip(own->state.frame, height),
                        .title = own->state.title.empty()
                                     ? std::nullopt
                                     : std::optional<std::string>(own->state.title),
                        .windowLayer = own->state.level,
                        .isOnScreen = own->state.visible,
                        .owningApplication = sck::SCRunningApplication(
                            ownPid, ownProcess ? ownProcess->state.name : ""),
                    });
                    continue;
                }
                // An id that is not an own window must name a World window whose process is still
                // known, since both lookups are dereferenced directly.
                const WindowState& w = (*world_.findWindow(id));
                const bool onScreen = world_.onScreenLocked(w);
                if (onScreenWindowsOnly && !onScreen) continue;
                windows.emplace_back(sck::SCWindow::Fields{
                    .windowID = w.id,
                    .frame = w.frame,
                    .title = w.serverTitle,
                    .windowLayer = w.layer,
                    .isOnScreen = onScreen,
                    .owningApplication =
                        sck::SCRunningApplication(w.pid, world_.findProcess(w.pid)->state.name),
                });
            }
            // Raw windows skip the onScreenWindowsOnly filter and follow all stacked windows.
            windows.insert(windows.end(), state.rawWindows.begin(), state.rawWindows.end());
        }
        world_.record({"sck", "getShareableContent", 0, "", std::nullopt,
                       "excludeDesktopWindows=" + flagText(excludeDesktopWindows) +
                           ", onScreenWindowsOnly=" + flagText(onScreenWindowsOnly),
                       error ? static_cast<int>(error->code) : 0});
    }
    // The content is made now; only its delivery waits.
    auto content =
        error ? nullptr : std::make_shared<const sck::SCShareableContent>(std::move(windows));
    // On failure the handler receives null content with the error, and on success the content with
    // no error. Both are captured by value, so the answer outlives this call.
    auto answer = [handler = std::move(handler), content = std::move(content), error] {
        handler(content, error);
    };
    if (latency > Duration{0}) {
        answers_.asyncAfter(latency, std::move(answer));
    } else {
        answers_.async(std::move(answer));
    }
}

}  // namespace sim
