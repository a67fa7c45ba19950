#include "native_host/application/native_host_composition.hpp"

#include "foundation/text/uuid.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/native_host_discovery/discovery_location.hpp"

namespace native_host {
namespace {

constexpr std::string_view kStartupUnclassified = "host.startupUnclassifiedFailure";

std::string lowerCaseUUID() { return foundation::Uuid::random().lowercaseText(); }

}  // namespace

std::expected<std::unique_ptr<CorvaneZurireviNativeHostApplication>, std::string> makeDefaultNativeHostApplication(
    const NativeHostTrustAnchor& trust, const platform::Environment& environment) {
  // Only the user's directories come from the environment: the browser passes on what the user's
  // session set, and every program of the package reads the same variables.
  const auto location = native_host_discovery::defaultDiscoveryLocation(platform::ApplicationLocations(environment));
  if (!location) return std::unexpected(std::string(kStartupUnclassified));
  const std::string team = wayfern::codeSigningTeamIdentifier(trust.publicKey);
  auto validator = std::make_shared<CorvaneZurireviNativeHostPeerTrustValidator>(
      wayfern::ExecutableIdentityCheck({trust.publicKey.begin(), trust.publicKey.end()}, trust.manifest),
      std::string(kProviderSigningIdentifier), team);
  auto endpoint = CorvaneZurireviNativeHostSocketEndpoint::make(*location, std::move(validator), lowerCaseUUID,
                                                                lowerCaseUUID, team);
  if (!endpoint) return std::unexpected(endpoint.error().code());
  return std::make_unique<CorvaneZurireviNativeHostApplication>(
      CorvaneZurireviNativeHostApplication::StandardDescriptors{},
      CorvaneZurireviLocalNativeTransportSession::withRandomIdentifiers(), std::move(*endpoint), lowerCaseUUID);
}

int runNativeHost(const NativeHostTrustAnchor& trust) {
  auto application = makeDefaultNativeHostApplication(trust);
  if (!application) {
    return reportAndExit(CorvaneZurireviNativeHostApplication::StandardDescriptors{}.diagnostics, {application.error()},
                         static_cast<int>(NativeHostExitStatus::startup));
  }
  const int status = (*application)->run();
  // Releasing the endpoint removes, silently, whatever the clean-up left.
  application->reset();
  return status;
}

}  // namespace native_host
