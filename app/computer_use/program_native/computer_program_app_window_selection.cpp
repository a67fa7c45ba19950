#include "app/computer_use/program_native/computer_program_app_window_selection.hpp"

#include <set>

#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "app/computer_use/native_service/computer_listing_results.hpp"
#include "app/computer_use/program_native/computer_program_action_observation.hpp"
#include "app/computer_use/program_native/computer_program_native_router.hpp"
#include "platform/desktop/window_levels.hpp"

namespace wayfern {

namespace {

constexpr auto kAppWindowSettleDeadline = std::chrono::seconds(3);
constexpr auto kAppWindowListingInterval = std::chrono::milliseconds(100);

struct AppWindowListing {
  std::vector<ComputerListedWindow> candidates;
  bool truncated = false;
  std::optional<ComputerListWindowsFailure> failure;
};

// A surface the window manager keeps no record of (a menu, a combo box's list, a tooltip, GTK 3's
// invisible 10 x 10 window at -100,-100): part of a window of the application, never one to work in.
bool isPopupSurface(const platform::RecordValue& record) {
  const auto* layer = record.find(platform::window_record_key::layer);
  const auto level = layer != nullptr ? layer->integerValue() : std::nullopt;
  return level == platform::kPopUpMenuWindowLevel || level == platform::kHelpWindowLevel;
}

// The on-screen windows whose owner runs as the application, frontmost first, its popups left out.
AppWindowListing listApplicationWindows(ComputerProgramNativeRouterParts& parts, const std::string& bundleIdentifier) {
  AppWindowListing listing;
  std::set<std::int32_t> processes;
  for (const auto& application : parts.applications.runningApplications()) {
    if (application.bundleIdentifier == bundleIdentifier) processes.insert(application.processID);
  }
  const auto records = parts.windows.copyOnScreenWindowList();
  if (!records) {
    listing.failure = ComputerListWindowsFailure{};
    return listing;
  }
  for (const auto& record : *records) {
    const auto* number = record.find(platform::window_record_key::windowNumber);
    const auto* owner = record.find(platform::window_record_key::ownerPID);
    const auto* boundsValue = record.find(platform::window_record_key::bounds);
    const auto windowID = number != nullptr ? number->integerValue() : std::nullopt;
    const auto processID = owner != nullptr ? owner->integerValue() : std::nullopt;
    const auto bounds = boundsValue != nullptr ? platform::rectFromBoundsRecord(*boundsValue) : std::nullopt;
    if (!windowID || !processID || !bounds || !processes.contains(static_cast<std::int32_t>(*processID))) continue;
    if (isPopupSurface(record)) continue;
    if (listing.candidates.size() == kComputerProgramMaximumWindowCandidates) {
      listing.truncated = true;
      break;
    }
    listing.candidates.push_back(ComputerListedWindow{static_cast<std::uint32_t>(*windowID), bundleIdentifier,
                                                      static_cast<std::int32_t>(*processID), std::nullopt,
                                                      {bounds->x, bounds->y, bounds->width, bounds->height}, true});
  }
  return listing;
}

ComputerProgramNativeResult selectedWindow(std::uint32_t windowID, std::string_view evidence, const foundation::JsonArray& failures,
                                           const foundation::JsonArray& preparations) {
  ComputerProgramNativeResult result;
  foundation::JsonObject value{{"windowId", windowID}, {"selectionEvidence", std::string(evidence)},
                        {"accessibilityPreparation", preparations}};
  if (!failures.empty()) value["focusObservationFailures"] = failures;
  result.value = std::move(value);
  result.success = true;
  result.requiresAttention = !failures.empty() || !preparations.empty();
  return result;
}

}  // namespace

boost::asio::awaitable<ComputerProgramNativeResult> selectComputerProgramAppWindow(ComputerProgramAppWindowRequest request,
                                                                                   const ComputerProgramNativeCallContext& context,
                                                                                   ComputerProgramNativeRouter& router) {
  auto& parts = router.parts();
  if (request.bundleIdentifier.empty()) co_return ComputerProgramNativeResult::failure("invalidAppIdentity");
  const std::string bundleIdentifier = std::move(request.bundleIdentifier);
  const auto deadline = parts.clock.now() + kAppWindowSettleDeadline;
  AppWindowListing listing;
  for (;;) {
    auto listingCall = parts.blocking.run([&parts, bundleIdentifier] { return listApplicationWindows(parts, bundleIdentifier); });
    listing = co_await std::move(listingCall);
    if (!listing.failure && !listing.candidates.empty()) break;
    if (parts.clock.now() >= deadline) {
      if (listing.failure) co_return ComputerProgramNativeResult::failureWithValue(listing.failure->jsonValue());
      co_return ComputerProgramNativeResult::failureWithValue(foundation::JsonObject{
          {"error", "appWindowUnavailable"}, {"bundleIdentifier", bundleIdentifier}, {"decisionRequired", true}});
    }
    try {
      co_await parts.clock.sleepFor(kAppWindowListingInterval);
    } catch (const boost::system::system_error&) {
      co_return ComputerProgramNativeResult::failure("cancelledDuringAppWindowSettle");
    }
  }
  std::set<std::int32_t> processes;
  for (const auto& candidate : listing.candidates) processes.insert(candidate.processID);
  if (processes.contains(parts.ownProcessID())) co_return ComputerProgramNativeRouter::selfApplicationRefusal(std::nullopt);
  std::set<std::uint32_t> primaryWindows;
  foundation::JsonArray focusFailures;
  foundation::JsonArray preparations;
  for (const auto processID : processes) {
    if (processes.size() == 1) {
      // Only a single owner is prepared: with several, none is known to be the one the program wants.
      if (const auto identity = parts.readIdentity(processID)) {
        auto preparing = router.prepareAccessibility(*identity, context.scope, std::nullopt);
        if (auto preparation = co_await std::move(preparing)) {
          if (const auto* observing = parts.actionObservation) {
            auto registering = settleAfterPreparation(observing->settler, *preparation, context.scope, *identity);
            co_await std::move(registering);
          }
          preparations.push_back(std::move(*preparation));
        }
      }
    }
    const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
    if (cancellation.cancelled() != boost::asio::cancellation_type::none) {
      co_return ComputerProgramNativeResult::failure("cancelledDuringAppWindowSettle");
    }
    auto focusCall = parts.blocking.run([&focus = parts.focus, processID] { return focus.focusedWindow(processID); });
    const auto focused = co_await std::move(focusCall);
    if (!focused) {
      focusFailures.push_back(foundation::JsonObject{{"processId", processID}, {"error", focused.error()}});
      continue;
    }
    if (!*focused || (*focused)->processID != processID) continue;
    const auto record = co_await router.exactWindowRecord((*focused)->windowID, context.windowBinding);
    if (!record || record->processID != processID) continue;
    const auto identity = parts.readIdentity(record->processID);
    if (identity) primaryWindows.insert((*focused)->windowID);
  }
  if (primaryWindows.size() == 1) co_return selectedWindow(*primaryWindows.begin(), "applicationPrimaryWindow", {}, preparations);
  if (listing.candidates.size() == 1) {
    co_return selectedWindow(listing.candidates.front().windowID, "onlyStandardWindow", focusFailures, preparations);
  }
  foundation::JsonObject value{{"error", "appWindowSelectionRequired"},
                        {"bundleIdentifier", bundleIdentifier},
                        {"windows", listWindowsResultJSON(listing.candidates, listing.truncated, {})},
                        {"decisionRequired", true}};
  if (!focusFailures.empty()) value["focusObservationFailures"] = std::move(focusFailures);
  if (!preparations.empty()) value["accessibilityPreparation"] = std::move(preparations);
  co_return ComputerProgramNativeResult::failureWithValue(std::move(value));
}

}  // namespace wayfern
