#include "app/computer_use/input/foreground/person_focus_keeper.hpp"

#include <algorithm>

namespace wayfern {

using Keeper = MacOSComputerPersonFocusKeeper;

Keeper::Moment& Keeper::Moment::operator=(Moment&& other) noexcept {
  if (this == &other) return *this;
  end();
  keeper_ = std::exchange(other.keeper_, nullptr);
  taken_ = other.taken_;
  held_ = std::move(other.held_);
  return *this;
}

void Keeper::Moment::end() {
  if (auto* keeper = std::exchange(keeper_, nullptr)) keeper->end(taken_);
  held_.release();
}

std::expected<Keeper::Moment, Keeper::Refusal> Keeper::begin(bool keyboard, const MacOSComputerActionPause& pause,
                                                             const std::stop_token& cancellation) {
  Moment::Taken taken;
  taken.keyboard = keyboard;
  taken.pause = &pause;
  const auto holder = parts_.focus.inputFocusHolder();
  if (holder && holder->processID == parts_.ownProcessID && parts_.ownProcessID != 0) {
    const auto deadline = parts_.clock.now() + kTypingHoldLimit;
    for (auto typed = lastPersonKey(); typed; typed = lastPersonKey()) {
      const auto now = parts_.clock.now();
      const auto quietFor = now - *typed;
      if (quietFor >= kTypingQuiet) break;
      if (now >= deadline) return std::unexpected(Refusal::personTyping);
      const auto wait = std::min<foundation::Clock::Duration>(kTypingQuiet - quietFor, deadline - now);
      if (!pause.pause(wait, cancellation)) return std::unexpected(Refusal::cancelled);
    }
    // Where the keyboard is now: the person may have clicked elsewhere while the action waited.
    const auto now = parts_.focus.inputFocusHolder();
    if (now && now->processID == parts_.ownProcessID) {
      taken.person = *now;
      taken.activeWindow = parts_.activation.activeWindow();
    }
  }
  // Out before the action touches the target: our windows' requests made from now on wait for its end.
  auto held = platform::ForegroundInputHold::hold();
  if (keyboard) {
    const std::lock_guard lock(mutex_);
    runningKeyboardMoments_.push_back(parts_.clock.now());
  }
  return Moment(*this, taken, std::move(held));
}

bool Keeper::keyboardIsWith(std::int32_t processID) {
  const auto holder = parts_.focus.inputFocusHolder();
  return holder && holder->processID == processID;
}

std::optional<foundation::Clock::TimePoint> Keeper::lastPersonKey() {
  if (parts_.keyboard == nullptr) return std::nullopt;
  const auto presses = parts_.keyboard->lastKeyPresses();
  auto last = presses.device;
  if (presses.faked) {
    const auto at = *presses.faked;
    const std::lock_guard lock(mutex_);
    const bool own = std::ranges::any_of(runningKeyboardMoments_, [&](auto began) { return at >= began; }) ||
                     std::ranges::any_of(ownKeys_, [&](const auto& span) {
                       return at >= span.first && at <= span.second + kOwnKeysTrail;
                     });
    if (!own && (!last || at > *last)) last = at;
  }
  return last;
}

void Keeper::end(const Moment::Taken& taken) {
  if (taken.keyboard) {
    const std::lock_guard lock(mutex_);
    if (!runningKeyboardMoments_.empty()) {
      ownKeys_.emplace_back(runningKeyboardMoments_.front(), parts_.clock.now());
      runningKeyboardMoments_.pop_front();
    }
    // Spans older than the quiet pause no longer decide anything.
    const auto horizon = parts_.clock.now() - kTypingQuiet - kOwnKeysTrail;
    while (!ownKeys_.empty() && ownKeys_.front().second < horizon) ownKeys_.pop_front();
  }
  if (!taken.person) return;
  // The active window first: activating it moves the keyboard, which then goes to the window that had it.
  if (taken.activeWindow && parts_.activation.activeWindow() != taken.activeWindow &&
      parts_.activation.activateWindow(*taken.activeWindow) == 0) {
    waitFor([&] { return parts_.activation.activeWindow() == taken.activeWindow; }, *taken.pause);
  }
  // Kept once it stays two looks running: a toolkit may still answer the window manager's focus
  // message of the action with a focus request of its own.
  const auto window = taken.person->window;
  int stayed = 0;
  waitFor(
      [&] {
        const auto holder = parts_.focus.inputFocusHolder();
        // The person put the keyboard in another window of ours meanwhile: theirs to keep.
        if (holder && (holder->window == window || holder->processID == parts_.ownProcessID)) return ++stayed >= 2;
        stayed = 0;
        parts_.focus.focusWindow(window);
        return false;
      },
      *taken.pause);
}

bool Keeper::waitFor(const std::function<bool()>& done, const MacOSComputerActionPause& pause) {
  for (int look = 0; look < kGiveBackObservations; ++look) {
    if (done()) return true;
    // Given back even when the action was cancelled: no cancellation shortens these looks.
    pause.pause(kGiveBackInterval, {});
  }
  return done();
}

}  // namespace wayfern
