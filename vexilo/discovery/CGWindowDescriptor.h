// One entry of the window server's window list as a value, and the parser that reads it from
// the loosely typed entry. Entries come from the window server, so every key may be missing or
// hold another type; each field has a defined fallback, and only the window number is required.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/cf/Dictionary.h"
#include "platform/cg/CGGeometry.h"
#include "platform/cg/CGWindow.h"

namespace vexilo {

class CGWindowDescriptor {
  public:
    struct Fields {
        platform::cg::CGWindowID windowID = 0;
        std::optional<std::string> title;
        platform::cg::CGRect bounds{};
        pid_t ownerPID = 0;
        std::int64_t layer = 0;
        double alpha = 1.0;
        bool isOnScreen = false;
    };

    explicit CGWindowDescriptor(Fields fields) : f_(std::move(fields)) {}

    platform::cg::CGWindowID windowID() const { return f_.windowID; }
    const std::optional<std::string>& title() const { return f_.title; }
    const platform::cg::CGRect& bounds() const { return f_.bounds; }
    pid_t ownerPID() const { return f_.ownerPID; }
    std::int64_t layer() const { return f_.layer; }
    double alpha() const { return f_.alpha; }
    bool isOnScreen() const { return f_.isOnScreen; }

    friend bool operator==(const CGWindowDescriptor& a, const CGWindowDescriptor& b) {
        return a.f_.windowID == b.f_.windowID && a.f_.title == b.f_.title &&
               a.f_.bounds == b.f_.bounds && a.f_.ownerPID == b.f_.ownerPID &&
               a.f_.layer == b.f_.layer && a.f_.alpha == b.f_.alpha &&
               a.f_.isOnScreen == b.f_.isOnScreen;
    }

  private:
    Fields f_;
};

// The descriptor of one window-list entry; absent when the entry has no window number (missing,
// or not a number). Every other field falls back on its own: no title, zero bounds parts, owner
// 0, layer 0, alpha 1.0, not on screen.
std::optional<CGWindowDescriptor> windowDescriptorFromInfo(
    const platform::cf::DictionaryRef& entry);
std::optional<CGWindowDescriptor> windowDescriptorFromInfo(const platform::cf::Dictionary& entry);

}  // namespace vexilo
