/*
 * Answers the screen-capture framework's two requests from the simulated kernel: shareable content
 * and a single-window image. Each request takes the kernel's lock once to count or record itself,
 * read the capture area's latency and decide its answer. It then releases the lock and posts the
 * completion handler to the answers_ serial queue, delayed by that latency when it is positive.
 * contentLocked builds shareable content from the kernel's stacking order plus the capture area's
 * raw windows, and keeps it in content_ under a ContentQuestion key. Images are drawn on the
 * queue, outside the lock, from a DrawnWindow snapshot taken under it.
 */
#include "sim/capture/ScreenCaptureBackend.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/cg/CoordinateFlip.h"
#include "sim/Kernel.h"
#include "sim/capture/WindowCapture.h"
#include "sim/permissions/Permissions.h"

namespace sim {

namespace cf = platform::cf;
namespace cg = platform::cg;
namespace sck = platform::sck;

namespace {

// Spells a flag the way the journal name shows it, e.g. true gives "true".
std::string flagText(bool value) { return value ? "true" : "false"; }

}  // namespace

// Holds references only, so the kernel, capture area and permissions must outlive the backend;
// answers_ is the one queue both requests deliver on.
ScreenCaptureBackend::ScreenCaptureBackend(Kernel& kernel, Capture& capture,
                                           const Permissions& permissions)
    : kernel_(kernel),
      capture_(capture),
      permissions_(permissions),
      answers_("sim.screenCapture.answers") {}

// A failure set on the capture area wins over a missing grant, and content is built only when
// neither applies; excludeDesktopWindows reaches only the journal entry.
void ScreenCaptureBackend::getShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                                               sck::SCShareableContentCompletionHandler handler) {
    std::optional<sck::SCStreamError> error;
    sck::SCShareableContentRef content;
    Duration latency{0};
    {
        auto lock = kernel_.lock();
        ScreenCaptureState& state = capture_.shareableContentLocked();
        // Counted before any failure check, so failed requests show in the count too.
        ++state.requests;
        latency = state.latency;
        if (state.failure) {
            error = sck::SCStreamError{*state.failure};
        } else if (!permissions_.screenCaptureGrantedLocked()) {
            error = sck::SCStreamError{sck::SCStreamErrorUserDeclined};
        } else {
            content = contentLocked(onScreenWindowsOnly);
        }
        // The result is the error's code, or 0 when content is returned.
        kernel_.record({"sck", "getShareableContent", 0, "", std::nullopt,
                        "excludeDesktopWindows=" + flagText(excludeDesktopWindows) +
                            ", onScreenWindowsOnly=" + flagText(onScreenWindowsOnly),
                        error ? static_cast<int>(error->code) : 0});
    }
    // The content is made now; only its delivery waits.
    auto answer = [handler = std::move(handler), content = std::move(content), error] {
        // Runs on answers_ outside the kernel's lock; when error is set, content is still
        // default-constructed.
        handler(content, error);
    };
    // A zero latency still goes through the queue rather than calling the handler directly.
    if (latency > Duration{0}) {
        answers_.asyncAfter(latency, std::move(answer));
    } else {
        answers_.async(std::move(answer));
    }
}

sck::SCShareableContentRef ScreenCaptureBackend::contentLocked(bool onScreenWindowsOnly) {
    const std::vector<sck::SCWindow>& raw = capture_.shareableContentLocked().rawWindows;
    // Without an own application, getpid() is taken as the owner of own windows.
    const pid_t ownPid = kernel_.ownApplicationLocked().value_or(getpid());
    const double height = kernel_.mainDisplayHeightLocked();
    const ContentQuestion question{.ownWindows = kernel_.ownWindowsRevisionLocked(),
                                   .onScreenWindowsOnly = onScreenWindowsOnly,
                                   .rawWindows = raw.size(),
                                   .ownPid = ownPid,
                                   .height = height};
    // A hit returns the kept reference, the same content object as the last answer.
    if (const auto* kept = content_.findLocked(kernel_, question)) return *kept;
    const ProcessState* ownProcess = kernel_.processLocked(ownPid);
    std::vector<sck::SCWindow> windows;
    // Reserved for every stacked window plus every raw one, the size when nothing is filtered out.
    windows.reserve(kernel_.stackingLocked().size() + raw.size());
    for (CGWindowID id : kernel_.stackingLocked()) {
        if (const OwnWindow* own = kernel_.ownWindowLocked(id)) {
            // Own windows count as on screen by their visible flag alone.
            if (onScreenWindowsOnly && !own->state.visible) continue;
            windows.emplace_back(sck::SCWindow::Fields{
                .windowID = id,
                .frame = cg::flip(own->state.frame, height),
                .title = own->state.title.empty() ? std::nullopt
                                                  : std::optional<std::string>(own->state.title),
                .windowLayer = own->state.level,
                .isOnScreen = own->state.visible,
                .owningApplication =
                    sck::SCRunningApplication(ownPid, ownProcess ? ownProcess->name : ""),
            });
            // An own window is never also described as a server window.
            continue;
        }
        const WindowState& w = (*kernel_.windowLocked(id));
        // Server windows ask the kernel whether the window server shows them; their frames and
        // titles pass through unflipped and unchanged.
        const bool onScreen = kernel_.onScreenLocked(w);
        if (onScreenWindowsOnly && !onScreen) continue;
        windows.emplace_back(sck::SCWindow::Fields{
            .windowID = w.id,
            .frame = w.frame,
            .title = w.serverTitle,
            .windowLayer = w.layer,
            .isOnScreen = onScreen,
            .owningApplication =
                sck::SCRunningApplication(w.pid, kernel_.processLocked(w.pid)->name),
        });
    }
    // Raw windows go after the whole stack and are never filtered by onScreenWindowsOnly.
    windows.insert(windows.end(), raw.begin(), raw.end());
    // Keeps the new content under this question so the next equal question gets the same object.
    return content_.keepLocked(kernel_, question,
                               std::make_shared<const sck::SCShareableContent>(std::move(windows)));
}

