/*
 * Holds the capture knobs and counters that the screen-capture and window-server backends read
 * under the kernel's lock. Setters take the lock, clamp negative latencies to zero and store the
 * value; the public getters return copies. Per-window faults are kept only for windows the kernel
 * knows when they are set. A window with no faults set reads as the default faults.
 */
#include "sim/capture/Capture.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/runtime/Runtime.h"
#include "sim/Installation.h"
#include "sim/Kernel.h"
#include "sim/capture/ScreenCaptureBackend.h"
#include "sim/permissions/Permissions.h"

namespace sim {

Capture::Capture(Kernel& kernel, const Permissions& permissions)
    : kernel_(kernel), permissions_(permissions) {}

void Capture::installInto(Installation& installation) {
    installation.put(std::make_shared<ScreenCaptureBackend>(kernel_, *this, permissions_),
                     platform::sck::installBackend, platform::sck::installedBackend);
}

// Faults are set only on a window that exists.
template <class F>
void Capture::withWindow(platform::cg::CGWindowID id, F change) {
    auto lock = kernel_.lock();
    // operator[] creates the default faults the first time a window is changed; an unknown id
    // changes nothing.
    if (kernel_.windowLocked(id)) change(windowFaults_[id]);
}

WindowCaptureFaults Capture::windowFaultsLocked(platform::cg::CGWindowID id) const {
    auto it = windowFaults_.find(id);
    // No entry means no faults: no failure, no extra latency, and images as the answer.
    return it == windowFaults_.end() ? WindowCaptureFaults{} : it->second;
}

void Capture::setLatency(Duration latency) {
    auto lock = kernel_.lock();
    // A negative latency, say -5 ms, is stored as 0.
    latency_ = std::max(latency, Duration{0});
}

void Capture::setLatency(platform::cg::CGWindowID id, Duration latency) {
    withWindow(id, [&](WindowCaptureFaults& w) { w.latency = std::max(latency, Duration{0}); });
}

void Capture::fail(platform::cg::CGWindowID id) {
    withWindow(id, [](WindowCaptureFaults& w) { w.fails = true; });
}

void Capture::clearFailure(platform::cg::CGWindowID id) {
    withWindow(id, [](WindowCaptureFaults& w) { w.fails = false; });
}

void Capture::setAnswer(platform::cg::CGWindowID id, CaptureAnswer answer) {
    withWindow(id, [&](WindowCaptureFaults& w) { w.answer = answer; });
}

void Capture::setShareableContentLatency(Duration latency) {
    auto lock = kernel_.lock();
    screen_.latency = std::max(latency, Duration{0});
}

void Capture::failShareableContent(platform::sck::SCStreamErrorCode code) {
    auto lock = kernel_.lock();
    // The code stays until clearShareableContentFailure; a later failShareableContent replaces it.
    screen_.failure = code;
}

void Capture::clearShareableContentFailure() {
    auto lock = kernel_.lock();
    screen_.failure.reset();
}

void Capture::addRawShareableWindow(platform::sck::SCWindow window) {
    auto lock = kernel_.lock();
    // Raw windows accumulate; nothing here removes them.
    screen_.rawWindows.push_back(std::move(window));
}

int Capture::shareableContentRequests() const {
    auto lock = kernel_.lock();
    return screen_.requests;
}

void Capture::setSingleWindowAnswer(SingleWindowCaptureAnswer answer) {
    auto lock = kernel_.lock();
    windows_.singleWindowAnswer = answer;
}

std::vector<SingleWindowCapture> Capture::singleWindowCaptures() const {
    auto lock = kernel_.lock();
    return windows_.singleWindowCaptures;
}

int Capture::mainThreadCaptures() const {
    auto lock = kernel_.lock();
    return windows_.mainThreadCaptures;
}

int Capture::mainThreadFrameReads() const {
    auto lock = kernel_.lock();
    return windows_.mainThreadFrameReads;
}

int Capture::windowImageRequests() const {
    auto lock = kernel_.lock();
    return windows_.windowImageRequests;
}

void Capture::noteThreadLocked(bool frameRead) {
    // Off the main thread nothing is counted.
    if (!platform::runtime::isMainThread()) return;
    // The ternary picks the counter: a frame read increments mainThreadFrameReads, and a capture
    // increments mainThreadCaptures.
    ++(frameRead ? windows_.mainThreadFrameReads : windows_.mainThreadCaptures);
}

// Reads the grant through Permissions; the caller must already hold the kernel's lock.
bool Capture::screenCaptureGrantedLocked() const { return permissions_.screenCaptureGrantedLocked(); }

}  // namespace sim
