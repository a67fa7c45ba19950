// chromium starting a native-messaging host from the manifest our store wrote: the registration's
// folders, file names and bytes are only right if a real browser acts on them.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/browser_integration/display_tests/chromium_under_test.hpp"
#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"
#include "app/browser_integration/native_messaging/native_messaging_locations.hpp"
#include "app/browser_integration/native_messaging/testing/manifest_failure_printing.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/native_host_discovery/discovery_location.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Manifest = CorvaneZurireviNativeMessagingManifest;
using Outcome = CorvaneZurireviNativeMessagingInstallOutcome;

std::vector<std::string> linesOf(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

std::size_t countStarting(const std::vector<std::string>& lines, std::string_view prefix) {
  return static_cast<std::size_t>(std::ranges::count_if(lines, [&](const auto& line) { return line.starts_with(prefix); }));
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

class ChromiumNativeMessagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    folders_ = {root_.path() / "config", root_.path() / "data", root_.path() / "cache"};
    for (const auto& folder : {folders_.config, folders_.data, folders_.cache}) std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    if (chromium_) chromium_->stop();
    if (HasFailure()) {
      if (chromium_) std::cerr << "chromium:\n" << chromium_->output().substr(0, 20000) << "\n";
      std::cerr << session_->logs();
    }
  }

  // The host program where a package would hold it: the manifest takes only its own file name.
  std::string stageHost(const std::string& builtHost) {
    const auto helpers = root_.path() / "Corvane Talvo" / "Contents" / "Helpers";
    std::filesystem::create_directories(helpers);
    const auto host = helpers / Manifest::kHostExecutableFileName;
    std::filesystem::copy_file(builtHost, host);
    std::filesystem::permissions(host, std::filesystem::perms(0755));
    return host.string();
  }

  platform::ApplicationLocations userLocations() const {
    return platform::ApplicationLocations(platform::Environment::of({{"XDG_CONFIG_HOME", folders_.config.string()},
                                                                     {"XDG_DATA_HOME", folders_.data.string()},
                                                                     {"XDG_CACHE_HOME", folders_.cache.string()}}));
  }
  NativeMessagingLocations locations() const { return NativeMessagingLocations::ofUser(userLocations()).value(); }

  // Registers `host` for chromium the way the integration does: through the store, for the production
  // listing, whose id test builds give the stand-in extension.
  MacOSCorvaneZurireviNativeMessagingManifestStore registerHost(const std::string& host) {
    auto store = locations().store(CorvaneZurireviChromeDistribution::chromeForTesting).value();
    const auto installed = store.install(Manifest::make(host, origin()).value(),
                                         CorvaneZurireviExtensionCatalogIdentity::chromeWebStoreProduction, origin());
    EXPECT_TRUE(installed) << installed.error().describe();
    EXPECT_EQ(store.destination().manifestPath,
              (folders_.config / "chromium" / "NativeMessagingHosts" / "com.corvane.zurirevi.dursabar.json").string());
    return store;
  }

  static std::string origin() {
    return "chrome-extension://" + CorvaneZurireviExtensionIdentifiers::ofBuild().production + "/";
  }

  foundation::testing::TemporaryDirectory root_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  testing::ChromiumFolders folders_;
  std::unique_ptr<testing::ChromiumUnderTest> chromium_;
};

