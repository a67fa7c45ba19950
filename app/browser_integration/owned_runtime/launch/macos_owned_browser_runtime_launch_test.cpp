#include "app/browser_integration/owned_runtime/launch/macos_owned_browser_runtime_launch.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/application_locations.hpp"
#include "platform/environment.hpp"
#include "platform/sanitizer_environment.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using Launch = MacOSOwnedBrowserRuntimeLaunch;

::mode_t modeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

OwnedRuntimeLaunchArtifacts artifactsUnder(const fs::path& package) {
  const fs::path runtime = package / "Contents/Resources/BrowserRuntime";
  const fs::path helpers = package / "Contents/Helpers";
  return {
      .node = {runtime / "Node/20.19.2/linux-x64/node", std::string(64, 'a')},
      .mainJS = {runtime / "Owned/Execution/owned-mcp-main.mjs", std::string(64, 'b')},
      .lifecycle = {helpers / "corvane-talvo-browser-lifecycle", std::string(64, 'c')},
      .worker = {helpers / "corvane-talvo-owned-browser-worker", std::string(64, 'd')},
      .provider = {"/home/u/.local/share/Corvane Talvo/BrowserProvider/p/corvane-talvo-browser-program-provider",
                   std::string(64, 'e')},
      .providerDesignatedRequirement =
          "identifier \"ai.corvane.talvo.browser-program-provider\" and team \"0A1B2C3D4E\"",
  };
}

class OwnedBrowserRuntimeLaunchTest : public ::testing::Test {
 protected:
  platform::ApplicationLocations locations() const {
    return platform::ApplicationLocations(platform::Environment::of({{"XDG_RUNTIME_DIR", runtime_.path().string()}}));
  }
  fs::path temporaryRoot() const { return runtime_.path() / "corvane-talvo"; }

  Launch prepared(OwnedRuntimeLaunchArtifacts artifacts = artifactsUnder("/opt/corvane-talvo")) const {
    auto launch = Launch::prepare(std::move(artifacts), locations(), {.teamIdentifier = "0A1B2C3D4E"});
    EXPECT_TRUE(launch.has_value()) << launch.error().code;
    return std::move(*launch);
  }

  foundation::testing::TemporaryDirectory runtime_;
};

TEST_F(OwnedBrowserRuntimeLaunchTest, EachLaunchGetsItsOwnPrivateDirectoryIdentityAndNonce) {
  const Launch first = prepared();
  const Launch second = prepared();

  for (const Launch* launch : {&first, &second}) {
    const fs::path root = launch->rootURL();
    EXPECT_EQ(root.parent_path(), temporaryRoot());
    EXPECT_TRUE(std::regex_match(root.filename().string(), std::regex("lc\\.[0-9A-Za-z]{8}"))) << root;
    for (const fs::path& directory : {temporaryRoot(), root, root / "sessions", root / "groups"}) {
      EXPECT_EQ(modeOf(directory), 0700u) << directory;
    }
    struct stat status {};
    ASSERT_EQ(::lstat(root.c_str(), &status), 0);
    EXPECT_EQ(launch->rootDevice(), static_cast<std::int32_t>(status.st_dev));
    EXPECT_EQ(launch->rootInode(), static_cast<std::uint64_t>(status.st_ino));
    EXPECT_TRUE(std::regex_match(launch->lifecycleNonce(), std::regex("[0-9a-f]{64}"))) << launch->lifecycleNonce();
  }
  EXPECT_NE(first.rootURL(), second.rootURL());
  EXPECT_NE(first.generation(), second.generation());
  EXPECT_NE(first.lifecycleNonce(), second.lifecycleNonce());
}

