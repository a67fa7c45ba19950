#include "browser_provider/connection_setup/browser_connection_setup_interaction.hpp"

#include "foundation/concurrency/clock.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {

namespace {

using Outcome = BrowserProgramConnectionSetupOutcome;
using Request = BrowserProgramConnectionSetupRequest;
template <typename Value>
using Step = std::expected<Value, BrowserProgramFailure>;

constexpr std::string_view kPrepareMethod = "browser.connection.prepare";

enum class WatchEnd { connectionSeen, undecided, timedOut, singleObservation };

Step<void> refuseWhenCancelled(const BrowserConnectionSetupInteraction& interaction) {
  auto cancelled = interaction.isCancelled();
  if (!cancelled) return std::unexpected(std::move(cancelled.error()));
  if (*cancelled) return std::unexpected(BrowserProgramFailure::programCancelled());
  return {};
}

// The form's answer as this operation needs it: accepted, or the failure that ends the run.
Step<void> askUser(const BrowserConnectionSetupInteraction& interaction, const Request& shown) {
  auto outcome = interaction.requestConnectionSetup(shown);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  if (std::holds_alternative<Outcome::Declined>(outcome->value)) {
    return std::unexpected(BrowserProgramFailure::browserSetupDeclined(shown.targetScope, shown.operationDigest));
  }
  if (std::holds_alternative<Outcome::Cancelled>(outcome->value)) {
    return std::unexpected(BrowserProgramFailure::browserSetupCancelled(shown.targetScope, shown.operationDigest));
  }
  if (const auto* failed = std::get_if<Outcome::DeclinedWithFailure>(&outcome->value)) {
    return std::unexpected(shown.connectionPreparationFailure(failed->code, failed->details));
  }
  return {};
}

BrowserProgramJSONValue observationArguments(const Request& watched, std::string_view method,
                                             const BrowserProgramJSONValue& arguments) {
  if (method != kPrepareMethod) return arguments;
  return foundation::JsonObject{{"userInteraction", watched.userInteraction}};
}

// Looks at once, then after every pause, while the window lasts.
Step<WatchEnd> watch(const BrowserConnectionSetupInteraction& interaction, const Request& watched,
                     std::string_view method, const BrowserProgramJSONValue& arguments,
                     std::chrono::milliseconds window, std::vector<BrowserProgramJSONValue>& observedConnections) {
  const auto end = interaction.clock.now() + window;
  const auto lookArguments = observationArguments(watched, method, arguments);
  const bool singleLook = !watched.userInteraction && watched.installation.status == "missing";
  for (;;) {
    if (auto cancelled = refuseWhenCancelled(interaction); !cancelled) return std::unexpected(std::move(cancelled.error()));
    auto look = interaction.preparation.observeSetupConnection(watched, method, lookArguments, interaction.context,
                                                               observedConnections);
    if (!look) return std::unexpected(std::move(look.error()));
    if (*look == BrowserSetupConnectionObservation::exactlyOne) return WatchEnd::connectionSeen;
    if (*look == BrowserSetupConnectionObservation::otherwise) return WatchEnd::undecided;
    if (interaction.clock.now() >= end) return WatchEnd::timedOut;
    if (singleLook) return WatchEnd::singleObservation;
    interaction.pause(BrowserConnectionSetupInteraction::kPauseBetweenLooks);
    if (interaction.clock.now() >= end) return WatchEnd::timedOut;
  }
}

// False when the automatic preparation brought the connection; true when the user is to be asked again.
Step<bool> runAutomaticPreparation(const BrowserConnectionSetupInteraction& interaction, const Request& request,
                                   std::string_view method, const BrowserProgramJSONValue& arguments,
                                   std::vector<BrowserProgramJSONValue>& observedConnections) {
  if (auto cancelled = refuseWhenCancelled(interaction); !cancelled) return std::unexpected(std::move(cancelled.error()));
  auto automatic = automaticPreparationRequest(request);
  if (!automatic) return std::unexpected(std::move(automatic.error()));
  if (auto accepted = askUser(interaction, *automatic); !accepted) return std::unexpected(std::move(accepted.error()));
  auto watched = watch(interaction, *automatic, method, arguments, BrowserConnectionSetupInteraction::kAutomaticWatch,
                       observedConnections);
  if (!watched) return std::unexpected(std::move(watched.error()));
  return *watched != WatchEnd::connectionSeen;
}

}  // namespace

std::expected<Request, BrowserProgramFailure> automaticPreparationRequest(const Request& request) {
  Request automatic = request;
  automatic.setupID = foundation::Uuid::random().lowercaseText();
  automatic.userInteraction = false;
  if (auto bound = automatic.bindOperation(); !bound) return std::unexpected(std::move(bound.error()));
  automatic.sourcePageBeforePreparation =
      BrowserProgramConnectionSetupPageEvidence::matchingSource(request.sourcePageBeforePreparation, request.source);
  return automatic;
}

std::expected<std::optional<BrowserSetupConnectionNotObserved>, BrowserProgramFailure>
prepareConnectionWithUserInteraction(const BrowserConnectionSetupInteraction& interaction, const Request& request,
                                     std::string_view method, const BrowserProgramJSONValue& arguments,
                                     std::vector<BrowserProgramJSONValue>& observedConnections) {
  if (request.userInteraction && request.installation.status == "unknown") {
    auto askAgain = runAutomaticPreparation(interaction, request, method, arguments, observedConnections);
    if (!askAgain) return std::unexpected(std::move(askAgain.error()));
    if (!*askAgain) return std::nullopt;
  }
  if (auto cancelled = refuseWhenCancelled(interaction); !cancelled) return std::unexpected(std::move(cancelled.error()));
  if (auto accepted = askUser(interaction, request); !accepted) return std::unexpected(std::move(accepted.error()));
  const auto window = request.userInteraction ? BrowserConnectionSetupInteraction::kGuidedWatch
                                              : BrowserConnectionSetupInteraction::kUnguidedWatch;
  auto watched = watch(interaction, request, method, arguments, window, observedConnections);
  if (!watched) return std::unexpected(std::move(watched.error()));
  switch (*watched) {
    case WatchEnd::connectionSeen:
    case WatchEnd::undecided:
      return std::nullopt;
    case WatchEnd::timedOut:
      return BrowserSetupConnectionNotObserved{"targetConnectionObservationTimedOut", "timedOut"};
    case WatchEnd::singleObservation:
      return BrowserSetupConnectionNotObserved{"targetConnectionNotObserved", "singleObservation"};
  }
  return std::nullopt;
}

}  // namespace browser_provider
