#pragma once
// The global shortcut's state as the windows read it: what the controller last reported, kept by the
// application model, with a notice after each change (an equal report tells nobody). Main thread only.
#include <cstdint>
#include <functional>

#include "app/home_settings/global_shortcut/companion_global_shortcut_state.hpp"
#include "foundation/concurrency/observer_list.hpp"

namespace wayfern {

class CompanionGlobalShortcutStateModel {
 public:
  const CompanionGlobalShortcutState& state() const { return state_; }
  // The controller's report.
  void store(CompanionGlobalShortcutState state) { observers_.assign(state_, std::move(state)); }

  // The token removes the observer.
  std::uint64_t addObserver(std::function<void()> observer) { return observers_.add(std::move(observer)); }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

 private:
  CompanionGlobalShortcutState state_;
  foundation::ObserverList observers_;
};

}  // namespace wayfern
