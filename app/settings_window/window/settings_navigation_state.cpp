#include "app/settings_window/window/settings_navigation_state.hpp"

#include <vector>

namespace wayfern {

namespace {

// An observer may remove itself or another one, or make a change that notifies again, while it runs.
void notify(const std::map<SettingsNavigationState::ObserverID, std::function<void()>>& observers) {
  std::vector<SettingsNavigationState::ObserverID> ids;
  for (const auto& [id, observer] : observers) ids.push_back(id);
  for (const auto id : ids) {
    if (const auto found = observers.find(id); found != observers.end()) {
      const auto observer = found->second;
      observer();
    }
  }
}

}  // namespace

void SettingsNavigationState::select(std::optional<SettingsPage> page) {
  if (page == selection_) return;
  selection_ = page;
  notify(observers_);
}

void SettingsNavigationState::setShortcutNavigationRequest(std::optional<SettingsGlobalShortcutNavigationRequest> request) {
  if (request == request_) return;
  request_ = request;
  notify(requestObservers_);
}

SettingsNavigationState::ObserverID SettingsNavigationState::observeSelection(std::function<void()> observer) {
  const ObserverID id = nextObserver_++;
  observers_.emplace(id, std::move(observer));
  return id;
}

SettingsNavigationState::ObserverID SettingsNavigationState::observeShortcutNavigationRequest(std::function<void()> observer) {
  const ObserverID id = nextObserver_++;
  requestObservers_.emplace(id, std::move(observer));
  return id;
}

}  // namespace wayfern
