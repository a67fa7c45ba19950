#include "app/account/account_services/telemetry_membership_observer.hpp"

#include <optional>
#include <string>

#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "foundation/text/utf8.hpp"
#include "platform/analytics/analytics_crash_client.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kMembershipPlanPropertyCharacters = 36;

struct ObservedMembership {
  std::optional<std::string> userID;
  std::string planName;
  friend bool operator==(const ObservedMembership&, const ObservedMembership&) = default;
};

// Main thread only.
std::optional<ObservedMembership> lastObservedMembership;

const CorvaneUserProfile* profileOf(const CorvaneAuthenticatedAccount& account) {
  if (const auto* profile = account.identifiedProfile()) return profile;
  if (const auto* snapshot = account.membershipSnapshot()) return &snapshot->user;
  if (const auto* snapshot = account.accountSnapshot()) return &snapshot->user;
  return nullptr;
}

const CorvaneMembership* membershipOf(const CorvaneAuthenticatedAccount& account) {
  if (const auto* snapshot = account.membershipSnapshot()) return &snapshot->membership;
  if (const auto* snapshot = account.accountSnapshot()) return &snapshot->membership;
  return nullptr;
}

std::string membershipCategory(const CorvaneMembership& membership) {
  switch (membership.planTier().kind) {
    case CorvanePlanTier::Case::free: return "free";
    case CorvanePlanTier::Case::team: return "team";
    case CorvanePlanTier::Case::unrecognized: return "unknown";
    default: return "paid";
  }
}

}  // namespace

void logTelemetryMembershipObserved(const CorvaneAccountState& state) {
  const auto account = state.account();
  const CorvaneUserProfile* profile = account ? profileOf(*account) : nullptr;
  const CorvaneMembership* membership = account ? membershipOf(*account) : nullptr;
  const bool signedOut = state.kind() == CorvaneAccountState::Case::signedOut;
  const auto client = platform::sharedAnalyticsCrashClient();

  CorvaneTalvoErrorReportingQueue::shared().setUserID(profile ? profile->id : std::string());
  if (client) {
    client->setUserID(profile ? std::optional(profile->id) : std::nullopt);
    client->setUserProperty("membership_plan", membership
                                                   ? std::optional<std::string>(foundation::text::prefixOfGraphemes(
                                                         membership->planName, kMembershipPlanPropertyCharacters))
                                                   : std::nullopt);
  }

  if (signedOut) {
    lastObservedMembership.reset();
  } else if (membership) {
    ObservedMembership observed{profile ? std::optional(profile->id) : std::nullopt, membership->planName};
    if (observed != lastObservedMembership) {
      logTelemetryEvent("membership_observed",
                        {{"membership_plan", membership->planName}, {"selection_value", membership->planName}});
      lastObservedMembership = std::move(observed);
    }
  }

  if (client) {
    client->setUserProperty("membership_category", signedOut    ? "signed_out"
                                                   : membership ? membershipCategory(*membership)
                                                                : "unknown");
  }
}

}  // namespace wayfern
