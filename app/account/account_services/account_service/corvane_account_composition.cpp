#include "app/account/account_services/account_service/corvane_account_composition.hpp"

#include "app/account/account_client/api/macos_corvane_api_client.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/account/credential_broker/macos_corvane_device_identifier_store.hpp"
#include "platform/service_environment_name.hpp"

namespace wayfern {

std::shared_ptr<CorvaneAccountService> CorvaneAccountAccess::service() const {
  const auto* service = std::get_if<std::shared_ptr<CorvaneAccountService>>(&value);
  return service != nullptr ? *service : nullptr;
}

namespace {

CorvaneAccountCompositionResult unavailableAccount(CorvaneAccountCompositionFailure failure,
                                                   std::optional<CorvaneServiceEnvironment> environment) {
  CorvaneAccountCompositionResult result{{std::move(failure)}};
  result.environment = environment;
  return result;
}

}  // namespace

CorvaneAccountCompositionResult composeCorvaneAccount(CorvaneAccountCompositionInputs inputs) {
  using CompositionFailure = CorvaneAccountCompositionFailure;
  const auto environmentText = inputs.bundle ? inputs.bundle->string(platform::kServiceEnvironmentKey) : std::nullopt;
  if (!environmentText) return unavailableAccount(CompositionFailure::environmentConfigurationMissing(), std::nullopt);
  // Only the environment this build is made for composes.
  if (corvaneServiceEnvironmentFromRawValue(*environmentText) != CorvaneServiceEnvironment::production) {
    return unavailableAccount(CompositionFailure::environmentConfigurationInvalid(*environmentText), std::nullopt);
  }
  const auto environment = CorvaneServiceEnvironment::production;
  const MacOSCorvaneClientIdentity& identity = inputs.identity;
  if (auto valid = identity.validate(); !valid) {
    return unavailableAccount(CompositionFailure::clientIdentity(valid.error()), environment);
  }
  const auto version = inputs.bundle->string(kApplicationShortVersionKey);
  if (!version || version->empty()) return unavailableAccount(CompositionFailure::applicationVersionInvalid(), environment);

  auto client = std::make_shared<MacOSCorvaneAPIClient>(inputs.executor, identity, *version, inputs.session);
  auto broker = std::make_shared<MacOSCorvaneCredentialBroker>(
      inputs.executor,
      std::make_shared<MacOSCorvaneCredentialStore>(inputs.keychain, std::string(kCorvaneCredentialProductionAccount)),
      client);
  auto deviceIdentifierStore = std::make_shared<MacOSCorvaneDeviceIdentifierStore>(
      inputs.keychain, std::string(kCorvaneDeviceIdentifierProductionAccount));
  auto authenticator = std::make_shared<MacOSCorvaneNativeAuthenticator>(
      inputs.executor, MacOSCorvaneNativeAuthenticator::Dependencies{identity, client, broker, deviceIdentifierStore,
                                                                     inputs.urlOpener, inputs.clock});
  auto service = CorvaneAccountService::create(inputs.executor, {client, authenticator, broker, deviceIdentifierStore});
  CorvaneAccountCompositionResult result{{std::move(service)}};
  result.runtimeDependencies = CorvaneRuntimeDependencies{environment, identity.modelServiceBaseURL,
                                                          identity.modelServiceAuthentication, broker,
                                                          CorvaneModelServiceCredentialOwnership::account};
  result.webConfiguration = CorvaneAccountWebConfiguration{environment, identity.webBaseURL + "/pricing"};
  result.environment = environment;
  result.authenticator = std::move(authenticator);
  return result;
}

}  // namespace wayfern
