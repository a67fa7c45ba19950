#pragma once
// For tests: an integration service that answers what a real one cannot be made to on demand, an
// integration that expects no extension or a registration that ends with a given failure. The stable
// manifest is absent, so a connection preparation always asks to register.
#include <optional>

#include "app/browser_integration/integration_service/macos_corvane_zurirevi_browser_integration_service.hpp"

namespace wayfern::testing {

class ScriptedIntegrationService final : public CorvaneZurireviBrowserIntegrationServicing {
 public:
  boost::asio::awaitable<CorvaneZurireviBrowserIntegrationSnapshot> snapshot() override {
    CorvaneZurireviBrowserIntegrationSnapshot snapshot;
    snapshot.extensionStatus = extensionStatus;
    snapshot.manifests = {
        {CorvaneZurireviChromeDistribution::stable, {CorvaneZurireviBrowserManifestStatus::Absent{}}}};
    co_return snapshot;
  }
  boost::asio::awaitable<BrowserIntegrationResult> registerDistribution(CorvaneZurireviChromeDistribution) override {
    co_return co_await registration();
  }
  boost::asio::awaitable<BrowserIntegrationResult> reregister(CorvaneZurireviChromeDistribution) override {
    co_return co_await registration();
  }

  CorvaneZurireviExtensionStatus extensionStatus{CorvaneZurireviExtensionStatus::Unavailable{}};
  // How every registration ends; without one it succeeds with the snapshot.
  std::optional<CorvaneZurireviBrowserIntegrationFailure> registrationFailure;
  int registrations = 0;

 private:
  boost::asio::awaitable<BrowserIntegrationResult> registration() {
    ++registrations;
    if (registrationFailure) co_return std::unexpected(*registrationFailure);
    co_return co_await snapshot();
  }
};

}  // namespace wayfern::testing
