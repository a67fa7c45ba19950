#include "platform/browser_installation/chrome_installation_inspection.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/browser_installation/chrome_profile_names.hpp"
#include "platform/browser_installation/testing/running_chromium.hpp"
#include "platform/browser_installation/testing/scoped_configuration_home.hpp"

namespace platform {
namespace {

constexpr std::string_view kInstallationExtension = "abcdefghijklmnopabcdefghijklmnop";
const std::string kChrome = "/opt/google/chrome/chrome";

// What a live system will not give on demand: two Chrome main processes, an unreadable argument area.
class TableOfProcesses final : public ProcessTable {
 public:
  struct Process {
    std::string program;
    std::expected<std::vector<std::string>, ProcessArgumentsFailure> arguments;
    std::int32_t parent = 1;
  };
  std::map<std::int32_t, Process> processes;
  bool listable = true;

  std::expected<std::vector<std::int32_t>, int> processIDs() override {
    if (!listable) return std::unexpected(EACCES);
    std::vector<std::int32_t> ids;
    for (const auto& [id, process] : processes) ids.push_back(id);
    return ids;
  }
  std::expected<std::string, int> executablePath(std::int32_t id) override {
    const auto found = processes.find(id);
    if (found == processes.end()) return std::unexpected(ENOENT);
    return found->second.program;
  }
  std::expected<std::vector<std::string>, ProcessArgumentsFailure> arguments(std::int32_t id) override {
    const auto found = processes.find(id);
    if (found == processes.end()) return std::unexpected(ProcessArgumentsFailure{});
    return found->second.arguments;
  }
  std::expected<ProcessParentage, int> parentage(std::int32_t id) override {
    const auto found = processes.find(id);
    if (found == processes.end()) return std::unexpected(ESRCH);
    return ProcessParentage{id, found->second.parent};
  }
};

std::string installedPreferences() {
  return R"({"extensions":{"settings":{")" + std::string(kInstallationExtension) +
         R"(":{"manifest":{"version":"1.0.5"},"path":")" + std::string(kInstallationExtension) + R"(/1.0.5_0"}}}})";
}

class ChromeInstallationInspectionTest : public ::testing::Test {
 protected:
  ChromeInstallationInspectionTest() : home_(config_.path()) {}

  std::filesystem::path defaultDirectory() const { return config_.path() / "google-chrome"; }

  // A profile with the extension installed, under `directory`.
  static void writeProfile(const std::filesystem::path& directory, std::string_view key) {
    foundation::testing::writeTestFile(directory / key / "Preferences", installedPreferences());
    foundation::testing::writeTestFile(
        directory / key / "Extensions" / kInstallationExtension / "1.0.5_0" / "manifest.json",
        R"({"version":"1.0.5"})");
  }
  static void writeLocalState(const std::filesystem::path& directory, std::string_view text) {
    foundation::testing::writeTestFile(directory / "Local State", text);
  }

  BrowserChromeInstallationEvidence inspect(const ChromeInspectionSourceWindow& source = {}) {
    return ChromeInstallationInspection{.processes = processes_,
                                        .extensionIdentifier = std::string(kInstallationExtension)}
        .inspect(source);
  }

  foundation::testing::TemporaryDirectory config_;
  testing::ScopedConfigurationHome home_;
  TableOfProcesses processes_;
};

constexpr std::string_view kTwoProfiles =
    R"({"profile":{"last_used":"Profile 1","info_cache":{"Default":{"name":"Work"},"Profile 1":{"name":"Personal"}}}})";

TEST_F(ChromeInstallationInspectionTest, WithoutChromeRunningTheDefaultFoldersLastUsedProfileIsInspected) {
  writeLocalState(defaultDirectory(), kTwoProfiles);
  writeProfile(defaultDirectory(), "Profile 1");
  const auto evidence = inspect();
  EXPECT_EQ(evidence.status, "installed");
  EXPECT_EQ(evidence.profile, "Personal");
  EXPECT_EQ(evidence.version, "1.0.5");
  EXPECT_EQ(evidence.diagnostic->relatedPaths.front(), (defaultDirectory() / "Profile 1").string());
}

