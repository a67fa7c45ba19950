// The installation inspection on what a real browser writes: Debian's chromium, run on a desktop of the
// test's own with the stand-in extension loaded unpacked; its profile and the extension's record are read
// from the "Local State", "Preferences" and "Secure Preferences" it wrote.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/browser_integration/display_tests/chromium_under_test.hpp"
#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/browser_installation/chrome_installation_inspection.hpp"
#include "platform/browser_installation/testing/scoped_configuration_home.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The system's process table narrowed to this test's own descendants: other programs on the machine may
// run chromium too, and a second main process is rightly no answer.
class OwnProcesses final : public platform::ProcessTable {
 public:
  std::expected<std::vector<std::int32_t>, int> processIDs() override {
    auto all = system_.processIDs();
    if (!all) return all;
    std::vector<std::int32_t> own;
    for (const auto id : *all) {
      if (descendsFromThisProcess(id)) own.push_back(id);
    }
    return own;
  }
  std::expected<std::string, int> executablePath(std::int32_t id) override { return system_.executablePath(id); }
  std::expected<std::vector<std::string>, platform::ProcessArgumentsFailure> arguments(std::int32_t id) override {
    return system_.arguments(id);
  }
  std::expected<platform::ProcessParentage, int> parentage(std::int32_t id) override { return system_.parentage(id); }

 private:
  bool descendsFromThisProcess(std::int32_t id) {
    for (int depth = 0; depth < 64 && id > 1; ++depth) {
      const auto parentage = system_.parentage(id);
      if (!parentage) return false;
      if (parentage->parentProcessID == ::getpid()) return true;
      id = parentage->parentProcessID;
    }
    return false;
  }
  platform::ProcessTable& system_ = platform::systemProcessTable();
};

TEST(ChromiumInstallationInspection, AnUnpackedExtensionChromiumLoadedIsReadFromItsOwnFiles) {
  auto started = platform::testing::DesktopSession::start();
  ASSERT_TRUE(started) << started.error();
  foundation::testing::TemporaryDirectory root;
  const testing::ChromiumFolders folders{root.path() / "config", root.path() / "data", root.path() / "cache"};
  for (const auto& folder : {folders.config, folders.data, folders.cache}) fs::create_directories(folder);
  const auto userData = folders.config / "chromium";
  OwnProcesses processes;
  const platform::ChromeInstallationInspection inspection{
      .distribution = platform::chromeForTestingDistribution(),
      .processes = processes,
      .extensionIdentifier = CorvaneZurireviExtensionIdentifiers::ofBuild().production};

  // Its files are complete once it has quit; they are read from the default folder.
  auto chromium = testing::ChromiumUnderTest::start(**started, folders,
                                                    foundation::testing::buildPath("STAND_IN_BROWSER_EXTENSION"));
  ASSERT_TRUE(chromium);
  const auto preferences = userData / "Default" / "Preferences";
  for (const auto deadline = std::chrono::steady_clock::now() + 60s;
       !fs::exists(preferences) && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(200ms);
  }
  chromium->stop();
  ASSERT_TRUE(fs::exists(userData / "Local State")) << chromium->output().substr(0, 20000);
  // A fresh chromium with one profile names no last used profile, which leaves the default profile
  // unknown (reported to the setup as such); the test names the one profile it has.
  const platform::testing::ScopedConfigurationHome home(folders.config);
  EXPECT_EQ(inspection.inspect().reason, "defaultProfileUnavailable");
  auto localState = foundation::readJson(foundation::testing::readTestFile(userData / "Local State")).value();
  localState.ifObject()->find("profile")->second.ifObject()->insert_or_assign("last_used", "Default");
  foundation::testing::writeTestFile(userData / "Local State", foundation::writeJson(localState).value());

  const auto evidence = inspection.inspect();
  // The record chromium writes for an unpacked extension keeps no "manifest" with the version (and names
  // the source folder by its absolute path), so the inspection cannot vouch for it and asks for the
  // store's installation instead.
  EXPECT_EQ(evidence.status, "reinstall_required") << evidence.reason;
  EXPECT_EQ(evidence.reason, "extensionVersionInvalid");
  EXPECT_EQ(evidence.version, "");
  EXPECT_FALSE(evidence.profile.empty());
  ASSERT_TRUE(evidence.diagnostic.has_value());
  EXPECT_EQ(evidence.diagnostic->stage, "profilePreferences");
  EXPECT_EQ(evidence.diagnostic->relatedPaths.front(), (userData / "Default").string());
}

}  // namespace
}  // namespace wayfern
