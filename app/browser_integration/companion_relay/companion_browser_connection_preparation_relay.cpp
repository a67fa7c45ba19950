#include "app/browser_integration/companion_relay/companion_browser_connection_preparation_relay.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "app/browser_integration/integration_handle/corvane_zurirevi_browser_integration_handle.hpp"
#include "app/browser_integration/setup_coordinator/macos_conversation_browser_connection_setup_coordinator.hpp"
#include "app/shared_values/chrome_distributions/browser_distribution_table.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

namespace companion_browser_preparation_evidence {
namespace {

VadedJSONValue evidence(const AgentCompanionSubmissionSource& source, std::string_view status, std::string_view stage,
                        bool registrationPrepared) {
  VadedJSONObject sourceObject{{"activationID", source.activationID.rawValue.lowercaseText()},
                               {"nativeWindowID", static_cast<std::int64_t>(source.windowIdentity.windowID)},
                               {"processID", static_cast<std::int64_t>(source.windowIdentity.processID)},
                               {"bundleIdentifier", source.bundleIdentifier},
                               {"applicationDisplayName", source.applicationDisplayName}};
  return VadedJSONObject{{"status", std::string(status)},
                         {"stage", std::string(stage)},
                         {"source", std::move(sourceObject)},
                         {"ownedRegistrationPrepared", registrationPrepared},
                         {"userInteractionRequested", false},
                         {"pageOperationPerformed", false},
                         {"targetSelected", false}};
}

// A failed or cancelled attempt always reads as stopped at the registration, whatever it had done.
VadedJSONValue ended(const AgentCompanionSubmissionSource& source, std::string_view status, std::string reason,
                     std::string details, bool decisionRequired) {
  auto value = evidence(source, status, "ownedRegistration", false);
  auto& object = *value.ifObject();
  object.insert_or_assign("reason", std::move(reason));
  object.insert_or_assign("details", std::move(details));
  object.insert_or_assign("decisionRequired", decisionRequired);
  return value;
}

}  // namespace

VadedJSONValue pending(const AgentCompanionSubmissionSource& source) {
  return evidence(source, "pending", "runtimeAttachment", false);
}
VadedJSONValue preparing(const AgentCompanionSubmissionSource& source) {
  return evidence(source, "preparing", "ownedRegistration", false);
}
VadedJSONValue observing(const AgentCompanionSubmissionSource& source) {
  return evidence(source, "observing", "sourceWindowPreflight", true);
}
VadedJSONValue completed(const AgentCompanionSubmissionSource& source, VadedJSONValue observation) {
  auto value = evidence(source, "completed", "sourceWindowPreflight", true);
  value.ifObject()->insert_or_assign("observation", std::move(observation));
  return value;
}
VadedJSONValue failed(const AgentCompanionSubmissionSource& source, std::string reason, std::string details) {
  return ended(source, "failed", std::move(reason), std::move(details), true);
}
VadedJSONValue cancelled(const AgentCompanionSubmissionSource& source, std::string reason, std::string details) {
  return ended(source, "cancelled", std::move(reason), std::move(details), false);
}

}  // namespace companion_browser_preparation_evidence

namespace {

namespace evidence = companion_browser_preparation_evidence;
using Relay = CompanionBrowserConnectionPreparationRelay;
using SetupFailure = ConversationBrowserConnectionSetupFailure;
using IntegrationFailure = CorvaneZurireviBrowserIntegrationFailure;

// Why an attempt stopped before its preflight: the handle's failure, or a cancellation of its own.
struct AttemptStop {
  std::optional<BrowserIntegrationQueuedFailure> failure;  // none: the task was cancelled under the handle
};

bool isCancellation(const AttemptStop& stop) {
  if (!stop.failure) return true;
  if (const auto* integration = std::get_if<IntegrationFailure>(&*stop.failure)) {
    return integration->kind() == IntegrationFailure::Case::cancelled;
  }
  return std::get<SetupFailure>(*stop.failure).kind == SetupFailure::Case::cancelled;
}

std::string reasonOf(const AttemptStop& stop, bool cancelled) {
  if (stop.failure) {
    if (const auto* integration = std::get_if<IntegrationFailure>(&*stop.failure)) return integration->code();
  }
  return cancelled ? "browserPreparationCancelled" : "browserPreparationFailed";
}

std::string detailsOf(const AttemptStop& stop) {
  return stop.failure ? describeBrowserIntegrationQueuedFailure(*stop.failure) : "cancelled(task)";
}

}  // namespace

std::shared_ptr<Relay> Relay::make(boost::asio::any_io_executor mainExecutor) {
  return std::shared_ptr<Relay>(new Relay(std::move(mainExecutor)));
}

Relay::CompanionBrowserConnectionPreparationRelay(boost::asio::any_io_executor mainExecutor)
    : mainExecutor_(std::move(mainExecutor)) {}

Relay::~CompanionBrowserConnectionPreparationRelay() = default;

void Relay::registerSource(const AgentCompanionSubmissionSource& source) {
  if (!BrowserDistributionTable::distributionOf(source.bundleIdentifier)) return;
  if (entries_.contains(source.activationID)) return;
  entries_.emplace(source.activationID,
                   Entry{foundation::Uuid::random(), source, false, nullptr, evidence::pending(source)});
  startAttempt(source.activationID);
}

