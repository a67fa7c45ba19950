#include "app/browser_integration/setup_coordinator/macos_conversation_browser_connection_setup_coordinator.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_browser_connection_setup_elicitation.hpp"
#include "app/browser_integration/connection_setup/conversation_browser_store_navigation_scheduler.hpp"
#include "app/browser_integration/integration_handle/corvane_zurirevi_browser_integration_handle.hpp"
#include "app/shared_values/agent_submission_source.hpp"
#include "app/shared_values/chrome_distributions/browser_distribution_table.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {
namespace {

using SetupFailure = ConversationBrowserConnectionSetupFailure;
using SetupResult = std::expected<void, SetupFailure>;
using IntegrationFailure = CorvaneZurireviBrowserIntegrationFailure;

std::unexpected<SetupFailure> failed(SetupFailure::Case kind) { return std::unexpected(SetupFailure::of(kind)); }

// The handle's own code, except that a manifest conflict tells its evidence.
SetupFailure integrationSetupFailure(const IntegrationFailure& failure) {
  std::string code = failure.code();
  if (const auto* conflict = std::get_if<BrowserIntegrationManifestConflict>(&failure.payload())) {
    code = conflict->evidence;
  }
  return {SetupFailure::Case::integration, std::move(code), std::nullopt};
}

SetupFailure setupFailureOf(const BrowserIntegrationQueuedFailure& failure) {
  if (const auto* setup = std::get_if<SetupFailure>(&failure)) return *setup;
  const auto& integration = std::get<IntegrationFailure>(failure);
  if (integration.kind() == IntegrationFailure::Case::cancelled) return SetupFailure::of(SetupFailure::Case::cancelled);
  return integrationSetupFailure(integration);
}

ConversationBrowserStoreOpenSource storeOpenSource(const AgentCompanionSubmissionSource& source) {
  return {source.windowIdentity.windowID, source.windowIdentity.processID, source.applicationDisplayName,
          source.bundleIdentifier};
}

// The companion names its application as the desktop does (chromium's "chromium"), the setup's target
// by the design's identifier: both are compared as the design's identifier.
std::optional<std::string_view> companionApplication(const AgentCompanionSubmissionSource* source) {
  if (source == nullptr) return std::nullopt;
  return BrowserDistributionTable::applicationIdentifierOf(source->bundleIdentifier);
}

bool isChromeSource(const AgentCompanionSubmissionSource* source) { return companionApplication(source).has_value(); }

// Everything between two steps of a setup: cancellation and deadline, the liveness check, and the
// deadline once more, as the liveness check may take a while.
class SetupGate {
 public:
  SetupGate(foundation::Clock& clock, foundation::ContinuousClock::time_point deadline,
            ConversationBrowserSetupLivenessCheck livenessCheck)
      : clock_(clock), deadline_(deadline), livenessCheck_(std::move(livenessCheck)) {}

  boost::asio::awaitable<SetupResult> deadline() const {
    co_return checkBrowserSetupDeadline(clock_, deadline_, co_await boost::asio::this_coro::cancellation_state);
  }
  boost::asio::awaitable<SetupResult> liveness() const {
    if (!livenessCheck_) co_return SetupResult{};
    auto stopped = co_await livenessCheck_();
    if (stopped) co_return std::unexpected(std::move(*stopped));
    co_return SetupResult{};
  }
  // The hook the handle awaits while the setup waits for its turn and before it registers.
  BrowserIntegrationWaitHook waitHook() const {
    return [gate = *this]() -> boost::asio::awaitable<SetupResult> {
      auto passed = co_await gate.deadline();
      if (passed) passed = co_await gate.liveness();
      if (passed) passed = co_await gate.deadline();
      co_return passed;
    };
  }
  ConversationBrowserStoreOpenContext storeOpenContext() const { return {deadline_, livenessCheck_}; }

 private:
  foundation::Clock& clock_;
  foundation::ContinuousClock::time_point deadline_;
  ConversationBrowserSetupLivenessCheck livenessCheck_;
};

// A handle operation's result as a setup's: its failure mapped, its snapshot kept.
boost::asio::awaitable<std::expected<CorvaneZurireviBrowserIntegrationSnapshot, SetupFailure>> throughHandle(
    boost::asio::awaitable<BrowserIntegrationQueuedResult> operation) {
  std::optional<BrowserIntegrationQueuedResult> result;
  try {
    result = co_await std::move(operation);
  } catch (const boost::system::system_error& error) {
    if (error.code() == boost::asio::error::operation_aborted) co_return failed(SetupFailure::Case::cancelled);
    co_return std::unexpected(integrationSetupFailure(
        IntegrationFailure::compositionUnavailable("corvaneZurireviUnexpectedPreparationFailure")));
  } catch (const std::exception&) {
    co_return std::unexpected(integrationSetupFailure(
        IntegrationFailure::compositionUnavailable("corvaneZurireviUnexpectedPreparationFailure")));
  }
  if (!*result) co_return std::unexpected(setupFailureOf(result->error()));
  co_return std::move(**result);
}

// The integration must expect the catalog's own extension.
SetupResult checkExpectedExtension(const CorvaneZurireviBrowserIntegrationSnapshot& snapshot,
                                   const CorvaneZurireviExtensionIdentifiers& identifiers) {
  const auto* expected = std::get_if<CorvaneZurireviExtensionStatus::Expected>(&snapshot.extensionStatus.value);
  if (expected == nullptr) return failed(SetupFailure::Case::storeArtifactUnavailable);
  const auto& evidence = expected->value;
  const auto catalog = CorvaneZurireviExtensionCatalog::makeCatalog(
      evidence.catalogIdentity, identifiers.of(evidence.catalogIdentity), identifiers);
  if (!catalog || catalog->extensionID() != evidence.extensionID) {
    return failed(SetupFailure::Case::storeArtifactUnavailable);
  }
  return {};
}

}  // namespace

