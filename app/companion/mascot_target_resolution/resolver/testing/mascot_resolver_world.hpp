#pragma once
// A target resolver over the eligibility tests' simulated desktop of two displays, on the test's io_context
// and virtual clock: the real workspace activation and space sources, the real window-order query and the
// real eligibility policy over the simulated desktop, scripted standard controls, a scripted registry of
// this application's windows and a scripted focused-window source. The test reads the resolver's events.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/companion/mascot_target_resolution/eligibility/testing/eligibility_world.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation_test_host.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver.hpp"
#include "app/companion/mascot_target_resolution/resolver/testing/scripted_focused_window_source.hpp"
#include "app/windows/accessibility_source/testing/deferred_accessibility_call_lanes.hpp"
#include "app/windows/observation_sources/testing/observation_stream_reader.hpp"
#include "app/windows/workspace_sources/ns_workspace_application_activation_source.hpp"
#include "app/windows/workspace_sources/ns_workspace_desktop_space_change_source.hpp"

namespace wayfern::testing {

// The case name of each resolver event, in order: "evaluating", "resolved", ...
inline std::vector<std::string> resolverEventNames(const std::vector<MascotTargetResolutionEvent>& events) {
  static constexpr const char* kNames[] = {"evaluating",       "resolved",
                                           "unavailable",      "conflicted",
                                           "evaluationFailed", "focusedWindowSourceFailed",
                                           "windowOrderingQueryDiscarded", "failedBeforeSelection"};
  std::vector<std::string> names;
  for (const auto& event : events) names.emplace_back(kNames[event.value.index()]);
  return names;
}

class MascotResolverWorld : public EligibilityWorld {
 public:
  static constexpr std::int32_t kEditor = 500;
  static constexpr std::int32_t kBrowser = 600;
  static constexpr WindowIdentity kEditorWindow{11, kEditor};
  static constexpr WindowIdentity kEditorSecondWindow{12, kEditor};
  static constexpr WindowIdentity kBrowserWindow{21, kBrowser};

 protected:

  void SetUp() override {
    EligibilityWorld::SetUp();
    addWindow(kEditorWindow.windowID, kEditor);
    desktop->setFrontmostApplication(kEditor);
  }

  void TearDown() override {
    reader.reset();
    if (resolver) resolver->stop();
    resolver.reset();
    EligibilityWorld::TearDown();
  }

  void makeResolver(MascotTargetResolverOptions options = {}, std::set<std::int32_t> excluded = {}) {
    makePolicy(std::move(excluded));
    // The world keeps the query; the resolver only uses it.
    const std::shared_ptr<OnScreenWindowOrderingSource> order(std::shared_ptr<void>(), &delayedOrder);
    resolver = MascotTargetResolver::make(io.get_executor(), clock,
                                          {activationSource ? activationSource : workspaceActivations, focus,
                                           spaces, order},
                                          std::move(policy), owned, options);
  }

  std::expected<MascotTargetResolutionEventStream, MascotTargetResolutionFailure> startResolver() {
    auto started = start(resolver->start());
    if (started.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ADD_FAILURE() << "start did not end";
      return std::unexpected(MascotTargetResolutionFailure::alreadyStarted{});
    }
    return started.get();
  }

  // Makes (unless made) and starts the resolver, reads its events and runs what is ready.
  void startReading() {
    if (!resolver) makeResolver();
    auto stream = startResolver();
    ASSERT_TRUE(stream) << "start failed";
    reader.emplace(io.get_executor(), std::move(*stream));
    io.poll();
  }

  void settle() { io.poll(); }

  std::vector<MascotTargetResolutionEvent> events() const {
    std::vector<MascotTargetResolutionEvent> all;
    for (const auto& arrival : reader->arrivals()) all.push_back(arrival.event);
    return all;
  }
  std::vector<std::string> eventNames() const { return resolverEventNames(events()); }
  // The names of the events from `from` on.
  std::vector<std::string> eventNamesFrom(std::size_t from) const {
    auto names = eventNames();
    return {names.begin() + static_cast<std::ptrdiff_t>(std::min(from, names.size())), names.end()};
  }
  std::size_t eventCount() const { return reader->arrivals().size(); }
  template <class Case>
  std::vector<Case> eventsOf() const {
    std::vector<Case> found;
    for (const auto& arrival : reader->arrivals()) {
      if (const auto* match = std::get_if<Case>(&arrival.event.value)) found.push_back(*match);
    }
    return found;
  }

  // The resolver reads the order through this: calls may take virtual time, and a test may change the
  // desktop right before a reading.
  DelayedOrderSource delayedOrder{orderQuery, clock};
  int orderReads = 0;  // for `delayedOrder.onRead` hooks that act on one reading
  std::shared_ptr<NSWorkspaceApplicationActivationSource> workspaceActivations =
      NSWorkspaceApplicationActivationSource::make(io.get_executor(), clock, desktop,
                                                   deferredAccessibilityCallLanes(io.get_executor())());
  // Set before `makeResolver` to replace the workspace's activations.
  std::shared_ptr<ApplicationActivationSource> activationSource;
  std::shared_ptr<NSWorkspaceDesktopSpaceChangeSource> spaces =
      NSWorkspaceDesktopSpaceChangeSource::make(io.get_executor(), desktop);
  std::shared_ptr<ScriptedFocusedWindowSource> focus = std::make_shared<ScriptedFocusedWindowSource>();
  std::shared_ptr<MascotTargetResolver> resolver;
  std::optional<ObservationStreamReader<MascotTargetResolutionEvent>> reader;
};

}  // namespace wayfern::testing
