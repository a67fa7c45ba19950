#include "app/conversation/account_bridge/observations/account_state_fields.hpp"

#include <string_view>

#include "app/shared_values/account/corvane_usage.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

using Fields = foundation::JsonObject;

std::string businessFailureCode(const CorvaneKnownBusinessError& rejection) {
  return "corvaneAccount.business." + std::to_string(rejection.code) + "." +
         std::string(foundation::caseName(rejection.category));
}

void addBusinessMembers(Fields& fields, const std::optional<CorvaneKnownBusinessError>& rejection) {
  if (!rejection) return;
  fields.insert_or_assign("accountBusinessCode", rejection->code);
  fields.insert_or_assign("accountBusinessCategory", std::string(foundation::caseName(rejection->category)));
}

struct PlanAllowance {
  CorvaneBoosterEligibility boosterEligibility;
  bool canUpgradePlan;
};

// Every tier but the two largest may move up; a plan of no tier is left alone.
PlanAllowance planAllowance(const CorvanePlanTier& tier) {
  using Tier = CorvanePlanTier::Case;
  const bool topTier = tier.kind == Tier::max || tier.kind == Tier::team;
  return {tier.boosterEligibility(), tier.kind != Tier::unrecognized && !topTier};
}

Fields authenticatedAccountFields(const CorvaneMembership& membership, std::string creditAccess) {
  const auto allowance = planAllowance(membership.planTier());
  return {{"accountAuthentication", "authenticated"},
          {"accountAccess", "available"},
          {"planName", membership.planName},
          {"accountBoosterEligibility", std::string(rawValue(allowance.boosterEligibility))},
          {"accountCanUpgradePlan", allowance.canUpgradePlan},
          {"accountCreditAccess", std::move(creditAccess)}};
}

// `word` is the state's own word, shown while no account is active.
Fields activeAccountFields(const std::optional<CorvaneAuthenticatedAccount>& account, std::string_view word) {
  if (!account) {
    const bool authenticationFollowsWord = word != "refreshing" && word != "unavailable";
    return {{"accountAuthentication", std::string(authenticationFollowsWord ? word : "unavailable")},
            {"accountAccess", std::string(word)}};
  }
  using Case = CorvaneAuthenticatedAccount::Case;
  switch (account->kind()) {
    case Case::identified:
    case Case::credentialEstablished:
      return {{"accountAuthentication", "authenticated"}, {"accountAccess", "available"}, {"accountCreditAccess", "unknown"}};
    case Case::membershipResolved:
      return authenticatedAccountFields(account->membershipSnapshot()->membership, "unknown");
    case Case::complete:
      return authenticatedAccountFields(account->accountSnapshot()->membership, accountCreditAccess(*account->accountSnapshot()));
  }
  return {};
}

Fields stateWordFields(std::string_view word) {
  return {{"accountAuthentication", std::string(word)}, {"accountAccess", std::string(word)}};
}

struct StateFields {
  Fields operator()(const CorvaneAccountState::SignedOut& state) const {
    auto fields = stateWordFields("signedOut");
    if (state.reason) fields.insert_or_assign("authenticationReason", std::string(foundation::caseName(*state.reason)));
    return fields;
  }
  Fields operator()(const CorvaneAccountState::SigningIn& state) const {
    auto fields = activeAccountFields(state.activeAccount, "signingIn");
    if (!state.activeAccount) fields.insert_or_assign("accountSignInAttemptID", state.attemptID.rawValue.lowercaseText());
    return fields;
  }
  Fields operator()(const CorvaneAccountState::Refreshing& state) const {
    return activeAccountFields(state.activeAccount, "refreshing");
  }
  Fields operator()(const CorvaneAccountState::SigningOut&) const { return stateWordFields("signingOut"); }
  Fields operator()(const CorvaneAccountState::Ready& state) const {
    return authenticatedAccountFields(state.snapshot.membership, accountCreditAccess(state.snapshot));
  }
  Fields operator()(const CorvaneAccountState::SignInFailed& state) const {
    auto fields = activeAccountFields(state.activeAccount, "signedOut");
    fields.insert_or_assign("accountFailure", authenticationFailureCode(state.failure));
    addBusinessMembers(fields, state.failure.businessRejection());
    return fields;
  }
  Fields operator()(const CorvaneAccountState::RefreshFailed& state) const {
    auto fields = activeAccountFields(state.activeAccount, "unavailable");
    fields.insert_or_assign("accountFailure", accountServiceFailureCode(state.failure));
    addBusinessMembers(fields, state.failure.businessRejection());
    return fields;
  }
  Fields operator()(const CorvaneAccountState::SignOutFailed& state) const {
    auto fields = activeAccountFields(state.activeAccount, "unavailable");
    fields.insert_or_assign("accountFailure", "corvaneAccountCredentialDeleteFailed");
    return fields;
  }
  Fields operator()(const CorvaneAccountState::Idle&) const { return stateWordFields("idle"); }
};

}  // namespace

foundation::JsonObject accountStateFields(const CorvaneAccountState& state) {
  return std::visit(StateFields{}, state.value());
}

foundation::JsonObject unavailableAccountFields(const CorvaneAccountCompositionFailure& failure) {
  using Case = CorvaneAccountCompositionFailure::Case;
  std::string code;
  switch (failure.kind()) {
    case Case::environmentConfigurationInvalid: code = "corvaneAccountEnvironmentInvalid"; break;
    case Case::clientIdentity: code = "corvaneAccountClientIdentityInvalid"; break;
    case Case::environmentConfigurationMissing: code = "corvaneAccountEnvironmentMissing"; break;
    case Case::applicationVersionInvalid: code = "corvaneAccountApplicationVersionInvalid"; break;
  }
  auto fields = stateWordFields("unavailable");
  fields.insert_or_assign("accountFailure", std::move(code));
  return fields;
}

std::string accountCreditAccess(const CorvaneAccountSnapshot& snapshot) {
  const auto credits = displayedCredits(snapshot.usage, snapshot.membership.planTier());
  if (credits.empty()) return "unknown";
  for (const auto& displayed : credits) {
    // Validated credits are not negative and their sum fits 64 bits.
    if (displayed.credit.remaining + displayed.credit.extraRemaining > 0) return "available";
  }
  return "exhausted";
}

std::string accountServiceFailureCode(const CorvaneAccountServiceFailure& failure) {
  using Case = CorvaneAccountServiceFailure::Case;
  switch (failure.kind()) {
    case Case::operationInProgress: return "corvaneAccount.operationInProgress";
    case Case::accessToken:
    case Case::credential: return "corvaneAccount.credential";
    case Case::client: {
      const auto rejection = failure.businessRejection();
      return rejection ? businessFailureCode(*rejection) : "corvaneAccount.client";
    }
    case Case::authentication:
      return authenticationFailureCode(std::get<CorvaneAuthenticationFailure>(failure.payload()));
    case Case::signOut: return "corvaneAccount.signOut";
    case Case::accountInvalid: return "corvaneAccount.invalidResponse";
    case Case::accountDetailsUnavailable: return "corvaneAccount.detailsUnavailable";
  }
  return "corvaneAccount.client";
}

std::string authenticationFailureCode(const CorvaneAuthenticationFailure& failure) {
  const auto rejection = failure.businessRejection();
  return rejection ? businessFailureCode(*rejection) : "corvaneAccount.authentication";
}

}  // namespace wayfern
