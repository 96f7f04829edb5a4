// Counts the allocations made through operator new on this thread while a scope is open, so a
// test can assert that a path allocates nothing. Link support/AllocationCounter.cpp into the
// test program (it replaces the global operator new).
#pragma once

#include <cstddef>

namespace testsupport {

class AllocationScope {
  public:
    AllocationScope();
    ~AllocationScope();
    std::size_t count() const;

  private:
    std::size_t startCount_;
};

}  // namespace testsupport
