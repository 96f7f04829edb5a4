// Whether this process is trusted to use the accessibility interface, and the check that may
// also ask the user for that trust. The answers come from the trust backend installed for the
// process (the simulated machine's accessibility grant); with none the process is not trusted.
#pragma once

#include <memory>
#include <string_view>

#include "platform/cf/Dictionary.h"

namespace platform::ax {

// The option key of AXIsProcessTrustedWithOptions: a true Boolean shows the system's prompt
// when the process is not trusted yet.
inline constexpr std::string_view kAXTrustedCheckOptionPrompt = "AXTrustedCheckOptionPrompt";

bool AXIsProcessTrusted();
// `options` may be null; only kAXTrustedCheckOptionPrompt is read.
bool AXIsProcessTrustedWithOptions(const cf::DictionaryRef& options);

class TrustBackend {
  public:
    virtual ~TrustBackend() = default;
    // Whether the process holds the accessibility grant; `prompt`: the user is asked for it
    // when it is missing (the answer is still the grant as it stands now).
    virtual bool isProcessTrusted(bool prompt) = 0;
};

// Installs the process's trust backend; nullptr uninstalls it.
void installTrustBackend(std::shared_ptr<TrustBackend> backend);
std::shared_ptr<TrustBackend> installedTrustBackend();

}  // namespace platform::ax
