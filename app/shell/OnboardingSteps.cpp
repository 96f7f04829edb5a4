/*
 * Builds the onboarding's three step views from one column (symbol, title, body, buttons) whose
 * content a StepLook chooses for each state. The Accessibility and Screen Recording steps show a
 * granted or a request look from the permissions model, preferring the environment's model over
 * the coordinator's. A change of either grant brings the window to the front, and a new
 * Accessibility grant also advances once by itself after 600 ms if that step still shows.
 * Requesting lowers the window to the normal level first. Screen Recording's button reads
 * "Checking…" and is disabled after a request, until an activation finds the grant still missing.
 */
#include "app/shell/OnboardingSteps.h"

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/shell/ApplicationCalls.h"
#include "platform/ax/ProcessTrust.h"
#include "platform/cf/Boolean.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NotificationPublisher.h"
#include "platform/runtime/Sleep.h"
#include "platform/ui/OnReceive.h"

namespace vistrel {

namespace ui = platform::ui;
namespace rt = platform::runtime;
namespace foundation = platform::foundation;
using namespace std::chrono_literals;
using Step = OnboardingCoordinator::Step;

namespace {

// The grant's arrival and the automatic advance are this far apart, so that the user sees the
// granted state before the step moves on.
constexpr auto kAutoAdvanceDelay = 600ms;

// What one state of a step shows.
struct StepLook {
    const char* symbol;
    ui::Paint symbolColour;
    const char* title;
    // A localisation key, not final text: textWithBoldRuns translates it and turns its bold
    // markers into bold runs.
    std::string body;
    // Request states and the welcome centre the body line by line within 40-point insets;
    // granted states do neither.
    bool centredBody;
    // Either a single button or a buttonRow; it is placed under the lower flexible spacer.
    ui::View buttons;
};

// The column every step shows.
ui::View stepColumn(const StepLook& look) {
    // Alignment is set before the font and colour, but padding after them, and both only for
    // centred bodies, so granted bodies keep their natural width.
    ui::View body = textWithBoldRuns(look.body);
    if (look.centredBody) body = body.multilineTextAlignment(ui::TextAlignment::center);
    body = body.font(ui::Font::textStyle(ui::TextStyle::title3))
               .foreground(ui::Paint::secondary())
               .tag("onboarding.body");
    if (look.centredBody) body = body.padding(ui::kHorizontal, 40);
    // The two flexible spacers centre symbol, title and body vertically, while the buttons keep a
    // fixed 24 points above the column's bottom.
    return ui::vStack(24, ui::HorizontalAlignment::center,
                      {ui::spacer(),
                       ui::systemImage(look.symbol)
                           .font(ui::Font::system(96))
                           .foreground(look.symbolColour)
                           .tag("onboarding.symbol"),
                       ui::text(look.title)
                           .font(ui::Font::textStyle(ui::TextStyle::largeTitle).bold())
                           .tag("onboarding.title"),
                       body, ui::spacer(), look.buttons, ui::fixedSpacer(24)});
}

// The step's column and what it reacts to, sliding in from the trailing edge and out towards
// the leading one.
ui::View stepView(ui::View column) {
    return column.transition(ui::Transition::slide()).tag("onboarding.step");
}

ui::View stepButton(const char* label, std::function<void()> action,
                    std::optional<ui::Paint> tint = std::nullopt, bool disabled = false) {
    // Every step button is bordered and large; tint and disabling are added only when asked for.
    ui::View view = ui::button(std::move(action), ui::text(label))
                        .buttonStyle(ui::ButtonStyle::bordered)
                        .controlSize(ui::ControlSize::large);
    if (tint) view = view.tint(*tint);
    if (disabled) view = view.disabled(true);
    return view;
}

ui::View buttonRow(std::vector<ui::View> buttons) {
    return ui::hStack(16, ui::VerticalAlignment::center, std::move(buttons))
        .tag("onboarding.buttons");
}

// The granted state of a grant step: a green check and one green button that moves on.
StepLook grantedLook(const char* title, const char* body, const char* button,
                     const std::shared_ptr<OnboardingCoordinator>& coordinator) {
    // A granted body is not centred or inset (false), and its single button advances the same
    // coordinator the request state uses.
    return {"checkmark.circle.fill",
            ui::Paint::green(),
            title,
            body,
            false,
            buttonRow({stepButton(
                button, [coordinator] { coordinator->advance(); }, ui::Paint::green())})};
}

ui::View quitButton() {
    // terminateApplication does nothing until the application object has installed its calls.
    return stepButton("Quit", [] { terminateApplication(); });
}

// The request state of a grant step: the explanation ends with the request's instruction, and
// "Quit" stands left of the request button.
StepLook requestLook(const char* symbol, ui::Paint colour, const char* title, const char* intro,
                     ui::View requestButton) {
    // The intro and the instruction are joined into one key, so the whole text, bold markers
    // included, is looked up as one translation.
    return {symbol,
            colour,
            title,
            std::string(intro) +
                "\n\nClick **Request Access** and enable Vistrel 2 in the system "
                "dialog.",
            true,
            buttonRow({quitButton(), std::move(requestButton)})};
}

std::shared_ptr<PermissionsManager> permissionsOf(ui::BodyContext& context,
                                                  const OnboardingCoordinator& coordinator) {
    // The coordinator's own model is only the fallback for a tree with no PermissionsManager in
    // its environment.
    auto fromEnvironment = context.environmentObject<PermissionsManager>();
    return fromEnvironment ? fromEnvironment : coordinator.permissions();
}

void lowerWindow(const OnboardingCoordinator& coordinator) {
    // Undoes the floating level that bringToFront sets; with no window left this does nothing.
    if (auto window = coordinator.window()) window->setLevel(platform::appkit::NSNormalWindowLevel);
}

}  // namespace

ui::View textWithBoldRuns(std::string key) {
    // The untranslated key is kept on the node beside the translated, unmarked text.
    ui::StyledText shown = ui::parseBoldMarkers(foundation::NSLocalizedString(key));
    ui::TextNode node;
    node.text = std::move(shown.text);
    node.boldRuns = std::move(shown.bold);
    node.key = std::move(key);
    return ui::makeNode(std::move(node));
}

ui::View WelcomeStep::body(ui::BodyContext&) const {
    // The action captures its own strong copy, so a pressed button keeps the coordinator alive
    // while it runs.
    auto coordinator = this->coordinator;
    StepLook look{
        "square.stack.3d.up",
        ui::Paint::accent(),
        "Welcome to Vistrel 2",
        "Hover over a group in the Stage Manager strip to see live previews of its windows.\n"
        "To get started, we need to set up a couple of system permissions.",
        true,
        stepButton(
            "Get Started", [coordinator] { coordinator->advance(); }, ui::Paint::accent())};
    return stepView(stepColumn(look));
}

ui::View AccessibilityStep::body(ui::BodyContext& context) const {
    const auto permissions = permissionsOf(context, *coordinator);
    // Row state on screen, so the delayed advance is scheduled at most once while this step is
    // shown.
    const auto didAutoAdvance = context.state<bool>("didAutoAdvance", false);
    const bool granted = permissions->accessibilityGranted();
    // Closures capture a copy of the step, not `this`, since the view value may not outlive the
    // body call.
    const AccessibilityStep self = *this;
    StepLook look =
        granted
            ? grantedLook("Accessibility Granted",
                          "Vistrel 2 can now read the Stage Manager strip and your window list.",
                          "Next", coordinator)
            : requestLook("accessibility", ui::Paint::accent(), "Accessibility Access",
                          "Vistrel 2 needs Accessibility permission to detect the Stage Manager "
                          "group under the cursor, enumerate the windows inside it, and bring "
                          "the one you click to the front.",
                          stepButton(
                              "Request Access", [self] { self.requestAccessibility(); },
                              ui::Paint::accent()));
    return stepView(stepColumn(look).onChange<bool>(
        granted, [self, didAutoAdvance](const bool&, const bool& now) {
            self.accessibilityChanged(now, didAutoAdvance);
        }));
}

void AccessibilityStep::requestAccessibility() const {
    lowerWindow(*coordinator);
    // The prompt option set to true asks the system to prompt the user. The returned trust state
    // is discarded; the view reads the grant from the permissions model instead.
    const auto options =
        platform::cf::makeDictionary(std::vector<std::pair<std::string, platform::cf::TypeRef>>{
            {std::string(platform::ax::kAXTrustedCheckOptionPrompt), platform::cf::booleanTrue()}});
    (void)platform::ax::AXIsProcessTrustedWithOptions(options);
}

void AccessibilityStep::accessibilityChanged(bool granted,
                                             const ui::State<bool>& didAutoAdvance) const {
    // Runs on every change of the grant, revocation included, before any check.
    coordinator->bringToFront();
    // Only a new grant, and only the first one seen by this row, schedules the advance.
    if (!granted || didAutoAdvance.get()) return;
    didAutoAdvance.set(true);
    // Not kept and not cancelled when the step goes: it moves on only while this step still
    // shows, so a "Next" pressed meanwhile does not skip the Screen Recording step.
    auto advanceLater =
        [weak = std::weak_ptr<OnboardingCoordinator>(coordinator)]() -> rt::Task<void> {
        (void)co_await rt::sleep(kAutoAdvanceDelay);
        // The weak pointer lets the pending sleep end without keeping a closed onboarding's
        // coordinator alive.
        auto shown = weak.lock();
        if (shown && shown->step() == Step::accessibility) shown->advance();
    };
    (void)rt::spawnFn(rt::mainQueue(), std::move(advanceLater));
}

ui::View ScreenRecordingStep::body(ui::BodyContext& context) const {
    const auto permissions = permissionsOf(context, *coordinator);
    const auto didRequest = context.state<bool>("didRequest", false);
    // Read each time the body is built; the onChange below compares it against the previous
    // build's value.
    const bool granted = permissions->screenRecordingGranted();
    const ScreenRecordingStep self = *this;
    StepLook look =
        granted ? grantedLook("Screen Recording Granted",
                              "Vistrel 2 can now show live window previews.", "Finish", coordinator)
                : requestLook("record.circle.fill", ui::Paint::red(), "Screen Recording Access",
                              "Vistrel 2 uses Screen Recording to draw thumbnail previews of the "
                              "windows in a Stage Manager group. Without it the panel has nothing "
                              "to show.",
                              stepButton(
                                  didRequest.get() ? "Checking\u2026" : "Request Access",
                                  [self, permissions, didRequest] {
                                      self.requestScreenRecording(*permissions, didRequest);
                                  },
                                  ui::Paint::accent(), didRequest.get()));
    // Any change of the grant, either way, brings the window back to the front.
    ui::View column = stepColumn(look).onChange<bool>(
        granted, [self](const bool&, const bool&) { self.grantChanged(); });
    // The application's activations while the step is on screen.
    return stepView(ui::onReceive<foundation::NSNotification>(
        std::move(column),
        foundation::publisher(foundation::NSNotificationCenter::defaultCenter(),
                              std::string(NSApplicationDidBecomeActiveNotification)),
        [self, permissions, didRequest](const foundation::NSNotification&) {
            self.appDidBecomeActive(*permissions, didRequest);
        }));
}

void ScreenRecordingStep::requestScreenRecording(PermissionsManager& permissions,
                                                 const ui::State<bool>& didRequest) const {
    // Set before the request so that the next build already shows the disabled "Checking…" button.
    didRequest.set(true);
    lowerWindow(*coordinator);
    permissions.requestScreenRecording();
}

void ScreenRecordingStep::grantChanged() const { coordinator->bringToFront(); }

void ScreenRecordingStep::appDidBecomeActive(const PermissionsManager& permissions,
                                             const ui::State<bool>& didRequest) const {
    // An activation without the grant re-enables "Request Access". With the grant, the flag stays
    // set, but the granted look replaces the button anyway.
    if (!permissions.screenRecordingGranted()) didRequest.set(false);
}

}  // namespace vistrel
