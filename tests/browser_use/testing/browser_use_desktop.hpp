#pragma once
// Browser use on a desktop of the test's own (Xvfb, openbox, the session and accessibility buses): the
// fixture shop served over loopback HTTP, Debian's chromium headful with the stand-in extension and a
// temporary profile whose downloads land in a folder of the test's without asking, and the native host
// of the staged package registered for chromium by the application's own browser integration; the bus
// over the stand-in runtime is there for the tests that drive the browser through it.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/agent_runtime/packaged_runtime/packaged_vaded_runtime.hpp"
#include "app/browser_integration/display_tests/chromium_under_test.hpp"
#include "app/browser_integration/integration_handle/corvane_zurirevi_browser_integration_handle.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/file_wait.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/environment.hpp"
#include "stand_ins/fixture_pages/fixture_pages_server.hpp"

namespace wayfern::testing {

using namespace std::chrono_literals;

class BrowserUseDesktop : public RunningBusFixture {
 protected:
  using Discovery = CorvaneZurireviExtensionHostDiscoveryStatus;

  void SetUp() override {
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    for (const auto& folder : {folders_.config, folders_.data, folders_.cache, downloads()}) {
      std::filesystem::create_directories(folder);
    }
    shop_ = std::make_unique<stand_ins::FixturePagesServer>(foundation::testing::buildPath("STAND_IN_FIXTURE_PAGES"));
    writeDownloadPreferences();
    integration_ = CorvaneZurireviBrowserIntegrationHandle::makeLive(
        CorvaneServiceEnvironment::production,
        {.applicationPackage = package(),
         .locations = &locations_,
         .identityCheck = std::make_shared<const MacOSVadedCodeSignatureValidator>(
             packagedVadedCodeSignatureValidator(package() / "Contents" / "Resources")),
         .teamIdentifier = codeSigningTeamIdentifier(packagedCodeSigningPublicKey())},
        systemClock_);
  }
  void TearDown() override {
    // The runtime and what it started end before the folders they use go.
    stopBus();
    if (chromium_) chromium_->stop();
    if (HasFailure()) {
      if (chromium_) std::cerr << "chromium:\n" << chromium_->output().substr(0, 20000) << "\n";
      if (session_) std::cerr << session_->logs();
    }
  }

  // The application package the build staged: its native host, provider and browser runtime.
  static std::filesystem::path package() { return foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE"); }
  std::filesystem::path downloads() const { return root_.path() / "Downloads"; }
  // The shop's address as chromium reaches it.
  std::string shopOrigin() const { return "http://127.0.0.1:" + std::to_string(shop_->port()); }

  // The integration as the application composes it; no integration is a failure of the test.
  CorvaneZurireviBrowserIntegrationServicing& integrationService() {
    const auto* service =
        std::get_if<std::shared_ptr<CorvaneZurireviBrowserIntegrationServicing>>(&integration_->access().value);
    if (service == nullptr) throw std::runtime_error("the browser integration is unavailable");
    return **service;
  }

  // Registers the packaged native host for Google Chrome, whose profile chromium runs on.
  void registerNativeHost() {
    const auto registered = foundation::testing::runToEnd(
        integrationIo_, integrationService().registerDistribution(CorvaneZurireviChromeDistribution::stable));
    ASSERT_TRUE(registered) << registered.error().code();
    ASSERT_TRUE(std::holds_alternative<CorvaneZurireviNativeHostStatus::Verified>(registered->nativeHostStatus.value));
  }

  // chromium on Google Chrome's profile in the test's configuration folder, so it reads the registration there.
  void startChromium(const std::vector<std::string>& pages = {"about:blank"}) {
    chromium_ = ChromiumUnderTest::start(*session_, folders_,
                                         foundation::testing::buildPath("STAND_IN_BROWSER_EXTENSION"), {}, pages);
    ASSERT_TRUE(chromium_) << "chromium did not start";
  }

  // The extension's connection through the native host chromium started, as the integration finds it.
  std::optional<CorvaneZurireviExtensionHostDiscoveryEvidence> waitForConnectedExtension(std::chrono::seconds limit) {
    for (const auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
      const auto status =
          foundation::testing::runToEnd(integrationIo_, integrationService().snapshot()).extensionHostDiscoveryStatus;
      if (const auto* discovered = std::get_if<Discovery::Discovered>(&status.value)) return discovered->value;
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  // The bytes of a finished download (chromium renames it from its ".crdownload" name when done).
  std::optional<std::string> waitForDownload(const std::string& name, std::chrono::milliseconds limit) const {
    const auto file = downloads() / name;
    if (!foundation::testing::waitForFileContaining(file, "", limit)) return std::nullopt;
    return foundation::testing::readTestFile(file);
  }

  foundation::testing::TemporaryDirectory root_;
  // chromium stands for Google Chrome: its profile is the folder the application registers Chrome's host in.
  // None is the default under the home, so every helper must be given the session's XDG folders to agree.
  ChromiumFolders folders_{root_.path() / "config", root_.path() / "data", root_.path() / "cache",
                           root_.path() / "config" / "google-chrome"};
  platform::ApplicationLocations locations_{platform::Environment::of({{"HOME", root_.path().string()},
                                                                       {"XDG_CONFIG_HOME", folders_.config.string()},
                                                                       {"XDG_DATA_HOME", folders_.data.string()},
                                                                       {"XDG_CACHE_HOME", folders_.cache.string()}})};
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::unique_ptr<stand_ins::FixturePagesServer> shop_;
  std::unique_ptr<ChromiumUnderTest> chromium_;
  std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> integration_;
  // Where the integration service's calls are run to their end.
  boost::asio::io_context integrationIo_;

 private:
  // What chromium reads from a profile it starts with: save every download to the folder, never ask.
  void writeDownloadPreferences() const {
    const foundation::JsonObject download{
        {"default_directory", downloads().string()}, {"prompt_for_download", false}, {"directory_upgrade", true}};
    const foundation::JsonObject preferences{
        {"download", download}, {"savefile", foundation::JsonObject{{"default_directory", downloads().string()}}}};
    const auto profile = folders_.profile / "Default";
    std::filesystem::create_directories(profile);
    foundation::testing::writeTestFile(profile / "Preferences",
                                       foundation::writeJson(foundation::Json(preferences)).value());
  }
};

}  // namespace wayfern::testing