TEST_F(ChromeInstallationInspectionTest, TheMainProcessNamesTheUserDataFolder) {
  const foundation::testing::TemporaryDirectory data;
  writeLocalState(data.path(), kTwoProfiles);
  writeProfile(data.path(), "Profile 1");
  processes_.processes = {
      {10, {kChrome, std::vector<std::string>{kChrome, "--user-data-dir=" + data.path().string()}}},
      {11, {kChrome, std::vector<std::string>{kChrome + " --type=renderer --user-data-dir=/elsewhere"}}},
      {12, {kChrome, std::vector<std::string>{kChrome, "--type=zygote"}}},
      {13, {"/usr/bin/other", std::vector<std::string>{"/usr/bin/other"}}},
      // A child read just after its fork, before it set its own arguments.
      {15, {kChrome, std::vector<std::string>{kChrome, "--user-data-dir=/elsewhere"}, 10}},
  };
  EXPECT_EQ(inspect().profile, "Personal");
  EXPECT_EQ(inspect().status, "installed");

  // A second main process is a failure, not a guess.
  processes_.processes.emplace(14, TableOfProcesses::Process{kChrome, std::vector<std::string>{kChrome}});
  const auto two = inspect();
  EXPECT_EQ(two.reason, "chromeProcessInspectionUnreadable");
  EXPECT_EQ(two.diagnostic->stage, "chromeProcessInspection");
  EXPECT_EQ(two.diagnostic->relatedPaths, std::vector<std::string>{(defaultDirectory() / "Local State").string()});

  processes_.listable = false;
  EXPECT_EQ(inspect().reason, "chromeProcessInspectionPermissionDenied");
}

TEST_F(ChromeInstallationInspectionTest, TheSourceProcessArgumentsMustBeReadable) {
  processes_.processes = {
      {20, {kChrome, std::unexpected(ProcessArgumentsFailure{ProcessArgumentsFailure::Kind::unreadable, EACCES})}},
      {21, {kChrome, std::unexpected(ProcessArgumentsFailure{ProcessArgumentsFailure::Kind::malformed, EINVAL})}},
      {22, {kChrome, std::vector<std::string>{kChrome, "--user-data-dir"}}},
  };
  const std::string chrome(kGoogleChromeBundleIdentifier);
  EXPECT_EQ(inspect({chrome, 20, "t"}).reason, "chromeProcessInspectionPermissionDenied");
  EXPECT_EQ(inspect({chrome, 21, "t"}).reason, "chromeProcessInspectionCorrupt");
  EXPECT_EQ(inspect({chrome, 22, "t"}).reason, "userDataDirectoryUnavailable");
}

TEST_F(ChromeInstallationInspectionTest, TheSourceWindowsTitleChoosesTheProfile) {
  writeLocalState(defaultDirectory(), kTwoProfiles);
  writeProfile(defaultDirectory(), "Default");
  processes_.processes = {{30, {kChrome, std::vector<std::string>{kChrome}}}};
  const std::string chrome(kGoogleChromeBundleIdentifier);
  const auto work = inspect({chrome, 30, "Inbox - Google Chrome - Work"});
  EXPECT_EQ(work.profile, "Work");
  EXPECT_EQ(work.status, "installed");
  const struct {
    ChromeInspectionSourceWindow source;
    const char* reason;
    const char* stage;
  } cases[] = {
      {{"com.google.chrome.for.testing", 30, "Inbox - Google Chrome - Work"},
       "unsupportedChromeDistribution",
       "chromeProcessInspection"},
      {{chrome, 30, std::nullopt}, "sourceWindowMetadataUnavailable", "sourceWindowMetadata"},
      {{chrome, 30, "Inbox - Work"}, "profileNameNotObserved", "chromeProfileCache"},
  };
  for (const auto& c : cases) {
    const auto evidence = inspect(c.source);
    EXPECT_EQ(evidence.status, "unknown") << c.reason;
    EXPECT_EQ(evidence.reason, c.reason);
    EXPECT_EQ(evidence.diagnostic->stage, c.stage) << c.reason;
  }
}