TEST_F(OwnedBrowserRuntimeLaunchTest, TemporaryRootIsCreatedReusedOrRefused) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& root)> arrange;
    std::optional<std::string> failure;
  };
  const std::vector<Case> cases{
      {"missing", [](const fs::path&) {}, std::nullopt},
      {"private already",
       [](const fs::path& root) {
         fs::create_directory(root);
         fs::permissions(root, fs::perms::owner_all);
       },
       std::nullopt},
      {"mode 0755",
       [](const fs::path& root) {
         fs::create_directory(root);
         fs::permissions(root, static_cast<fs::perms>(0755));
       },
       "temporaryRootInvalid"},
      {"set-gid bit",
       [](const fs::path& root) {
         fs::create_directory(root);
         ASSERT_EQ(::chmod(root.c_str(), 02700), 0);
       },
       "temporaryRootInvalid"},
      {"link to a private directory",
       [](const fs::path& root) {
         const fs::path elsewhere = root.parent_path() / "elsewhere";
         fs::create_directory(elsewhere);
         fs::permissions(elsewhere, fs::perms::owner_all);
         fs::create_directory_symlink(elsewhere, root);
       },
       "temporaryRootInvalid"},
      {"a file", [](const fs::path& root) { std::ofstream(root) << "x"; }, "temporaryRootInvalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::testing::TemporaryDirectory runtime;
    const fs::path root = runtime.path() / "corvane-talvo";
    c.arrange(root);
    const platform::ApplicationLocations locations(
        platform::Environment::of({{"XDG_RUNTIME_DIR", runtime.path().string()}}));
    const auto launch = Launch::prepare(artifactsUnder("/opt/ct"), locations, {});
    if (c.failure) {
      ASSERT_FALSE(launch.has_value());
      EXPECT_EQ(launch.error().code, *c.failure);
    } else {
      ASSERT_TRUE(launch.has_value()) << launch.error().code;
      EXPECT_EQ(launch->rootURL().parent_path(), root);
    }
  }
}

TEST_F(OwnedBrowserRuntimeLaunchTest, RootThatCannotBeMadeIsACreationFailure) {
  // The runtime directory itself is missing, so its private folder cannot be made in it.
  const platform::ApplicationLocations locations(
      platform::Environment::of({{"XDG_RUNTIME_DIR", (runtime_.path() / "gone").string()}}));
  const auto launch = Launch::prepare(artifactsUnder("/opt/ct"), locations, {});
  ASSERT_FALSE(launch.has_value());
  EXPECT_EQ(launch.error().code, "temporaryRootCreationFailed");
}

TEST_F(OwnedBrowserRuntimeLaunchTest, FailedNonceLeavesNoGenerationDirectory) {
  const auto launch = Launch::prepare(artifactsUnder("/opt/ct"), locations(),
                                      {.random = [] { return std::optional<Launch::NonceBytes>(); }});
  ASSERT_FALSE(launch.has_value());
  EXPECT_EQ(launch.error().code, "nonceGenerationFailed");
  EXPECT_TRUE(fs::is_directory(temporaryRoot()));
  EXPECT_TRUE(fs::is_empty(temporaryRoot()));
}

TEST_F(OwnedBrowserRuntimeLaunchTest, RemovesOnlyTheDirectoryItMade) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& root)> change;
    std::optional<std::string> failure;
    bool left;
  };
  const std::vector<Case> cases{
      {"as made, with contents",
       [](const fs::path& root) {
         std::ofstream(root / "sessions" / "record") << "{}";
         std::ofstream(root / "broker.sock") << "";
       },
       std::nullopt, false},
      {"already gone", [](const fs::path& root) { fs::remove_all(root); }, std::nullopt, false},
      {"replaced by another directory",
       [](const fs::path& root) {
         // The old one is kept aside, so the new one cannot get its inode again.
         fs::rename(root, root.parent_path() / "old");
         fs::create_directory(root);
         fs::permissions(root, fs::perms::owner_all);
       },
       "generationDirectoryIdentityChanged", true},
      {"opened to others", [](const fs::path& root) { fs::permissions(root, static_cast<fs::perms>(0755)); },
       "generationDirectoryIdentityChanged", true},
      {"replaced by a link",
       [](const fs::path& root) {
         const fs::path kept = root.parent_path() / "kept";
         fs::rename(root, kept);
         fs::create_directory_symlink(kept, root);
       },
       "generationDirectoryIdentityChanged", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Launch launch = prepared();
    c.change(launch.rootURL());
    const auto removed = launch.removeGenerationDirectory();
    if (c.failure) {
      ASSERT_FALSE(removed.has_value());
      EXPECT_EQ(removed.error().code, *c.failure);
    } else {
      EXPECT_TRUE(removed.has_value()) << removed.error().code;
    }
    EXPECT_EQ(fs::exists(fs::symlink_status(launch.rootURL())), c.left);
  }
  EXPECT_TRUE(fs::is_directory(temporaryRoot()));
}

