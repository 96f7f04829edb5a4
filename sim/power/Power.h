// The machine's sleep: the workspace announces will-sleep, the clocks move on while nothing
// runs, and it announces did-wake before or after the timers that fell due meanwhile.
//
// Not simulated: display sleep, power sources, and a sleep on the real clock (the calling thread
// is blocked for the duration there, since the clock cannot jump).
#pragma once

#include "sim/Records.h"

namespace sim {

class Kernel;

// Whether did-wake reaches its observers before or after the timers that fell due during the
// sleep.
enum class WakeOrder { beforeDueTimers, afterDueTimers };

class Power {
  public:
    explicit Power(Kernel& kernel) : kernel_(kernel) {}
    Power(const Power&) = delete;
    Power& operator=(const Power&) = delete;

    // Posts will-sleep, moves the continuous and wall clocks on by `duration` without running
    // anything, then posts did-wake in the order asked for.
    void sleepMachine(Duration duration, WakeOrder order);

  private:
    Kernel& kernel_;
};

}  // namespace sim
