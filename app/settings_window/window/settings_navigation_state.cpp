#include "app/settings_window/window/settings_navigation_state.hpp"

#include <vector>

namespace wayfern {

void SettingsNavigationState::select(std::optional<SettingsPage> page) {
  if (page == selection_) return;
  selection_ = page;
  // An observer may remove itself or another one while it runs.
  std::vector<ObserverID> ids;
  for (const auto& [id, observer] : observers_) ids.push_back(id);
  for (const ObserverID id : ids) {
    if (const auto found = observers_.find(id); found != observers_.end()) found->second();
  }
}

SettingsNavigationState::ObserverID SettingsNavigationState::observeSelection(std::function<void()> observer) {
  const ObserverID id = nextObserver_++;
  observers_.emplace(id, std::move(observer));
  return id;
}

}  // namespace wayfern
