// Figures of a companion opened and closed as the application does it, beside a window of mousepad on a
// desktop of the program's own, with real pages over the stand-in runtime (run it under a session bus and
// a virtual display, as ./dev bench does): from the activation to the panel mapped with its page's
// document ready, beside a new conversation opened in the conversation window to its document ready, in
// the same rounds; and from the user's close to the target's frame as it was and the page retired. Warm:
// one untimed round first. The editor stands at the screen's right edge, so the panel shrinks it and the
// close gives its width back. The lines that begin with "figure" are what `./dev bench` reads its verdicts
// from.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/conversation/page_bridge/web_view/conversation_web_kit_warmup.hpp"
#include "app/shell/application/testing/companion_desktop_world.hpp"

namespace wayfern::companion_activation_figures {
namespace {

using namespace std::chrono_literals;
using companion_end_to_end::OpenedCompanion;
using FigureClock = std::chrono::steady_clock;
using wayfern::testing::ScreenFrame;

constexpr int kRounds = 20;

double millisecondsSince(FigureClock::time_point start) {
  return std::chrono::duration<double, std::milli>(FigureClock::now() - start).count();
}

struct Spread {
  double median, p90, max;
};

Spread spreadOf(std::vector<double> values) {
  std::ranges::sort(values);
  const auto at = [&](double share) {
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
  };
  return {at(0.5), at(0.9), values.back()};
}

void printFigure(const char* run, const char* counter, double value) {
  std::printf("figure %s %s %.3f\n", run, counter, value);
}

class CompanionActivationFigures : public companion_end_to_end::CompanionDesktopWorld {
 protected:
  // From the factory's request to the panel mapped with its page's document ready.
  std::optional<double> timedActivation(const wayfern::testing::DebianEditor& editor,
                                        std::optional<OpenedCompanion>& opened) {
    const auto target = targetOf(editor);
    const auto start = FigureClock::now();
    auto activated = activate(target);
    EXPECT_TRUE(activated) << activated.error();
    if (!activated) return std::nullopt;
    opened = std::move(*activated);
    const bool shown =
        wayfern::testing::pumpUntil([&] { return opened->documentReady() && shownPanels().size() == 1; }, 30s);
    const double milliseconds = millisecondsSince(start);
    EXPECT_TRUE(shown) << "the panel was not mapped with its page ready";
    return shown ? std::optional(milliseconds) : std::nullopt;
  }

  // From the user's close to the editor's frame as it was before the companion, the page retired.
  std::optional<double> timedClose(const wayfern::testing::DebianEditor& editor, const OpenedCompanion& opened,
                                   const ScreenFrame& before) {
    const auto start = FigureClock::now();
    const auto closed = close(opened);
    EXPECT_TRUE(closed) << closed.error().code();
    if (!closed) return std::nullopt;
    const bool restored = wayfern::testing::pumpUntil(
        [&] {
          const auto frame = frameOf(editor.window());
          return frame && std::abs(frame->x - before.x) <= 1 && std::abs(frame->width - before.width) <= 1 &&
                 opened.firstPage->webItem()->lastDocumentEndReason() == "host-user-close-succeeded";
        },
        10s);
    const double milliseconds = millisecondsSince(start);
    EXPECT_TRUE(restored) << "the target is at " << frameOf(editor.window()).value_or(ScreenFrame{}) << ", was "
                          << before << "; the page ended with "
                          << opened.firstPage->webItem()->lastDocumentEndReason().value_or("nothing");
    EXPECT_TRUE(std::holds_alternative<CompanionActivationCloseOutcome::geometryRestored>(closed->value));
    EXPECT_FALSE(claimed(opened.activationID)) << "the claim stayed after the close";
    return restored ? std::optional(milliseconds) : std::nullopt;
  }

  // From New Task in the conversation window to the new conversation's document ready.
  std::optional<double> timedWindowConversation() {
    const auto shownBefore = conversationView_->historyConversation();
    const auto start = FigureClock::now();
    conversationView_->openNewConversation();
    const bool ready = wayfern::testing::pumpUntil(
        [&] {
          const auto& shown = conversationView_->historyConversation();
          return shown && shown != shownBefore && !shown->isDocumentLoading() && conversationView_->surface() &&
                 conversationView_->surface()->webView() != nullptr;
        },
        30s);
    const double milliseconds = millisecondsSince(start);
    EXPECT_TRUE(ready) << "the window's new conversation never got its document ready";
    return ready ? std::optional(milliseconds) : std::nullopt;
  }
};

TEST_F(CompanionActivationFigures, ActivationAndUserCloseBesideTheConversationWindow) {
  // As the application does once its model has started.
  ConversationWebKitWarmup::shared(foundation::testing::buildPath("CT_CONVERSATION_PAGE_RESOURCES")).start();
  ASSERT_NO_FATAL_FAILURE(launchCompanions());
  const auto editor = startEditor();
  ASSERT_NO_FATAL_FAILURE(pushToTheRightEdge(*editor));
  const ScreenFrame before = *frameOf(editor->window());

  std::vector<double> activations, closes, windowOpenings;
  for (int round = 0; round <= kRounds; ++round) {
    std::optional<OpenedCompanion> opened;
    const auto activation = timedActivation(*editor, opened);
    ASSERT_TRUE(activation);
    // A person closes a companion long after it made its room: untimed, the editor narrows and the
    // reservation settles (its 100 ms), so the close has a width to give back.
    ASSERT_TRUE(wayfern::testing::pumpUntil(
        [&] {
          const auto frame = frameOf(editor->window());
          return frame && frame->width < before.width;
        },
        10s))
        << "the companion made no room beside the editor";
    wayfern::testing::pumpFor(300ms);
    const auto closing = timedClose(*editor, *opened, before);
    ASSERT_TRUE(closing);
    const auto windowOpening = timedWindowConversation();
    ASSERT_TRUE(windowOpening);
    if (round == 0) continue;  // the warm-up round
    activations.push_back(*activation);
    closes.push_back(*closing);
    windowOpenings.push_back(*windowOpening);
  }

  const Spread activation = spreadOf(activations);
  const Spread window = spreadOf(windowOpenings);
  const Spread closing = spreadOf(closes);
  std::printf("activation to the panel mapped, its document ready: median %.1f ms, p90 %.1f ms, max %.1f ms over %d\n",
              activation.median, activation.p90, activation.max, kRounds);
  std::printf("new conversation in the window to its document ready: median %.1f ms, p90 %.1f ms, max %.1f ms\n",
              window.median, window.p90, window.max);
  std::printf("user close to the target restored, the page retired: median %.1f ms, p90 %.1f ms, max %.1f ms\n",
              closing.median, closing.p90, closing.max);
  printFigure("CompanionActivation", "activation_ms", activation.median);
  printFigure("CompanionActivation", "activation_p90_ms", activation.p90);
  printFigure("CompanionActivation", "activation_max_ms", activation.max);
  printFigure("CompanionActivation", "window_open_ms", window.median);
  printFigure("CompanionActivation", "over_window", activation.median / window.median);
  printFigure("CompanionUserClose", "close_ms", closing.median);
  printFigure("CompanionUserClose", "close_p90_ms", closing.p90);
  printFigure("CompanionUserClose", "close_max_ms", closing.max);
  std::fflush(stdout);
}

}  // namespace
}  // namespace wayfern::companion_activation_figures