TEST_F(OwnedBrowserRuntimeLaunchTest, RemovalKeepsWhatALinkInsidePointsTo) {
  const Launch launch = prepared();
  const fs::path outside = runtime_.path() / "outside";
  fs::create_directory(outside);
  std::ofstream(outside / "keep") << "kept";
  fs::create_directory_symlink(outside, launch.rootURL() / "groups" / "link");
  ASSERT_TRUE(launch.removeGenerationDirectory().has_value());
  EXPECT_FALSE(fs::exists(launch.rootURL()));
  EXPECT_TRUE(fs::exists(outside / "keep"));
}

// Runs the line in /bin/sh with a helper that prints each argument it gets on a line of its own.
std::vector<std::string> wordsTheShellPasses(const std::string& line, const fs::path& helper) {
  {
    std::ofstream script(helper);
    script << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\"\n";
  }
  fs::permissions(helper, fs::perms::owner_all);
  FILE* output = ::popen(("/bin/sh -c " + shellQuotedWord(line)).c_str(), "r");
  std::vector<std::string> words;
  char buffer[4096];
  std::string text;
  while (std::fgets(buffer, sizeof buffer, output)) text += buffer;
  EXPECT_EQ(::pclose(output), 0);
  for (std::size_t start = 0; start < text.size();) {
    const auto end = text.find('\n', start);
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

TEST_F(OwnedBrowserRuntimeLaunchTest, StopHookCommandIsTenQuotedWordsTheShellSplitsBack) {
  const fs::path package = runtime_.path() / "it's a \"package\" $HOME";
  fs::create_directories(package / "Contents/Helpers");
  const Launch launch = prepared(artifactsUnder(package));
  const std::string lifecycle = launch.artifacts().lifecycle.executableURL.string();

  const std::string command = launch.stopHookCommand();
  EXPECT_NE(command.find("/it'\"'\"'s a \"package\" $HOME/"), std::string::npos) << command;
  const std::vector<std::string> expected{lifecycle,      "deliver-session",
                                          "--root",       launch.rootURL().string(),
                                          "--generation", launch.generation().lowercaseText(),
                                          "--trust",      "signed",
                                          "--timeout-ms", "10000"};
  EXPECT_EQ(wordsTheShellPasses(command, lifecycle), expected);
}

TEST_F(OwnedBrowserRuntimeLaunchTest, BrokerEnvironmentNamesTheBindingAndTheLifecycleNonce) {
  const Launch launch = prepared();
  const std::string generation = launch.generation().lowercaseText();
  const MacOSOwnedBrowserBrokerBinding binding{(launch.rootURL() / "broker.sock").string(),
                                               "6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e", generation};
  const auto environment = launch.brokerEnvironment(binding);
  ASSERT_TRUE(environment.has_value());
  const std::map<std::string, std::string> expected{
      {"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET", binding.socketPath},
      {"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE", binding.nonce},
      {"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION", generation},
      {"CORVANE_TALVO_LIFECYCLE_NONCE", launch.lifecycleNonce()},
  };
  EXPECT_EQ(*environment, expected);

  for (const std::string& other : {launch.generation().text(), foundation::Uuid::random().lowercaseText()}) {
    const MacOSOwnedBrowserBrokerBinding foreign{binding.socketPath, binding.nonce, other};
    const auto refused = launch.brokerEnvironment(foreign);
    ASSERT_FALSE(refused.has_value()) << other;
    EXPECT_EQ(refused.error().code, "brokerGenerationMismatch");
    const auto overrides = launch.configurationOverrides(foreign);
    ASSERT_FALSE(overrides.has_value()) << other;
    EXPECT_EQ(overrides.error().code, "brokerGenerationMismatch");
  }
}

TEST_F(OwnedBrowserRuntimeLaunchTest, OverridesRegisterTheToolServerAndTheStopHookInOrder) {
  const Launch launch = prepared(artifactsUnder("/opt/corvane-talvo"));
  const std::string root = launch.rootURL().string();
  const std::string generation = launch.generation().lowercaseText();
  const MacOSOwnedBrowserBrokerBinding binding{root + "/broker.sock", "6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e",
                                               generation};
  const auto overrides = launch.configurationOverrides(binding);
  ASSERT_TRUE(overrides.has_value());

  const std::string server = "mcp_servers.corvane_talvo_browser.";
  const std::string runtime = "/opt/corvane-talvo/Contents/Resources/BrowserRuntime";
  const std::string helpers = "/opt/corvane-talvo/Contents/Helpers";
  std::string hook = launch.stopHookCommand();
  // As a JSON string: the quotes of the words' own double-quote sequences escaped, nothing else here.
  std::string hookJSON;
  for (const char c : hook) hookJSON += c == '"' ? std::string("\\\"") : std::string(1, c);
  const std::vector<std::string> expected{
      server + "command=\"" + runtime + "/Node/20.19.2/linux-x64/node\"",
      server + "args=[\"" + runtime + "/Owned/Execution/owned-mcp-main.mjs\"]",
      server + "cwd=\"" + runtime + "/Owned\"",
      server +
          "env_vars=[\"HOME\",\"VADED_HOME\",\"CORVANE_TALVO_LIFECYCLE_NONCE\","
          "\"CORVANE_TALVO_PROCESS_LIFECYCLE_SOCKET\",\"CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE\","
          "\"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET\",\"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE\","
          "\"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION\","
          "\"CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET\",\"CORVANE_TALVO_BROWSER_TURN_SOURCE_HOST_NONCE\","
          "\"DISPLAY\",\"XAUTHORITY\",\"XDG_RUNTIME_DIR\",\"XDG_DATA_HOME\",\"XDG_CONFIG_HOME\","
          "\"XDG_CACHE_HOME\",\"DBUS_SESSION_BUS_ADDRESS\"]",
      server + "enabled_tools=[\"run_browser\"]",
      server + "startup_timeout_sec=30",
      server + "tool_timeout_sec=3600",
      server + "tools.run_browser.approval_mode=\"auto\"",
      "hooks.Stop=[{hooks=[{type=\"command\",async=false,timeout=15,command=\"" + hookJSON + "\"}]}]",
      server + "env.BROWSER_USE_AVAILABLE_BACKENDS=\"chrome\"",
      server + "env.CORVANE_TALVO_BROWSER_API_KIND=\"owned\"",
      server + "env.CORVANE_TALVO_BROWSER_BACKEND_KIND=\"corvane-operator\"",
      server + "env.CORVANE_TALVO_BROWSER_BACKEND_MODULE=\"" + runtime +
          "/Owned/Backend/corvane-operator-backend.mjs\"",
      server + "env.CORVANE_TALVO_BROWSER_BROKER_OWNERSHIP=\"runtime-generation\"",
      server + "env.CORVANE_TALVO_BROWSER_LIFECYCLE_DELIVERY=\"command-hook\"",
      server +
          "env.CORVANE_TALVO_BROWSER_PROVIDER_DESIGNATED_REQUIREMENT=\"identifier "
          "\\\"ai.corvane.talvo.browser-program-provider\\\" and team \\\"0A1B2C3D4E\\\"\"",
      server + "env.CORVANE_TALVO_BROWSER_PROVIDER_IDENTIFIER=\"ai.corvane.talvo.browser-program-provider\"",
      server +
          "env.CORVANE_TALVO_BROWSER_PROVIDER_PATH=\"/home/u/.local/share/Corvane Talvo/BrowserProvider/p/"
          "corvane-talvo-browser-program-provider\"",
      server + "env.CORVANE_TALVO_BROWSER_PROVIDER_SHA256=\"" + std::string(64, 'e') + "\"",
      server + "env.CORVANE_TALVO_BROWSER_PROVIDER_TEAM_IDENTIFIER=\"0A1B2C3D4E\"",
      server + "env.CORVANE_TALVO_BROWSER_RETAINED_FILE_CHOOSERS=\"1\"",
      server + "env.CORVANE_TALVO_BROWSER_SESSION_GROUP_DIRECTORY=\"" + root + "/groups\"",
      server + "env.CORVANE_TALVO_BROWSER_SESSION_GROUP_STORAGE=\"1\"",
      server + "env.CORVANE_TALVO_LIFECYCLE_GENERATION=\"" + generation + "\"",
      server + "env.CORVANE_TALVO_LIFECYCLE_HELPER_PATH=\"" + helpers + "/corvane-talvo-browser-lifecycle\"",
      server + "env.CORVANE_TALVO_LIFECYCLE_HELPER_SHA256=\"" + std::string(64, 'c') + "\"",
      server + "env.CORVANE_TALVO_LIFECYCLE_REGISTRY_ROOT=\"" + root + "\"",
      server + "env.CORVANE_TALVO_LIFECYCLE_TRUST=\"signed\"",
      server + "env.CORVANE_TALVO_OWNED_BROWSER_WORKER_PATH=\"" + helpers + "/corvane-talvo-owned-browser-worker\"",
      server + "env.CORVANE_TALVO_OWNED_BROWSER_WORKER_SHA256=\"" + std::string(64, 'd') + "\"",
  };
  // And, in a sanitized build, its sanitizer settings.
  auto withSanitizers = expected;
  for (const auto& entry : platform::withSanitizerEnvironment({})) {
    const auto separator = entry.find('=');
    withSanitizers.push_back(server + "env." + entry.substr(0, separator) + "=\"" + entry.substr(separator + 1) + "\"");
  }
  EXPECT_EQ(*overrides, withSanitizers);
  for (const auto& override : *overrides) {
    EXPECT_EQ(override.find("\\/"), std::string::npos) << override;
    EXPECT_EQ(override.find(launch.lifecycleNonce()), std::string::npos) << "a nonce on the command line";
    EXPECT_EQ(override.find(binding.nonce), std::string::npos) << "a nonce on the command line";
  }
}

// The provider accepts a testing browser (Debian's chromium) as a companion's source only under the
// application's development service environment: the tool server is given it, or nothing of the kind.
TEST_F(OwnedBrowserRuntimeLaunchTest, ToolServerGetsTheApplicationsBrowserServiceEnvironmentOnlyWhenSet) {
  const std::string variable = "mcp_servers.corvane_talvo_browser.env.CORVANE_TALVO_BROWSER_SERVICE_ENVIRONMENT=";
  for (const auto& [given, expected] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"development", {variable + "\"development\""}}, {"", {}}}) {
    auto launch = Launch::prepare(artifactsUnder("/opt/ct"), locations(),
                                  {.teamIdentifier = "0A1B2C3D4E", .serviceEnvironment = given});
    ASSERT_TRUE(launch.has_value()) << launch.error().code;
    const auto overrides = launch->configurationOverrides(
        {(launch->rootURL() / "broker.sock").string(), "n", launch->generation().lowercaseText()});
    ASSERT_TRUE(overrides.has_value());
    std::vector<std::string> found;
    std::ranges::copy_if(*overrides, std::back_inserter(found),
                         [&](const std::string& entry) { return entry.starts_with(variable); });
    EXPECT_EQ(found, expected) << "given \"" << given << "\"";
  }
}

TEST_F(OwnedBrowserRuntimeLaunchTest, PathThatIsNoUTF8CannotBeEncoded) {
  auto artifacts = artifactsUnder("/opt/ct");
  artifacts.node.executableURL = "/opt/ct/\xff/node";
  const Launch launch = prepared(artifacts);
  const auto overrides = launch.configurationOverrides(
      {(launch.rootURL() / "broker.sock").string(), "n", launch.generation().lowercaseText()});
  ASSERT_FALSE(overrides.has_value());
  EXPECT_EQ(overrides.error().code, "configurationEncodingFailed");
}

}  // namespace
}  // namespace wayfern
