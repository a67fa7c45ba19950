#include "platform/desktop/foreground_input_hold.hpp"

#include <utility>

namespace platform {
namespace {

struct HoldState {
  std::mutex mutex;
  int out = 0;
  std::vector<std::function<void()>> waiting;
};

HoldState& state() {
  static HoldState* held = new HoldState;
  return *held;
}

}  // namespace

ForegroundInputHold::Held& ForegroundInputHold::Held::operator=(Held&& other) noexcept {
  if (this != &other) {
    release();
    out_ = std::exchange(other.out_, false);
  }
  return *this;
}

void ForegroundInputHold::Held::release() {
  if (std::exchange(out_, false)) releaseOne();
}

ForegroundInputHold::Held ForegroundInputHold::hold() {
  const std::lock_guard lock(state().mutex);
  ++state().out;
  return Held(true);
}

bool ForegroundInputHold::isHeld() {
  const std::lock_guard lock(state().mutex);
  return state().out > 0;
}

void ForegroundInputHold::whenReleased(std::function<void()> request) {
  {
    const std::lock_guard lock(state().mutex);
    if (state().out > 0) {
      state().waiting.push_back(std::move(request));
      return;
    }
  }
  request();
}

void ForegroundInputHold::releaseOne() {
  std::vector<std::function<void()>> released;
  {
    const std::lock_guard lock(state().mutex);
    if (--state().out > 0) return;
    released.swap(state().waiting);
  }
  for (auto& request : released) request();
}

}  // namespace platform