TEST_F(ChromiumNativeMessagingTest, ChromiumStartsTheHostOurStoreRegisteredAndTheExtensionReconnects) {
  const std::string host = stageHost(foundation::testing::buildPath("CT_NATIVE_MESSAGING_PROBE_HOST"));
  const auto store = registerHost(host);
  ASSERT_FALSE(HasFailure());

  const auto log = root_.path() / "host.log";
  chromium_ = testing::ChromiumUnderTest::start(*session_, folders_,
                                                foundation::testing::buildPath("STAND_IN_BROWSER_EXTENSION"),
                                                {"CT_PROBE_HOST_LOG=" + log.string()});
  ASSERT_TRUE(chromium_);

  // The first host answers the hello with a ping and ends at the pong; the extension then connects
  // again, which starts a second host.
  ASSERT_TRUE(waitFor([&] { return countStarting(linesOf(log), "started") >= 2; }, 60s));
  const auto lines = linesOf(log);
  ASSERT_GE(lines.size(), 4u);
  for (const auto& line : lines) {
    if (line.starts_with("started")) {
      EXPECT_TRUE(line.ends_with(" " + origin())) << line;
    }
  }
  ASSERT_TRUE(lines[1].starts_with("received "));
  const auto hello = foundation::readJson(lines[1].substr(9));
  ASSERT_TRUE(hello) << lines[1];
  EXPECT_EQ(*hello->findString("kind"), "local:hello");
  EXPECT_EQ(*hello->findString("softwareId"), "com.corvane.dursabar");
  EXPECT_EQ(*hello->findString("extensionVersion"), "1.0.5");
  EXPECT_EQ(lines[2], R"(received {"kind":"local:message","message":{"kind":"api:pong","requestId":"probe-1"}})");
  EXPECT_EQ(lines[3], "pong");

  // Quitting chromium closes the second host's input. The host must end on its own: ending chromium's
  // process group too would kill it before it saw the end of its input.
  chromium_->quit();
  EXPECT_TRUE(waitFor([&] { return linesOf(log).back() == "ended"; }, 20s)) << linesOf(log).back();

  // What chromium ran from was exactly what the store wrote and still owns.
  const auto state = store.registrationState(Manifest::make(host, origin()).value(), origin());
  EXPECT_TRUE(std::holds_alternative<CorvaneZurireviNativeMessagingRegistrationState::Registered>(state.value));
}

TEST_F(ChromiumNativeMessagingTest, ChromiumStartsOurPackagedHostWhichPublishesItselfUntilChromiumQuits) {
  // The host as the package holds it: it finds its signed manifest from its own path.
  const std::string host = foundation::testing::buildPath("CT_STAGED_NATIVE_HOST");
  const auto store = registerHost(host);
  ASSERT_FALSE(HasFailure());
  const auto discovery = native_host_discovery::defaultDiscoveryLocation(userLocations()).value();
  // The records, not the temporary files a host publishes them through.
  const auto records = [&] {
    std::vector<std::filesystem::path> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(discovery.recordDirectory, ignored)) {
      if (native_host_discovery::isDiscoveryRecordFileName(entry.path().filename().string())) found.push_back(entry.path());
    }
    return found;
  };

  chromium_ = testing::ChromiumUnderTest::start(*session_, folders_,
                                                foundation::testing::buildPath("STAND_IN_BROWSER_EXTENSION"));
  ASSERT_TRUE(chromium_);
  ASSERT_TRUE(waitFor([&] { return records().size() == 1; }, 60s)) << records().size() << " records";

  const auto path = records().front();
  const auto record = native_host_discovery::decodeDiscoveryRecord(foundation::testing::readTestFile(path));
  ASSERT_TRUE(record) << foundation::testing::readTestFile(path);
  EXPECT_EQ(path.filename(), native_host_discovery::discoveryRecordFileName(record->discoveryID));
  EXPECT_EQ(foundation::testing::permissionBits(path), 0600u);
  EXPECT_EQ(foundation::testing::permissionBits(discovery.recordDirectory), 0700u);
  EXPECT_EQ(record->extensionVersion, "1.0.5");
  EXPECT_EQ(record->hostSigningIdentifier, native_host_discovery::kNativeHostSigningIdentifier);
  // The record names the host chromium started from our manifest, running that very file.
  ASSERT_GT(record->hostProcessIdentifier, 0);
  const auto processFolder = std::filesystem::path("/proc") / std::to_string(record->hostProcessIdentifier);
  EXPECT_EQ(std::filesystem::read_symlink(processFolder / "exe"), std::filesystem::path(host));
  struct stat socket {};
  ASSERT_EQ(::lstat(record->socketPath.c_str(), &socket), 0) << record->socketPath;
  EXPECT_TRUE(S_ISSOCK(socket.st_mode));
  EXPECT_EQ(std::filesystem::path(record->socketPath).parent_path(), discovery.socketDirectory);

  // Quitting chromium ends the host, which takes its record and socket away.
  chromium_->quit();
  EXPECT_TRUE(waitFor([&] { return records().empty(); }, 20s));
  EXPECT_TRUE(waitFor([&] { return !std::filesystem::exists(processFolder); }, 20s));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(record->socketPath)));
  // The host shares the Browser folder with the receipts and leaves the registration as it was.
  const auto state = store.registrationState(Manifest::make(host, origin()).value(), origin());
  EXPECT_TRUE(std::holds_alternative<CorvaneZurireviNativeMessagingRegistrationState::Registered>(state.value))
      << state.value.index();
}

}  // namespace
}  // namespace wayfern