TEST_F(ChromeInstallationInspectionTest, TheProfileCacheMustNameAUsableProfile) {
  const struct {
    std::string_view localState;
    const char* reason;
  } cases[] = {
      {R"({"profile":{"last_used":"Absent","info_cache":{"Default":{}}}})", "defaultProfileUnavailable"},
      {R"({"profile":{"last_used":"..","info_cache":{"..":{}}}})", "profileDirectoryInvalid"},
      {R"({"profile":{"last_used":"a/b","info_cache":{"a/b":{}}}})", "profileDirectoryInvalid"},
      {R"({"profile":{"info_cache":{"Default":[]}}})", "profileCacheUnavailable"},
      {R"({"profile":[]})", "profileCacheUnavailable"},
      {"[]", "chromeProfileCacheCorrupt"},
  };
  for (const auto& c : cases) {
    writeLocalState(defaultDirectory(), c.localState);
    const auto evidence = inspect();
    EXPECT_EQ(evidence.reason, c.reason) << c.localState;
    EXPECT_EQ(evidence.diagnostic->attemptedPath, (defaultDirectory() / "Local State").string()) << c.localState;
  }
  std::filesystem::remove(defaultDirectory() / "Local State");
  EXPECT_EQ(inspect().reason, "chromeProfileCacheMissing");
}

TEST(ChromeUserDataFolder, TheDefaultFolderIsUnderTheConfigurationHome) {
  const char* home = std::getenv("HOME");
  const std::optional<std::string> previousHome = home != nullptr ? std::optional<std::string>(home) : std::nullopt;
  {
    const testing::ScopedConfigurationHome relative("relative/config");
    ::setenv("HOME", "/home/u", 1);
    // A relative configuration home is ignored, as the XDG rules say.
    EXPECT_EQ(defaultUserDataDirectory(googleChromeDistribution()), "/home/u/.config/google-chrome");
  }
  {
    const testing::ScopedConfigurationHome absolute("/x/config");
    EXPECT_EQ(defaultUserDataDirectory(chromeForTestingDistribution()), "/x/config/chromium");
  }
  if (previousHome) {
    ::setenv("HOME", previousHome->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

TEST(ChromeUserDataFolder, TheSeparateOptionDecidesBeforeTheJoinedOne) {
  const std::string fallback = "/home/u/.config/google-chrome";
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::string> directory;
  } cases[] = {
      {{"chrome", "--user-data-dir", "/data"}, "/data"},
      {{"chrome", "--user-data-dir", "relative", "--user-data-dir=/data"}, std::nullopt},
      {{"chrome", "--user-data-dir=/data", "--user-data-dir"}, std::nullopt},
      {{"chrome", "--user-data-dir=relative"}, std::nullopt},
      {{"chrome", "--user-data-dir=/data", "--user-data-dir=/other"}, "/data"},
      {{"chrome", "--incognito"}, fallback},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveChromeUserDataDirectory(c.arguments, fallback), c.directory);
}

TEST(ChromeProfileNames, AccountAndLocalNamesCombineAsChromeShowsThem) {
  const auto cache = [](std::string_view text) { return *foundation::readJson(text)->ifObject(); };
  const struct {
    std::string_view cache;
    std::string name;
  } cases[] = {
      {R"({"p":{"gaia_given_name":"Ann","name":"ann"}})", "Ann"},
      {R"({"p":{"gaia_given_name":"Ann","name":"Work"}})", "Ann (Work)"},
      {R"({"p":{"gaia_name":"Ann","name":"Work","is_using_default_name":true}})", "Ann"},
      {R"({"p":{"gaia_name":"Ann","name":"Work","is_using_default_name":true},
           "q":{"gaia_name":"Ann","name":"ANN"}})",
       "Ann (Work)"},
      {R"({"p":{"gaia_name":"Ann","name":"Work","is_using_default_name":true},
           "q":{"gaia_name":"Bob","name":"Ann"}})",
       "Ann"},
      {R"({"p":{"gaia_name":"Ann","enterprise_label":"Corp","name":"Work","is_using_default_name":true}})",
       "Ann (Corp)"},
      {R"({"p":{"name":"Work"}})", "Work"},
      {R"({"q":{"name":"Work"}})", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(chromeProfileDisplayName("p", cache(c.cache)), c.name) << c.cache;

  const auto unnamed = cache(R"({"p":{"name":"Person 1","is_using_default_name":true,"user_name":"a@b.c"},"q":{}})");
  EXPECT_EQ(chromeProfileWindowTitleName("p", unnamed), "a@b.c");
  const auto same = cache(R"({"p":{"name":"Work"},"q":{"name":"Work"}})");
  EXPECT_EQ(matchChromeProfileByWindowTitle("x - Google Chrome - Work", same, "Google Chrome").error(),
            "profileNameAmbiguous");
}

