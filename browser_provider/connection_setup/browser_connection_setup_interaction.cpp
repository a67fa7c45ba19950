#include "browser_provider/connection_setup/browser_connection_setup_interaction.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "foundation/concurrency/clock.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {

namespace {

using Outcome = BrowserProgramConnectionSetupOutcome;
using Request = BrowserProgramConnectionSetupRequest;
using Scope = BrowserProgramConnectionSetupTargetScope;
template <typename Value>
using Step = std::expected<Value, BrowserProgramFailure>;

constexpr std::string_view kPrepareMethod = "browser.connection.prepare";

enum class WatchEnd { connectionSeen, undecided, timedOut, singleObservation };

BrowserProgramFailure bindingInvalid() {
  return BrowserProgramFailure::workerProtocolViolation("browser setup request binding invalid");
}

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

bool hasValidBinding(const Request& request) {
  return foundation::Uuid::parse(request.programSubcallID) &&
         foundation::Uuid::parse(request.invocationBinding.runtimeGeneration) &&
         foundation::isSha256Hex(request.connectionInventoryDigest) &&
         request.source.has_value() == (request.targetScope == Scope::sourceChrome);
}

BrowserProgramJSONValue automaticBinding(const Request& request, std::string_view setupID) {
  foundation::JsonObject binding{
      {"installation", request.installation.jsonValue()},
      {"userInteraction", false},
      {"schemaVersion", 2},
      {"setupId", setupID},
      {"method", request.method},
      {"programSubcallId", request.programSubcallID},
      {"targetScope", wireForm(request.targetScope)},
      {"connectionInventoryDigest", request.connectionInventoryDigest},
      {"invocation", foundation::JsonObject{{"runtimeGeneration", request.invocationBinding.runtimeGeneration},
                                            {"threadId", request.invocationBinding.threadID},
                                            {"turnId", request.invocationBinding.turnID}}}};
  if (request.source) {
    binding.emplace("source",
                    foundation::JsonObject{{"activationId", request.source->activationID},
                                           {"bundleIdentifier", request.source->bundleIdentifier},
                                           {"nativeWindowId", static_cast<std::uint64_t>(request.source->nativeWindowID)},
                                           {"processId", request.source->processIdentifier}});
  }
  return binding;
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

void pauseOnClock(foundation::Clock& clock, std::chrono::milliseconds duration) {
  boost::asio::io_context pausing;
  boost::asio::co_spawn(pausing, clock.sleepFor(duration), boost::asio::detached);
  pausing.run();
}

std::expected<Request, BrowserProgramFailure> automaticPreparationRequest(const Request& request) {
  if (!hasValidBinding(request)) return std::unexpected(bindingInvalid());
  Request automatic = request;
  automatic.setupID = foundation::Uuid::random().lowercaseText();
  const auto encoded = encodedData(automaticBinding(request, automatic.setupID));
  if (!encoded) return std::unexpected(bindingInvalid());
  automatic.operationDigest = foundation::sha256Hex(*encoded);
  automatic.userInteraction = false;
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