std::string_view rawValue(ConversationBrowserConnectionSetupAction action) {
  switch (action) {
    case ConversationBrowserConnectionSetupAction::install:
      return "install";
    case ConversationBrowserConnectionSetupAction::update:
      return "update";
    case ConversationBrowserConnectionSetupAction::connect:
      return "connect";
  }
  return "connect";
}

std::optional<CorvaneZurireviChromeDistribution> chromeDistributionOfBundleIdentifier(
    std::string_view bundleIdentifier) {
  for (const auto& row : BrowserDistributionTable::rows()) {
    if (row.applicationIdentifier == bundleIdentifier) return row.distribution;
  }
  return std::nullopt;
}

std::expected<ConversationBrowserSetupRoute, ConversationBrowserConnectionSetupFailure> resolveSetupRoute(
    const AgentRuntimeBrowserConnectionSetupTarget& target, const AgentSubmissionSourceSnapshot& source) {
  const auto* companion = source.companionSource();
  if (const auto* sourceChrome = target.ifSourceChrome()) {
    if (companion == nullptr || companionApplication(companion) != sourceChrome->bundleIdentifier ||
        companion->windowIdentity.windowID != sourceChrome->nativeWindowID) {
      return failed(SetupFailure::Case::targetContextMismatch);
    }
    const auto distribution = chromeDistributionOfBundleIdentifier(sourceChrome->bundleIdentifier);
    if (!distribution) return failed(SetupFailure::Case::targetContextMismatch);
    return ConversationBrowserSetupRoute{
        *distribution, {ConversationBrowserStoreOpenTarget::ExactSourceChrome{storeOpenSource(*companion)}}};
  }
  if (isChromeSource(companion)) return failed(SetupFailure::Case::targetContextMismatch);
  return ConversationBrowserSetupRoute{};
}

MacOSConversationBrowserConnectionSetupCoordinator::MacOSConversationBrowserConnectionSetupCoordinator(
    std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> integration,
    std::shared_ptr<ConversationBrowserStoreOpening> storeOpener, foundation::Clock& clock,
    ConversationBrowserStoreNavigationScheduler& scheduler, CorvaneZurireviExtensionIdentifiers identifiers)
    : integration_(std::move(integration)),
      storeOpener_(std::move(storeOpener)),
      clock_(clock),
      scheduler_(scheduler),
      identifiers_(std::move(identifiers)) {}

boost::asio::awaitable<std::expected<BrowserChromeInstallationEvidence, ConversationBrowserConnectionSetupFailure>>
MacOSConversationBrowserConnectionSetupCoordinator::installationEvidence(
    AgentRuntimeBrowserConnectionSetupTarget target, AgentSubmissionSourceSnapshot source) {
  auto route = resolveSetupRoute(target, source);
  if (!route) co_return std::unexpected(std::move(route.error()));
  auto resolving = storeOpener_->resolveOpenTarget(route->storeTarget);
  co_return co_await std::move(resolving);
}

boost::asio::awaitable<std::expected<void, ConversationBrowserConnectionSetupFailure>>
MacOSConversationBrowserConnectionSetupCoordinator::perform(ConversationBrowserConnectionSetupAction action,
                                                            AgentRuntimeBrowserConnectionSetupElicitation setup,
                                                            AgentSubmissionSourceSnapshot source,
                                                            foundation::ContinuousClock::time_point deadline,
                                                            ConversationBrowserSetupLivenessCheck livenessCheck) {
  auto route = resolveSetupRoute(setup.target, source);
  if (!route) co_return std::unexpected(std::move(route.error()));
  const SetupGate gate(clock_, deadline, std::move(livenessCheck));
  if (auto passed = co_await gate.deadline(); !passed) co_return passed;
  if (auto passed = co_await gate.liveness(); !passed) co_return passed;

  auto snapshot = co_await throughHandle(integration_->refreshSnapshot(gate.waitHook()));
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  if (auto passed = co_await gate.liveness(); !passed) co_return passed;
  if (auto expected = checkExpectedExtension(*snapshot, identifiers_); !expected) co_return expected;

  if (action == ConversationBrowserConnectionSetupAction::connect) {
    if (auto passed = co_await gate.deadline(); !passed) co_return passed;
    if (auto passed = co_await gate.liveness(); !passed) co_return passed;
  } else {
    if (auto passed = co_await gate.liveness(); !passed) co_return passed;
    const auto context = gate.storeOpenContext();
    const auto storeTarget = route->storeTarget;
    ConversationBrowserStoreNavigationScheduler::Navigation navigation =
        [opener = storeOpener_, storeTarget, context]() { return opener->open(storeTarget, context); };
    if (auto opened = co_await scheduler_.runNavigation(context, std::move(navigation)); !opened) co_return opened;
    if (auto passed = co_await gate.deadline(); !passed) co_return passed;
    if (auto passed = co_await gate.liveness(); !passed) co_return passed;
  }

  auto prepared = co_await throughHandle(integration_->prepareConnection(route->distribution, gate.waitHook()));
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));
  if (auto passed = co_await gate.deadline(); !passed) co_return passed;
  co_return co_await gate.liveness();
}

}  // namespace wayfern
