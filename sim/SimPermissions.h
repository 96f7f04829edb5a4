// The simulated machine's two privacy grants as the platform reports them: the accessibility
// trust (the World's accessibility switch) and the Screen Recording grant, plus the display
// stream whose creation prompts for the latter and the opening of addresses (the privacy panes'
// deep links). Every call is journalled: area "ax", call "AXIsProcessTrusted" (name "prompt"
// when the prompt was asked for; result 1 when trusted); area "cg", calls
// "CGPreflightScreenCaptureAccess", "CGRequestScreenCaptureAccess" (result 1 when granted) and
// "CGDisplayStreamCreateWithDispatchQueue" (name "<display> <width>x<height>"); area "appkit",
// call "openURL" (name: the address).
//
// Not simulated: the user answering a prompt (grants change only through the World's verbs),
// displays other than the main one (number 1), frames of display streams, and refusing to open
// an address: every address opens, and nothing is run.
#pragma once

#include <memory>

#include "platform/appkit/URLOpening.h"
#include "platform/ax/ProcessTrust.h"
#include "platform/cg/ScreenCaptureAccess.h"

namespace sim {

class World;
class Installation;

class SimPermissions final : public platform::ax::TrustBackend,
                             public platform::cg::ScreenCaptureBackend,
                             public platform::appkit::URLOpeningBackend {
  public:
    static constexpr platform::cg::CGDirectDisplayID kMainDisplay = 1;

    explicit SimPermissions(World& world) : world_(world) {}

    // Puts one backend for `world` in as the process's trust, screen-capture and URL-opening
    // backend.
    static void installInto(World& world, Installation& installation);

    bool isProcessTrusted(bool prompt) override;
    bool screenCaptureAccess(bool prompt) override;
    platform::cg::CGDirectDisplayID mainDisplayID() override { return kMainDisplay; }
    bool createDisplayStream(platform::cg::CGDirectDisplayID display, std::size_t outputWidth,
                             std::size_t outputHeight, std::int32_t pixelFormat) override;
    bool openURL(const platform::foundation::NSURL& url) override;

  private:
    World& world_;
};

}  // namespace sim
