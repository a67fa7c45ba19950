#pragma once
// SimulatedSessionInput: the session's event stream and the events posted to single processes, for
// scenario tests of the focus guard and synthetic focus. The test delivers a person's presses and focus
// notifications to the installed filters (`deliver` says whether they dropped it), turns the filters
// off as a system would, scripts installations that fail, and reads back every posted event in order.
// A hook runs after each posted activation, so a test can have the target take the focus as a real
// application might. Filters and hooks run on the thread that delivers or posts. Thread-safe.
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/desktop/focus_event_stream.hpp"
#include "platform/desktop/synthetic_focus_posting.hpp"

namespace platform {

struct SimulatedFocusPost {
  enum class Kind : std::uint8_t { activation, focusClick };
  Kind kind = Kind::activation;
  std::int32_t processID = 0;
  std::uint32_t windowID = 0;
  DesktopPoint screen;
  DesktopPoint windowLocal;
  friend bool operator==(const SimulatedFocusPost&, const SimulatedFocusPost&) = default;
};

class SimulatedSessionInput final : public FocusEventStream, public SyntheticFocusPosting {
 public:
  // --- scripting ---
  // Runs every enabled filter; drop when one answers drop and the stream can drop.
  FocusFilterVerdict deliver(const FocusStreamEvent& event);
  void disableFilters();
  void failNextInstall(FocusFilterInstallFailure failure);
  void setCanDrop(bool canDrop);
  void setWindowAddressedEventsAvailable(bool available);
  void onActivationPosted(std::function<void(const SimulatedFocusPost&)> hook);
  // Runs at the start of every install, outside the lock: a test holds an install under way with it.
  void onInstall(std::function<void()> hook);
  std::vector<SimulatedFocusPost> posts() const;
  std::size_t installedFilterCount() const;
  std::size_t installCount() const;

  // --- FocusEventStream ---
  std::expected<FocusFilterToken, FocusFilterInstallFailure> installFilter(FocusEventFilter filter) override;
  bool filterEnabled(FocusFilterToken token) override;
  void removeFilter(FocusFilterToken token) override;
  bool canDrop() const override;
  // --- SyntheticFocusPosting ---
  void postApplicationActivation(std::int32_t processID, std::uint32_t windowID) override;
  bool windowAddressedEventsAvailable(std::uint32_t windowID) override;
  void postFocusClick(std::int32_t processID, std::uint32_t windowID, DesktopPoint screen,
                      DesktopPoint windowLocal) override;

 private:
  struct Installed {
    FocusEventFilter filter;
    bool enabled = true;
  };
  // Held while filters run, so a removal waits for them; taken before `mutex_`.
  std::mutex deliveryMutex_;
  mutable std::mutex mutex_;
  std::map<FocusFilterToken, Installed> filters_;
  FocusFilterToken nextToken_ = 1;
  std::size_t installs_ = 0;
  std::optional<FocusFilterInstallFailure> nextInstallFailure_;
  bool canDrop_ = true;
  bool windowAddressedEvents_ = true;
  std::vector<SimulatedFocusPost> posts_;
  std::function<void(const SimulatedFocusPost&)> activationHook_;
  std::function<void()> installHook_;
};

}  // namespace platform
