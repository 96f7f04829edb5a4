// The switch that makes the simulated accessibility interface stop answering, for every process
// or for one, and its scheduled flips: on or off after a number of calls or at a virtual time
// (the wake of a machine whose accessibility service comes back late). A call that meets a hung
// target costs the messaging time-out in force and answers kAXErrorCannotComplete.
//
// Flips fall due when a call is made: a flip at a virtual time takes effect for the first call
// at or after that time; a flip after n calls lets n calls of its scope answer as before. The
// system-wide element is never hung. Not simulated: a process that hangs half-way through a
// call (a call answers from the state at its start).
#pragma once

#include <sys/types.h>

#include <optional>
#include <vector>

#include "platform/runtime/Clock.h"

namespace sim {

struct UnresponsiveFlip {
    std::optional<pid_t> pid;  // absent: every process
    bool unresponsive = true;  // the state switched to
    // The flip's condition: after this many calls of its scope, or at this virtual time.
    std::optional<int> afterCalls;
    std::optional<platform::runtime::Instant> at;
};

class Kernel;
struct ProcessState;

class Unresponsive {
  public:
    explicit Unresponsive(Kernel& kernel);
    Unresponsive(const Unresponsive&) = delete;
    Unresponsive& operator=(const Unresponsive&) = delete;

    // The accessibility interface stops (or resumes) answering: for one process (as the World's
    // hang and resume do) or, without a pid, for every process. The scheduled forms flip the
    // switch after `calls` further calls of its scope, or at the virtual time `at`.
    void set(bool unresponsive, std::optional<pid_t> pid = std::nullopt);
    void setAfterCalls(bool unresponsive, int calls, std::optional<pid_t> pid = std::nullopt);
    void setAt(bool unresponsive, platform::runtime::Instant at,
               std::optional<pid_t> pid = std::nullopt);

    // Applies the flips that fall due with this call on the running process `pid`, counts the
    // call, and answers whether it hangs; the kernel's lock is held.
    bool callHangsLocked(pid_t pid);

  private:
    Kernel& kernel_;
    // Guarded by the kernel's lock.
    bool everyProcess_ = false;  // every process hangs, whatever its own switch says
    std::vector<UnresponsiveFlip> pending_;
};

}  // namespace sim
