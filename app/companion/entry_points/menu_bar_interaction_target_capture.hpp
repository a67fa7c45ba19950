#pragma once
// The one-shot capture of the companion's target taken when the menu-bar menu opens (or a press on the
// status item begins): what the menu's companion items then act on, whatever the target became since.
// Main context only.
#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace wayfern {

template <class Target>
struct MenuBarInteractionTargetCaptureState {
  struct Available {
    Target target;
    bool operator==(const Available&) const = default;
  };
  struct NotPrepared {
    bool operator==(const NotPrepared&) const = default;
  };
  struct Unavailable {
    bool operator==(const Unavailable&) const = default;
  };

  std::variant<Available, NotPrepared, Unavailable> state = NotPrepared{};
  bool operator==(const MenuBarInteractionTargetCaptureState&) const = default;
};

template <class Target>
class MenuBarInteractionTargetCapture {
 public:
  using State = MenuBarInteractionTargetCaptureState<Target>;

  // Resolves the target now; while one of the owner's operations runs there is none to take.
  void prepare(bool operationRunning, const std::function<std::optional<Target>()>& resolve) {
    std::optional<Target> target = operationRunning ? std::nullopt : resolve();
    if (target) {
      state_.state = typename State::Available{std::move(*target)};
    } else {
      state_.state = typename State::Unavailable{};
    }
  }
  // The state, leaving nothing prepared.
  State take() { return std::exchange(state_, State{}); }
  void discard() { state_ = State{}; }
  const State& state() const { return state_; }

 private:
  State state_;
};

}  // namespace wayfern
