#pragma once
// MacOSCompanionPanelAppearance: the companion panel's observable mode and whether the target's
// application is active, shared by the panel, its chrome and its pointer pass-through. Assigning a
// property its current value notifies nobody. Main thread only.
#include <cstdint>
#include <functional>
#include <map>

#include "app/companion/model/presentation/companion_presentation_state.hpp"

namespace wayfern {

class MacOSCompanionPanelAppearance {
 public:
  using Observer = std::function<void()>;
  using Token = std::uint64_t;

  bool targetApplicationIsActive() const { return targetApplicationIsActive_; }
  CompanionPresentationMode presentationMode() const { return presentationMode_; }
  void setTargetApplicationIsActive(bool active) {
    if (active == targetApplicationIsActive_) return;
    targetApplicationIsActive_ = active;
    notify();
  }
  void setPresentationMode(CompanionPresentationMode mode) {
    if (mode == presentationMode_) return;
    presentationMode_ = mode;
    notify();
  }

  // Called after either property changed.
  Token observe(Observer observer) {
    observers_.emplace(++lastToken_, std::move(observer));
    return lastToken_;
  }
  void stopObserving(Token token) { observers_.erase(token); }

 private:
  void notify() {
    // A copy: an observer may stop observing while it runs.
    const auto observers = observers_;
    for (const auto& [token, observer] : observers) observer();
  }

  bool targetApplicationIsActive_ = false;
  CompanionPresentationMode presentationMode_ = CompanionPresentationMode::desktopAttachment;
  std::map<Token, Observer> observers_;
  Token lastToken_ = 0;
};

}  // namespace wayfern
