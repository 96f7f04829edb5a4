// The platform's error object as the system reads it: a domain, a code and the text shown to
// the user.
#pragma once

#include <string>

namespace platform::foundation {

struct NSError {
    std::string domain;
    long code = 0;
    std::string localizedDescription;
    friend bool operator==(const NSError&, const NSError&) = default;
};

}  // namespace platform::foundation
