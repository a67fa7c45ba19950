#pragma once
// What steers the settings window, owned by the application for the lifetime of the process: the page
// shown (initially `general`; none means no page) and the pending request to move the general page's
// focus to its global shortcut control. Neither is written to disk, so closing and reopening the
// window keeps the last page. Observers hear of each change of the selection, and request observers of
// each change of the request. Main thread.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>

#include "app/settings_window/window/settings_page.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// A fresh id per request tells the general page a new request from one it has served.
struct SettingsGlobalShortcutNavigationRequest {
  foundation::Uuid id;
  static SettingsGlobalShortcutNavigationRequest fresh() { return {foundation::Uuid::random()}; }
  friend bool operator==(const SettingsGlobalShortcutNavigationRequest&, const SettingsGlobalShortcutNavigationRequest&) = default;
};

class SettingsNavigationState {
 public:
  using ObserverID = std::size_t;

  const std::optional<SettingsPage>& selection() const { return selection_; }
  // Observers run only when the selection changes.
  void select(std::optional<SettingsPage> page);

  const std::optional<SettingsGlobalShortcutNavigationRequest>& shortcutNavigationRequest() const { return request_; }
  void setShortcutNavigationRequest(std::optional<SettingsGlobalShortcutNavigationRequest> request);

  ObserverID observeSelection(std::function<void()> observer);
  ObserverID observeShortcutNavigationRequest(std::function<void()> observer);
  void removeObserver(ObserverID id) {
    observers_.erase(id);
    requestObservers_.erase(id);
  }

 private:
  std::optional<SettingsPage> selection_ = SettingsPage::general;
  std::optional<SettingsGlobalShortcutNavigationRequest> request_;
  std::map<ObserverID, std::function<void()>> observers_;
  std::map<ObserverID, std::function<void()>> requestObservers_;
  ObserverID nextObserver_ = 0;
};

}  // namespace wayfern
