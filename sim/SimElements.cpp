/*
 * Keeps the World's generic accessibility elements, keyed by pid and object id, and answers
 * AXUIElementCopyElementAtPosition over them and the window stack. SimElements::put creates or
 * rewrites an element and registers its object id with the process. read serves attribute lookups,
 * and remove drops the element and its id. The hit test runs under the World's lock and takes the
 * latest-made element containing the point, or else a window there. It blocks for the owner's
 * latency only after the lock is released.
 */
#include "sim/SimElements.h"

#include <utility>

#include "platform/ax/AXConstants.h"
#include "platform/ax/AXValue.h"
#include "platform/cf/CF.h"
#include "platform/runtime/Clock.h"
#include "sim/SimAccessibility.h"
#include "sim/SimStageManager.h"
#include "sim/World.h"

namespace sim {

namespace ax = platform::ax;
namespace cf = platform::cf;
namespace cg = platform::cg;

namespace {

// Keeps AXPosition and AXSize in step with the frame, so attribute reads and the hit test agree. A
// frame writes both as AXValues; no frame erases both.
void applyFrame(ElementState& element, std::optional<CGRect> frame) {
    element.frame = frame;
    if (frame) {
        element.attributes[std::string(ax::kAXPositionAttribute)] =
            std::make_shared<const ax::AXValue>(ax::AXValue::Token{}, frame->origin);
        element.attributes[std::string(ax::kAXSizeAttribute)] =
            std::make_shared<const ax::AXValue>(ax::AXValue::Token{}, frame->size);
    } else {
        element.attributes.erase(std::string(ax::kAXPositionAttribute));
        element.attributes.erase(std::string(ax::kAXSizeAttribute));
    }
}

}  // namespace

ax::AXError SimElements::read(World& world, pid_t pid, std::uint64_t objectID,
                              std::string_view attribute, cf::TypeRef& value) {
    auto it = world.elements_.elements.find({pid, objectID});
    // An unknown element gives an invalid-element error. An unknown attribute gives unsupported,
    // except AXParent, which falls back to the application element. An attribute present with a
    // null value gives kAXErrorNoValue.
    if (it == world.elements_.elements.end()) return ax::kAXErrorInvalidUIElement;
    auto found = it->second.attributes.find(attribute);
    if (found == it->second.attributes.end()) {
        if (attribute == ax::kAXParentAttribute) {
            value = ax::AXUIElement::make(pid, ax::AXUIElement::kApplicationObjectID);
            return ax::kAXErrorSuccess;
        }
        return ax::kAXErrorAttributeUnsupported;
    }
    if (!found->second) return ax::kAXErrorNoValue;
    value = found->second;
    return ax::kAXErrorSuccess;
}

std::uint64_t SimElements::put(World& world, pid_t pid, std::uint64_t objectID,
                               const ElementSpec& description) {
    World::Process* process = world.findProcess(pid);
    // Returns 0 for an unknown pid, which addElement turns into a null reference.
    if (!process) return 0;
    // An id of 0, or one not known as an element, allocates a fresh object id and the next order.
    // An existing element is instead rewritten in place and keeps its order, so it does not rise
    // above elements made after it.
    if (objectID == 0 || !world.elements_.elements.contains({pid, objectID})) {
        objectID = process->nextObjectID++;
        process->objects[objectID] = {World::ObjectKind::element, cg::kCGNullWindowID};
        ElementState fresh;
        fresh.pid = pid;
        fresh.objectID = objectID;
        fresh.order = world.elements_.nextOrder++;
        world.elements_.elements.emplace(std::pair{pid, objectID}, std::move(fresh));
    }
    ElementState& element = world.elements_.elements.at({pid, objectID});
    // Attributes are rebuilt from scratch: role first, then the frame's, then the description's.
    // Description attributes therefore override both.
    element.attributes.clear();
    element.attributes[std::string(ax::kAXRoleAttribute)] = cf::makeString(description.role);
    applyFrame(element, description.frame);
    for (const auto& [name, value] : description.attributes) element.attributes[name] = value;
    return objectID;
}

void SimElements::remove(World& world, pid_t pid, std::uint64_t objectID) {
    world.elements_.elements.erase({pid, objectID});
    if (World::Process* process = world.findProcess(pid)) process->objects.erase(objectID);
}

// The hit test.

ax::AXError SimAccessibility::elementAtPosition(const ax::AXUIElementRef& application, float x,
                                                float y, Duration timeout,
                                                ax::AXUIElementRef& element) {
    const CGPoint point{static_cast<double>(x), static_cast<double>(y)};
    Duration cost{0};
    ax::AXError error = ax::kAXErrorSuccess;
    {
        std::lock_guard lock(world_.mutex_);
        JournalEntry entry{"ax",
                           "AXUIElementCopyElementAtPosition",
                           0,
                           application->isSystemWide() ? "system-wide" : "application",
                           std::nullopt,
                           cg::describe(point),
                           0};
        const bool systemWide = application->isSystemWide();
        // Failures are checked in this order: accessibility disabled, then an application whose
        // process is gone. The system-wide element skips the second check.
        if (!world_.permissions().accessibilityEnabledLocked()) {
            error = ax::kAXErrorAPIDisabled;
        } else if (!systemWide && !world_.findProcess(application->pid())) {
            error = ax::kAXErrorInvalidUIElement;
        } else {
            // The Stage Manager strip is refreshed first, so its tile elements have current frames
            // before they are tested.
            SimStageManager::refresh(world_);
            const ElementState* best = nullptr;
            for (const auto& [key, candidate] : world_.elements_.elements) {
                if (!systemWide && candidate.pid != application->pid()) continue;
                if (!candidate.frame || !cg::CGRectContainsPoint(*candidate.frame, point)) continue;
                // Elements of processes that no longer exist are skipped.
                if (!world_.findProcess(candidate.pid)) continue;
                // The highest order wins. For example, elements of order 3 and 7 that both contain
                // the point give the one with order 7.
                if (!best || candidate.order > best->order) best = &candidate;
            }
            std::optional<std::pair<pid_t, std::uint64_t>> hit;
            if (best) hit = std::pair{best->pid, best->objectID};
            // Windows are consulted only when no element matched. The first window in stacking_
            // that is on screen, contains the point and, for an application element, belongs to
            // that pid is the hit.
            for (CGWindowID id : world_.stacking_) {
                if (hit) break;
                const WindowState* w = world_.findWindow(id);
                if (!w || !world_.onScreenLocked(*w)) continue;
                if (!systemWide && w->pid != application->pid()) continue;
                if (!cg::CGRectContainsPoint(w->frame, point)) continue;
                hit = std::pair{w->pid, w->objectID};
                entry.window = id;
            }
            if (!hit) {
                error = ax::kAXErrorNoValue;
            } else {
                entry.pid = hit->first;
                const ProcessState& owner = world_.findProcess(hit->first)->state;
                // A hung owner, or one whose latency reaches the timeout, costs the full timeout
                // and fails. For example, 200 ms of latency with a 100 ms timeout blocks 100 ms
                // and returns kAXErrorCannotComplete.
                if (owner.hung || owner.latency >= timeout) {
                    cost = timeout;
                    error = ax::kAXErrorCannotComplete;
                } else {
                    cost = owner.latency;
                    element = ax::AXUIElement::make(hit->first, hit->second);
                }
            }
        }
        entry.result = error;
        world_.record(std::move(entry));
    }
    // The simulated delay is spent outside the lock, so other calls into the World are not held up
    // by it.
    if (cost > Duration{0}) platform::runtime::blockFor(cost);
    return error;
}

// The World's verbs for them.

AXUIElementRef World::addElement(pid_t pid, const ElementSpec& request) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = SimElements::put(*this, pid, 0, request);
    return id == 0 ? nullptr : ax::AXUIElement::make(pid, id);
}

void World::setElementAttribute(const AXUIElementRef& element, std::string_view name,
                                cf::TypeRef value) {
    // A null element, or one no longer present, is ignored. A null value makes the attribute exist
    // without a value.
    if (!element) return;
    std::lock_guard lock(mutex_);
    auto it = elements_.elements.find({element->pid(), element->objectID()});
    if (it != elements_.elements.end()) it->second.attributes[std::string(name)] = std::move(value);
}

void World::setElementFrame(const AXUIElementRef& element, std::optional<CGRect> frame) {
    if (!element) return;
    std::lock_guard lock(mutex_);
    auto it = elements_.elements.find({element->pid(), element->objectID()});
    // This goes through applyFrame, so the element's AXPosition and AXSize follow the new frame.
    if (it != elements_.elements.end()) applyFrame(it->second, frame);
}

void World::removeElement(const AXUIElementRef& element) {
    if (!element) return;
    std::lock_guard lock(mutex_);
    SimElements::remove(*this, element->pid(), element->objectID());
}

}  // namespace sim
