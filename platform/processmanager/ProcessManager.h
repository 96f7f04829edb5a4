// The Process Manager's name for a running process, the process serial number, and the call
// that finds it for a process id. The private front-process and event-posting functions address
// processes by this number. GetProcessForPID forwards to the installed Process Manager backend;
// with none installed no process is found.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>

namespace platform::processmanager {

using OSStatus = std::int32_t;

inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus paramErr = -50;
// No process has the given process id (or serial number).
inline constexpr OSStatus procNotFound = -600;

// Two 32-bit halves; {0, 0} names no process.
struct ProcessSerialNumber {
    std::uint32_t highLongOfPSN = 0;
    std::uint32_t lowLongOfPSN = 0;

    friend bool operator==(const ProcessSerialNumber&, const ProcessSerialNumber&) = default;
};

// Writes the serial number of process `pid` to `*psn` and answers noErr; procNotFound (and
// `*psn` untouched) when no such process runs, paramErr for a null `psn`.
OSStatus GetProcessForPID(pid_t pid, ProcessSerialNumber* psn);

class Backend {
  public:
    virtual ~Backend() = default;
    // The serial number of the running process `pid`; procNotFound when there is none.
    virtual OSStatus getProcessForPID(pid_t pid, ProcessSerialNumber& psn) = 0;
};

// Installs the process's Process Manager backend; nullptr uninstalls it.
void installBackend(std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> installedBackend();

}  // namespace platform::processmanager