TEST(ChromeProcessTable, FindsChromiumsMainProcessAmongItsChildren) {
  if (!testing::debianChromiumInstalled()) GTEST_SKIP() << "Debian's chromium is not installed";
  const foundation::testing::TemporaryDirectory profile;
  testing::RunningChromium chromium(profile.path());
  ASSERT_GT(chromium.process(), 0);
  auto& table = systemProcessTable();
  const auto& distribution = chromeForTestingDistribution();
  // Wait for its children: the main process is only singled out once they run beside it.
  std::vector<std::int32_t> children;
  for (auto waited = std::chrono::milliseconds(0); children.empty() && waited < foundation::testing::kWaitLimit;
       waited += std::chrono::milliseconds(100)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const auto id : table.processIDs().value_or(std::vector<std::int32_t>{})) {
      const auto parent = table.parentage(id);
      const bool chromiumChild = parent && parent->parentProcessID == chromium.process() &&
                                 table.executablePath(id) == distribution.executables.front();
      if (chromiumChild) children.push_back(id);
    }
  }
  ASSERT_FALSE(children.empty());
  // Another test's chromium may run too: only ours is looked for by its folder.
  const auto main = readProcessArguments(table, chromium.process());
  ASSERT_TRUE(main);
  EXPECT_TRUE(isChromeMainProcessArguments(*main));
  EXPECT_TRUE(isChromeMainProcess(table, chromium.process(), distribution));
  EXPECT_EQ(resolveChromeUserDataDirectory(*main, "/default"), profile.path().string());
  EXPECT_EQ(table.executablePath(chromium.process()), distribution.executables.front());
  for (const auto child : children) {
    EXPECT_FALSE(isChromeMainProcess(table, child, distribution)) << child;
  }
  const auto found = findRunningChromeProcess(table, distribution);
  if (found) {
    EXPECT_EQ(*found, chromium.process());
  }
}

TEST(ChromeProcessTable, ReadsTheParentOfAProcessAndRefusesAMalformedArgumentArea) {
  auto& table = systemProcessTable();
  EXPECT_EQ(table.parentage(::getpid()), (ProcessParentage{::getpid(), ::getppid()}));
  EXPECT_EQ(table.parentage(0).error(), ESRCH);
  EXPECT_EQ(table.parentage(-1).error(), ESRCH);
  EXPECT_EQ(splitProcessArguments(std::string("a\0b\0", 4)), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(splitProcessArguments("").error().kind, ProcessArgumentsFailure::Kind::malformed);
  EXPECT_EQ(splitProcessArguments("no end").error().kind, ProcessArgumentsFailure::Kind::malformed);
  EXPECT_EQ(splitProcessArguments(std::string(kProcessArgumentsMaximumCount + 1, '\0')).error().kind,
            ProcessArgumentsFailure::Kind::malformed);
}

}  // namespace
}  // namespace platform
