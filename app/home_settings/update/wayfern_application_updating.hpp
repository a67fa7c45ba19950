#pragma once
// The update driver as the update model uses it: it checks for updates once started, reports what it
// finds as events, and installs an offered update on request.
#include <expected>
#include <functional>

#include "app/shared_values/wayfern_update_values.hpp"

namespace wayfern {

class WayfernApplicationUpdating {
 public:
  using EventHandler = std::function<void(const WayfernUpdateEvent&)>;

  virtual ~WayfernApplicationUpdating() = default;
  // Replaces the handler; it receives every later event on the main executor.
  virtual void setEventHandler(EventHandler handler) = 0;
  // Begins checking for updates; a second call does nothing.
  virtual void start() = 0;
  // Starts installing the offered update, whose progress and outcome arrive as events; the refusal
  // otherwise (noAvailableUpdate, installationSessionInProgress, ...).
  virtual std::expected<void, WayfernUpdateFailure> installUpdate() = 0;
  // Any thread: a window of the application became the active one, a moment to look for updates.
  virtual void applicationBecameActive() {}
};

}  // namespace wayfern
