#include "app/browser_integration/page_setup/browser_connection_setup_claim_checks.hpp"

#include <boost/asio/this_coro.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_browser_connection_setup.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

using ElicitationFailure = AgentRuntimeBrowserConnectionSetupElicitationFailure;
using SetupFailure = ConversationBrowserConnectionSetupFailure;

// Where the UTF-8 text's scalar number `count` begins; the size when it has no more.
std::size_t scalarBoundary(const std::string& text, std::size_t count) {
  std::size_t scalars = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    if (scalars == count) return at;
    ++scalars;
  }
  return text.size();
}

}  // namespace

BrowserConnectionSetupPageFailure setupPageFailure(const ElicitationFailure& failure) {
  using Case = ElicitationFailure::Case;
  switch (failure.kind) {
    case Case::requestNotPending:
    case Case::identityMismatch:
    case Case::invalidPayload:
      return BrowserConnectionSetupPageFailure::invalidRequest();
    case Case::turnNoLongerActive:
      return BrowserConnectionSetupPageFailure::setup(SetupFailure::Case::requestNoLongerActive);
    case Case::replyDeadlineExceeded:
      return BrowserConnectionSetupPageFailure::setup(SetupFailure::Case::deadlineExceeded);
    case Case::alreadyClaimed:
      return BrowserConnectionSetupPageFailure::setup(SetupFailure::Case::operationAlreadyInProgress);
    case Case::automaticConnectionUnavailable:
      return BrowserConnectionSetupPageFailure::setup(SetupFailure::Case::automaticConnectionUnavailable);
  }
  return BrowserConnectionSetupPageFailure::invalidRequest();
}

foundation::ContinuousClock::time_point earlierSetupDeadline(foundation::ContinuousClock::time_point first,
                                                             foundation::ContinuousClock::time_point second) {
  return first < second ? first : second;
}

boost::asio::awaitable<std::optional<SetupFailure>> verifyBrowserConnectionSetupClaim(
    std::shared_ptr<AgentRuntimeBusBrowserConnectionSetup> bus, BrowserConnectionSetupClaim claim) {
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    co_return SetupFailure::of(SetupFailure::Case::cancelled);
  }
  auto reading = bus->browserConnectionSetupElicitation(claim.threadID, claim.requestID, claim.operationDigest, true);
  const auto current = co_await std::move(reading);
  if (!current) {
    co_return SetupFailure::of(current.error().kind == ElicitationFailure::Case::replyDeadlineExceeded
                                   ? SetupFailure::Case::deadlineExceeded
                                   : SetupFailure::Case::requestNoLongerActive);
  }
  if (*current != claim.elicitation) co_return SetupFailure::of(SetupFailure::Case::requestNoLongerActive);
  // The claim is read in a second step on the bus: a request answered or withdrawn in between has no
  // claim left, and the answer itself is authorised again against the claim the bus then holds.
  auto snapshotting = bus->threadRouteSnapshot(claim.threadID);
  const auto route = co_await std::move(snapshotting);
  const auto pending = route.pendingServerRequests.find(claim.requestID);
  if (pending == route.pendingServerRequests.end() || pending->second.browserConnectionSetupClaimID != claim.claimID) {
    co_return SetupFailure::of(SetupFailure::Case::requestNoLongerActive);
  }
  co_return std::nullopt;
}

std::string describeSetupFailure(const SetupFailure& failure) {
  std::string text(foundation::caseName(failure.kind));
  if (failure.kind == SetupFailure::Case::integration) {
    text += "(" + failure.integrationCode.value_or("") + ")";
  } else if (failure.kind == SetupFailure::Case::storeOpen && failure.storeOpenFailure) {
    const auto& store = *failure.storeOpenFailure;
    text += "(" + std::string(foundation::caseName(store.kind));
    if (store.errorNumber) text += "(" + std::to_string(*store.errorNumber) + ")";
    text += ")";
  }
  return text;
}

std::string truncatedSetupText(std::string text) {
  const auto cut = scalarBoundary(text, kSetupDescriptionLimit);
  if (cut == text.size()) return text;
  text.resize(cut);
  return text + " [truncated]";
}

std::string truncatedSetupDescription(const SetupFailure& failure) {
  return truncatedSetupText(describeSetupFailure(failure));
}

}  // namespace wayfern
