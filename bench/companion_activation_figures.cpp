// Figures of a companion opened and closed as the application does it, beside a window of mousepad on a
// desktop of the program's own, with real pages over the stand-in runtime (run it under a session bus and
// a virtual display, as ./dev bench does): from the activation to the panel mapped with its page's
// document ready, beside a new conversation opened in the conversation window to its document ready, in
// the same rounds; and from the user's close to the target's frame as it was and the page retired. Warm:
// one untimed round first. The editor stands at the screen's right edge, so the panel shrinks it and the
// close gives its width back; beside the close, its floor: the editor given the same width back by a
// pager's bare _NET_MOVERESIZE_WINDOW, in the same rounds. The lines that begin with "figure" are what
// `./dev bench` reads its verdicts from.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/conversation/page_bridge/web_view/conversation_web_kit_warmup.hpp"
#include "app/shell/application/testing/companion_desktop_world.hpp"
#include "bench/short_run.hpp"

namespace wayfern::companion_activation_figures {
namespace {

using namespace std::chrono_literals;
using companion_end_to_end::OpenedCompanion;
using FigureClock = std::chrono::steady_clock;
using wayfern::testing::ScreenFrame;

// Two in the suite's short run.
const int kRounds = static_cast<int>(wayfern::bench::measuredOrShort(20, 2));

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

// A pager's size requests on a connection of its own: the client's width changed, its height kept, its
// frame's top-left corner given again (north-west gravity; a place left out is read as the client's own).
class PagerResize {
 public:
  explicit PagerResize(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const char name[] = "_NET_MOVERESIZE_WINDOW";
    auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
    moveResize_ = reply ? reply->atom : XCB_NONE;
    std::free(reply);
  }
  ~PagerResize() { xcb_disconnect(connection_); }
  PagerResize(const PagerResize&) = delete;
  PagerResize& operator=(const PagerResize&) = delete;

  // The client window's own width, without the frame the window manager adds.
  std::optional<int> clientWidth(xcb_window_t window) {
    auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    if (geometry == nullptr) return std::nullopt;
    const int width = geometry->width;
    std::free(geometry);
    return width;
  }
  void resizeWidth(xcb_window_t window, const ScreenFrame& frame, int width) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = moveResize_;
    event.data.data32[0] = 1u | (1u << 8) | (1u << 9) | (1u << 10) | (2u << 12);  // x, y and width, from a pager
    event.data.data32[1] = static_cast<std::uint32_t>(frame.x);
    event.data.data32[2] = static_cast<std::uint32_t>(frame.y);
    event.data.data32[3] = static_cast<std::uint32_t>(width);
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_ = XCB_NONE;
  xcb_atom_t moveResize_ = XCB_NONE;
};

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

  // The close's floor: the editor narrowed by a pager's request (untimed), then from the request that gives
  // its width back to its frame as it was.
  std::optional<double> timedBareRestore(const wayfern::testing::DebianEditor& editor, const ScreenFrame& before) {
    PagerResize pager(session_->displayName());
    const auto width = pager.clientWidth(editor.window());
    EXPECT_TRUE(width) << "the editor's window has no geometry";
    if (!width) return std::nullopt;
    pager.resizeWidth(editor.window(), before, *width - 300);
    const bool narrowed = wayfern::testing::pumpUntil(
        [&] {
          const auto frame = frameOf(editor.window());
          return frame && frame->width < before.width - 250;
        },
        10s);
    EXPECT_TRUE(narrowed) << "the editor did not narrow at a pager's request";
    if (!narrowed) return std::nullopt;
    const auto start = FigureClock::now();
    pager.resizeWidth(editor.window(), before, *width);
    const bool restored = wayfern::testing::pumpUntil(
        [&] {
          const auto frame = frameOf(editor.window());
          return frame && std::abs(frame->x - before.x) <= 1 && std::abs(frame->width - before.width) <= 1;
        },
        10s);
    const double milliseconds = millisecondsSince(start);
    EXPECT_TRUE(restored) << "the editor did not take its width back at a pager's request: it is at "
                          << frameOf(editor.window()).value_or(ScreenFrame{}) << ", was " << before;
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

  std::vector<double> activations, closes, windowOpenings, bareRestores;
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
    const auto bareRestore = timedBareRestore(*editor, before);
    ASSERT_TRUE(bareRestore);
    if (round == 0) continue;  // the warm-up round
    activations.push_back(*activation);
    closes.push_back(*closing);
    windowOpenings.push_back(*windowOpening);
    bareRestores.push_back(*bareRestore);
  }

  const Spread activation = spreadOf(activations);
  const Spread window = spreadOf(windowOpenings);
  const Spread closing = spreadOf(closes);
  const Spread bare = spreadOf(bareRestores);
  std::printf("activation to the panel mapped, its document ready: median %.1f ms, p90 %.1f ms, max %.1f ms over %d\n",
              activation.median, activation.p90, activation.max, kRounds);
  std::printf("new conversation in the window to its document ready: median %.1f ms, p90 %.1f ms, max %.1f ms\n",
              window.median, window.p90, window.max);
  std::printf("user close to the target restored, the page retired: median %.1f ms, p90 %.1f ms, max %.1f ms\n",
              closing.median, closing.p90, closing.max);
  std::printf("a pager's request giving the editor its width back: median %.1f ms, p90 %.1f ms, max %.1f ms\n",
              bare.median, bare.p90, bare.max);
  printFigure("CompanionActivation", "activation_ms", activation.median);
  printFigure("CompanionActivation", "activation_p90_ms", activation.p90);
  printFigure("CompanionActivation", "activation_max_ms", activation.max);
  printFigure("CompanionActivation", "window_open_ms", window.median);
  printFigure("CompanionActivation", "window_open_p90_ms", window.p90);
  printFigure("CompanionActivation", "window_open_max_ms", window.max);
  printFigure("CompanionActivation", "over_window", activation.median / window.median);
  printFigure("CompanionUserClose", "close_ms", closing.median);
  printFigure("CompanionUserClose", "close_p90_ms", closing.p90);
  printFigure("CompanionUserClose", "close_max_ms", closing.max);
  printFigure("CompanionUserClose", "bare_restore_ms", bare.median);
  printFigure("CompanionUserClose", "bare_restore_p90_ms", bare.p90);
  printFigure("CompanionUserClose", "bare_restore_max_ms", bare.max);
  std::fflush(stdout);
}

}  // namespace
}  // namespace wayfern::companion_activation_figures
