// Locks. Plain std::mutex is the rule; UnfairLock is the name the system's code uses for a lock
// held only for short work in memory. Name the data it guards next to it.
#pragma once

#include <mutex>

namespace platform::runtime {

using UnfairLock = std::mutex;

}  // namespace platform::runtime