// Records the configuration, snapshots the window as a DrawnWindow under the lock, then replies on
// answers_ after the shareable-content latency; the capture area's singleWindowAnswer picks the
// reply, and a missing grant forces the error answer.
void ScreenCaptureBackend::captureImage(const sck::SCContentFilter& filter,
                                        const sck::SCStreamConfiguration& configuration,
                                        sck::SCScreenshotCompletionHandler handler) {
    const cg::CGWindowID id = filter.window().windowID();
    SingleWindowCaptureAnswer answer;
    std::optional<DrawnWindow> drawn;
    Duration latency{0};
    {
        auto lock = kernel_.lock();
        WindowCaptureState& state = capture_.windowCapturesLocked();
        // Recorded before any check, so captures of unknown windows, zero sizes and declined
        // grants are all kept.
        state.singleWindowCaptures.push_back(
            {id, configuration.width(), configuration.height(), configuration.showsCursor(),
             configuration.ignoreGlobalClipDisplay(), configuration.ignoreShadowsSingleWindow()});
        answer = state.singleWindowAnswer;
        // Uses the shareable-content latency, so both requests wait the same time.
        latency = capture_.shareableContentLocked().latency;
        // An id the kernel does not know leaves drawn empty.
        const WindowState* w = kernel_.windowLocked(id);
        // An image without pixels is none.
        if (w && configuration.width() > 0 && configuration.height() > 0) {
            // The window at its own size, scaled into the configured image.
            drawn = drawnWindow(*w, kernel_.processLocked(w->pid)->colour);
            // A window under a point a side still fills the image it is asked for.
            drawn->width = std::max(1.0, drawn->width);
            drawn->height = std::max(1.0, drawn->height);
            // The image takes the configured pixel size, e.g. a window of 0.5 by 300 points at 800
            // by 600 becomes width 1, height 300 scaled into 800 by 600.
            drawn->imageWidth = configuration.width();
            drawn->imageHeight = configuration.height();
        }
        // Checked after the snapshot, so a declined grant still builds drawn but the reply ignores
        // it.
        if (!permissions_.screenCaptureGrantedLocked()) answer = SingleWindowCaptureAnswer::error;
        // The journal carries the window id; -3801 goes with the error answer, 0 with any other.
        kernel_.record({"sck", "captureImage", 0, "", id, "",
                        answer == SingleWindowCaptureAnswer::error ? -3801 : 0});
    }
    auto reply = [handler = std::move(handler), answer, drawn = std::move(drawn)] {
        if (answer == SingleWindowCaptureAnswer::error) {
            return handler(nullptr, sck::SCStreamError{sck::SCStreamErrorUserDeclined});
        }
        // Left default, so an answer other than image, or no snapshot, replies with an empty image
        // and no error.
        cf::CGImageRef image;
        // Drawing happens here, on the queue and outside the lock.
        if (answer == SingleWindowCaptureAnswer::image && drawn) image = drawWindow(*drawn);
        handler(std::move(image), std::nullopt);
    };
    if (latency > Duration{0}) {
        answers_.asyncAfter(latency, std::move(reply));
    } else {
        answers_.async(std::move(reply));
    }
}

}  // namespace sim