void Relay::startAttempt(const CompanionActivationID& activation) {
  auto* entry = findEntry(activation);
  if (!configuration_ || entry == nullptr || entry->attemptStarted) return;
  entry->attemptStarted = true;
  entry->evidence = evidence::preparing(entry->source);
  entry->task = std::make_shared<foundation::OwnedTask<void>>(
      mainExecutor_, runPreflight(weak_from_this(), entry->source, entry->id, *configuration_));
}

void Relay::cancel(const CompanionActivationID& activation) {
  const auto found = entries_.find(activation);
  if (found == entries_.end()) return;
  // The entry goes before its task is cancelled, so the attempt finds itself stale.
  Entry removed = std::move(found->second);
  entries_.erase(found);
  if (removed.task) removed.task->cancel();
  if (!configuration_) return;
  foundation::spawnTask(mainExecutor_, configuration_->invalidate(removed.source), "companion browser invalidation");
}

void Relay::configure(Configuration configuration) {
  if (configuration_) foundation::contractViolation("the companions' browser preparation relay is configured once");
  configuration_ = std::move(configuration);
  std::vector<CompanionActivationID> waiting;
  for (const auto& [activation, entry] : entries_) waiting.push_back(activation);
  for (const auto& activation : waiting) startAttempt(activation);
}

const Relay::Entry* Relay::entry(const CompanionActivationID& activation) const {
  const auto found = entries_.find(activation);
  return found == entries_.end() ? nullptr : &found->second;
}

Relay::Entry* Relay::findEntry(const CompanionActivationID& activation) {
  const auto found = entries_.find(activation);
  return found == entries_.end() ? nullptr : &found->second;
}

bool Relay::isCurrentAttempt(const CompanionActivationID& activation, const foundation::Uuid& attempt) const {
  const auto* current = entry(activation);
  return current != nullptr && current->id == attempt;
}

void Relay::setEvidence(const CompanionActivationID& activation, VadedJSONValue value) {
  if (auto* current = findEntry(activation)) current->evidence = std::move(value);
}

void Relay::clearTask(const CompanionActivationID& activation) {
  auto* current = findEntry(activation);
  if (current == nullptr || !current->task) return;
  // Released once the attempt, which is still running this, has ended.
  boost::asio::post(mainExecutor_, [task = std::move(current->task)] {});
}

boost::asio::awaitable<void> Relay::runPreflight(std::weak_ptr<Relay> weakRelay, AgentCompanionSubmissionSource source,
                                                 foundation::Uuid attempt, Configuration configuration) {
  const auto activation = source.activationID;
  // The companion names its application as the desktop does ("chromium", "google-chrome").
  const auto distribution = BrowserDistributionTable::distributionOf(source.bundleIdentifier);
  if (!distribution || weakRelay.expired()) co_return;
  // Cancellation is a state the attempt reads between its steps, as the handle does: an operation that
  // was waiting when it came still ends, but the invalidations after it run to their end.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  const boost::asio::cancellation_state task = co_await boost::asio::this_coro::cancellation_state;
  // Fails once the relay is gone, the task cancelled or the attempt replaced.
  const auto stale = [weakRelay, activation, attempt, &task] {
    const auto relay = weakRelay.lock();
    return !relay || foundation::isCancelled(task) || !relay->isCurrentAttempt(activation, attempt);
  };
  BrowserIntegrationWaitHook ensureAttemptCurrent =
      [stale]() -> boost::asio::awaitable<std::expected<void, SetupFailure>> {
    if (stale()) co_return std::unexpected(SetupFailure::of(SetupFailure::Case::cancelled));
    co_return std::expected<void, SetupFailure>{};
  };

  std::optional<AttemptStop> stop;
  if (stale()) {
    stop = AttemptStop{SetupFailure::of(SetupFailure::Case::cancelled)};
  } else {
    try {
      auto prepared = co_await configuration.integration->prepareConnection(*distribution, ensureAttemptCurrent);
      if (!prepared) {
        stop = AttemptStop{std::move(prepared.error())};
      } else if (stale()) {
        stop = AttemptStop{SetupFailure::of(SetupFailure::Case::cancelled)};
      }
    } catch (const boost::system::system_error&) {
      stop = AttemptStop{};
    }
  }

  if (!stop) {
    if (auto relay = weakRelay.lock()) relay->setEvidence(activation, evidence::observing(source));
    VadedJSONValue observation;
    try {
      observation = co_await configuration.preflight(source);
    } catch (const boost::system::system_error&) {
      // Its wait ended by the cancellation: the attempt is stale below.
    }
    if (stale()) {
      co_await configuration.invalidate(source);
      co_return;
    }
    if (auto relay = weakRelay.lock()) {
      relay->setEvidence(activation, evidence::completed(source, std::move(observation)));
      relay->clearTask(activation);
    }
    co_return;
  }

  // A stale attempt records nothing.
  auto relay = weakRelay.lock();
  if (!relay || !relay->isCurrentAttempt(activation, attempt)) co_return;
  const bool cancelled = foundation::isCancelled(task) || isCancellation(*stop);
  const auto reason = reasonOf(*stop, cancelled);
  if (cancelled) {
    relay->setEvidence(activation, evidence::cancelled(source, reason, detailsOf(*stop)));
    relay->clearTask(activation);
    co_return;
  }
  relay->setEvidence(activation, evidence::failed(source, reason, detailsOf(*stop)));
  const auto recorded = relay->entry(activation)->evidence;
  relay.reset();
  co_await configuration.recordFailure(source, recorded);
  if (stale()) co_await configuration.invalidate(source);
  if (auto current = weakRelay.lock(); current && current->isCurrentAttempt(activation, attempt)) {
    current->clearTask(activation);
  }
}

}  // namespace wayfern
