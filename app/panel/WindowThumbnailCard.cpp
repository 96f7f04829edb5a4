/*
 * Draws one window's card, a fitted thumbnail with border, glow and hover controls above a
 * one-line title, and runs the loop that keeps its image current. Five view states kept by the
 * host carry the image, the off-stage flag, the cached frame's logical size, whether a capture was
 * tried and the hover flag. body reads them, sizes the card with displaySize and builds stack over
 * thumbnailLayer. A task keyed on the display size asks the shared ThumbnailGenerator for a
 * preview again and again, and apply writes each answer into the states, which rebuilds the body.
 * Taps, hovers and button actions leave through the handlers given at construction.
 */
#include "app/panel/WindowThumbnailCard.h"

#include <chrono>
#include <utility>

#include "app/panel/CardSize.h"
#include "app/panel/MinimizedBadge.h"
#include "app/panel/Placeholders.h"
#include "app/panel/WindowControlButtons.h"
#include "app/stage/ThumbnailGenerator.h"
#include "platform/observation/Animation.h"
#include "platform/runtime/Sleep.h"

namespace vistrel {

namespace ui = platform::ui;
namespace cg = platform::cg;
namespace rt = platform::runtime;
using platform::appkit::NSImageRef;
using platform::observation::Animation;
using namespace std::chrono_literals;

namespace {

constexpr double kCornerRadius = 8;
// The interval between refreshes once an answer has been applied.
constexpr auto kPause = 2000ms;
// The shorter wait after a first "too small" answer, to retry soon before the card gives up the
// image.
constexpr auto kRetryPause = 300ms;

ui::Shape cardShape() { return ui::Shape::roundedRectangle(kCornerRadius); }

// What a loop does with one answer; answers the pause before the next request.
rt::Duration apply(const FullSizePreviewResult& answer, const WindowThumbnailCard::States& s,
                   int& tooSmallInARow) {
    using Kind = FullSizePreviewResult::Kind;
    switch (answer.kind) {
        case Kind::fresh:
        case Kind::cachedFrame:
            s.thumbnail.set(answer.image);
            // Only a cached frame brings a logical size; a fresh image clears it, so displaySize
            // falls back to sizeToFit.
            s.cachedLogicalSize.set(answer.kind == Kind::cachedFrame ? answer.logicalSize
                                                                     : std::nullopt);
            s.isOffStage.set(false);
            tooSmallInARow = 0;
            return kPause;
        case Kind::tooSmall:
            ++tooSmallInARow;
            // Trace: the first tooSmall makes the count 1 and returns 300 ms; the second makes it
            // 2, clears the image, marks the card off stage and returns 2000 ms; later ones keep
            // the 2000 ms pause. Only an image resets the count.
            if (tooSmallInARow >= 2) {
                s.thumbnail.set(nullptr);
                s.cachedLogicalSize.set(std::nullopt);
                s.isOffStage.set(true);
            }
            break;
        // An unavailable answer leaves the count alone, so after one tooSmall it retries again in
        // 300 ms.
        case Kind::unavailable:
            break;  // whatever the card showed stays
    }
    return tooSmallInARow == 1 ? kRetryPause : kPause;
}

}  // namespace

// The names and first values of the host-kept states; a new card starts with no image, not hovered
// and no capture tried.
WindowThumbnailCard::States WindowThumbnailCard::States::of(ui::BodyContext& context) {
    return {
        context.state<NSImageRef>("thumbnail", nullptr), context.state<bool>("isOffStage", false),
        context.state<std::optional<cg::CGSize>>("cachedLogicalSize", std::nullopt),
        context.state<bool>("didAttemptCapture", false), context.state<bool>("isHovered", false)};
}

WindowThumbnailCard::WindowThumbnailCard(WindowInfo window,
                                         platform::appkit::NSRunningApplicationRef app,
                                         SelectHandler onSelect, ActionHandler onAction,
                                         HoverHandler onCardHover, AppSettings& settings)
    : window_(std::move(window)),
      app_(std::move(app)),
      onSelect_(std::move(onSelect)),
      onAction_(std::move(onAction)),
      onCardHover_(std::move(onCardHover)),
      settings_(&settings) {}

// A cached frame's logical size wins over the window's own size, and either is fitted into the
// settings' thumbnail box.
cg::CGSize WindowThumbnailCard::displaySize(
    const std::optional<cg::CGSize>& cachedLogicalSize) const {
    const cg::CGSize box{settings_->thumbnailWidth(), settings_->thumbnailHeight()};
    const cg::CGSize source = cachedLogicalSize
                                  ? *cachedLogicalSize
                                  : sizeToFit(window_, ThumbnailGenerator::shared()->frameCache());
    return fittedCardSize(source, box);
}

// A minimised window's image is dimmed to 65% opacity and gets a badge in the bottom-trailing
// corner, inset 6 points.
ui::View WindowThumbnailCard::thumbnailImage(const NSImageRef& image, cg::CGSize display) const {
    const bool minimized = window_.isMinimized();
    ui::View picture = ui::image(image->cgImage())
                           .resizable()
                           .aspectRatio(ui::ContentMode::fit)
                           .frame(display.width, display.height)
                           .clipShape(cardShape())
                           .opacity(minimized ? 0.65 : 1.0)
                           .tag("card.image");
    ui::View badge =
        minimized ? ui::component(MinimizedBadge{}).tag("card.badge").padding(6) : ui::View();
    return ui::zStack(ui::alignment::bottomTrailing, {picture, badge});
}

ui::View WindowThumbnailCard::controlButtonsOverlay(cg::CGSize display) const {
    // A copy of the card is captured, because the closures outlive this call.
    const auto self = *this;
    WindowControlButtons cluster{settings_->controlButtonStyle(),
                                 [self] { self.performAction(WindowAction::close); },
                                 [self] { self.performAction(WindowAction::minimize); },
                                 [self] { self.performAction(WindowAction::zoom); }};
    // The cluster is inset 6 points, then framed to the display size with top-leading alignment,
    // so it sits at the image's corner.
    return ui::component(std::move(cluster))
        .padding(ui::kLeading, 6)
        .padding(ui::kTop, 6)
        .frame(display.width, display.height, ui::alignment::topLeading)
        .transition(ui::Transition::opacity())
        .tag("card.controls");
}

ui::View WindowThumbnailCard::thumbnailLayer(const States& states, cg::CGSize display) const {
    const auto framed = [&](ui::View placeholder, const char* tag) {
        return placeholder.frame(display.width, display.height).clipShape(cardShape()).tag(tag);
    };
    ui::View content;
    // Precedence: image, off stage, minimised, another Space, spinner. The last two placeholders
    // wait until a capture has been tried, so, e.g., a minimised window shows the spinner before
    // its first answer.
    if (const NSImageRef& image = states.thumbnail.get()) {
        content = thumbnailImage(image, display);
    } else if (states.isOffStage.get()) {
        content = framed(ui::component(OffStagePlaceholder{app_}), "card.offStage");
    } else if (window_.isMinimized() && states.didAttemptCapture.get()) {
        content = framed(ui::component(MinimizedPlaceholder{app_}), "card.minimized");
    } else if (window_.isOnAnotherSpace() && states.didAttemptCapture.get()) {
        content = framed(ui::component(AnotherSpacePlaceholder{app_}), "card.anotherSpace");
    } else {
        content = ui::progressView().scaleEffect(0.7).tag("card.spinner");
    }
    const bool showControls = states.isHovered.get() &&
                              settings_->controlButtonStyle() != WindowControlButtonStyle::hidden;
    // The base fill is drawn first, at the display size, so the card keeps its footprint whichever
    // content is shown.
    return ui::zStack(ui::alignment::center,
                      {cardShape()
                           .fill(ui::Paint::primary().opacity(0.08))
                           .frame(display.width, display.height)
                           .tag("card.base"),
                       content, showControls ? controlButtonsOverlay(display) : ui::View()});
}

ui::View WindowThumbnailCard::stack(const States& states, cg::CGSize display) const {
    const bool hovered = states.isHovered.get();
    const bool active = window_.isActive();
    // Hover gives a 2-point accent border, an active window a 1.5-point one at 85%, any other card
    // a faint 1-point line.
    const ui::Stroke border = hovered  ? ui::Stroke{ui::Paint::accent(), 2}
                              : active ? ui::Stroke{ui::Paint::accent().opacity(0.85), 1.5}
                                       : ui::Stroke{ui::Paint::primary().opacity(0.18), 1};
    const bool glows = active && !hovered;
    const ui::Paint inner = glows ? ui::Paint::accent().opacity(0.35) : ui::Paint::clear();
    // Clear paint leaves both shadows in place but invisible when the card doesn't glow.
    const ui::Paint outer = glows ? ui::Paint::accent().opacity(0.18) : ui::Paint::clear();
    // The two animations are tied to hovered and active respectively, so each change animates with
    // its own curve.
    return thumbnailLayer(states, display)
        .overlay(cardShape().stroke(border.paint, border.width).tag("card.border"))
        .shadow({inner, 4, 0, 0})
        .shadow({outer, 10, 0, 0})
        .scaleEffect(hovered ? 1.03 : 1.0)
        .tag("card.stack")
        .animation(Animation::spring(0.2, 0.7, 0), hovered)
        .animation(Animation::easeInOut(0.15), active);
}

void WindowThumbnailCard::hoverChanged(const States& states, bool inside) const {
    platform::observation::withAnimation(Animation::easeInOut(0.15),
                                         [&] { states.isHovered.set(inside); });
    // The handler learns of the hover with the window, after the state change is scheduled.
    if (onCardHover_) onCardHover_(inside, window_);
}

void WindowThumbnailCard::performAction(WindowAction action) const {
    if (onAction_) onAction_(action, window_);
}

ui::View WindowThumbnailCard::body(ui::BodyContext& context) const {
    const States states = States::of(context);
    // The display size depends on cachedLogicalSize, so a cached answer that changes it also
    // changes the task's key below and restarts the loop.
    const cg::CGSize display = displaySize(states.cachedLogicalSize.get());
    ui::View title = ui::verbatim(window_.title())
                         .font(ui::Font::system(11))
                         .foreground(ui::Paint::primary())
                         .lineLimit(1)
                         .frame(display.width, std::nullopt)
                         .tag("card.title");
    const auto self = *this;
    return ui::vStack(4, ui::HorizontalAlignment::center, {stack(states, display), title})
        .onHover([self, states](bool inside) { self.hoverChanged(states, inside); })
        .onTapGesture([self] {
            if (self.onSelect_) self.onSelect_(self.window_);
        })
        .task(display, [self, states] { return thumbnailTask(self, states); })
        .tag("card");
}

// The card and the states are taken by value, so the loop doesn't depend on the view value that
// started it.
rt::Task<void> WindowThumbnailCard::thumbnailTask(WindowThumbnailCard card, States states) {
    const bool cancelledAtStart = co_await rt::isCancelled();
    if (cancelledAtStart) co_return;
    int tooSmallInARow = 0;
    const auto& generator = ThumbnailGenerator::shared();
    for (;;) {
        // Recomputed each round, because apply may have changed the cached logical size.
        const cg::CGSize size = card.displaySize(states.cachedLogicalSize.get());
        auto answer = co_await generator->fullSizePreview(card.window_, size);
        const bool cancelled = co_await rt::isCancelled();
        if (cancelled) co_return;  // a newer loop asks for this card now
        // Set before apply, so the minimised or other-Space placeholder can appear after any first
        // answer that leaves no image.
        states.didAttemptCapture.set(true);
        const rt::Duration pause = apply(answer, states, tooSmallInARow);
        const bool slept = co_await rt::sleep(pause);
        (void)slept;  // an interrupted sleep is no error: the test below decides
        // Checked after each pause, so a cancelled loop ends without another request.
        const bool stop = co_await rt::isCancelled();
        if (stop) co_return;
    }
}

}  // namespace vistrel
