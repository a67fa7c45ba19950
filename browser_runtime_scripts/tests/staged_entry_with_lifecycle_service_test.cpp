// The staged entry on the staged Node, as the agent runtime starts it, against the application's real
// process-lifecycle service (this test program, listed as the application, serves guard.sock) and the
// staged provider: the registration names the helper and its Node parent, and the service's end of the
// generation (seal, then the wait for every registered exit) ends the provider, the helper and Node.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/browser_integration/owned_runtime/lifecycle/process_lifecycle_test_fixture.hpp"
#include "app/browser_integration/owned_runtime/shut_down/owned_browser_process_closure.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "libs/code_identity/packaged_manifest_location.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using foundation::Json;
using foundation::JsonObject;
using foundation::testing::buildPath;
using foundation::testing::readTestFile;
namespace fs = std::filesystem;

fs::path stagedPackage() { return buildPath("CT_STAGED_APPLICATION_PACKAGE"); }
fs::path stagedProvider() { return stagedPackage() / "Contents/Helpers/corvane-talvo-browser-program-provider"; }
fs::path stagedNode() { return fs::canonical(buildPath("CT_STAGED_NODE")); }

// The staged helper copied into a package whose manifest, signed with the build's key, lists it, the
// staged Node as "node" and this program as the application.
class ServicePackage {
 public:
  ServicePackage() {
    fs::create_directories(helperPath().parent_path());
    fs::copy_file(buildPath("CT_STAGED_BROWSER_LIFECYCLE"), helperPath());
    const std::string key = readTestFile(buildPath("CT_RUNTIME_SIGNING_KEY"));
    const std::vector<std::uint8_t> privateKey(key.begin(), key.begin() + 32);
    publicKey_.assign(key.begin() + 32, key.end());
    VadedCodeSigningManifest manifest{codeSigningTeamIdentifier(publicKey_), {}};
    const auto list = [&](const fs::path& program, const std::string& path, std::string_view identifier) {
      manifest.entries.push_back({path, std::string(identifier),
                                  *VadedRuntimeDigest::make(foundation::sha256Hex(readTestFile(program))), true});
    };
    list(helperPath(), "Contents/Helpers/corvane-talvo-browser-lifecycle", testing::kLifecycleHelperIdentifier);
    list(stagedNode(), "Contents/Resources/BrowserRuntime/Node/node", "node");
    list("/proc/self/exe", "Contents/MacOS/corvane-talvo", "ai.corvane.talvo");
    const fs::path manifestPath = packagedManifestOfHelper(helperPath()).value();
    fs::create_directories(manifestPath.parent_path());
    if (!writeSignedVadedCodeSigningManifest(manifest, privateKey, manifestPath)) {
      throw std::runtime_error("cannot sign the test package's manifest");
    }
    identityCheck_ = std::make_shared<const ExecutableIdentityCheck>(publicKey_, manifestPath);
  }

  fs::path directory() const { return directory_.path(); }
  fs::path helperPath() const { return directory_.path() / "p/Contents/Helpers/corvane-talvo-browser-lifecycle"; }
  std::shared_ptr<const ExecutableIdentityCheck> identityCheck() const { return identityCheck_; }

 private:
  foundation::testing::TemporaryDirectory directory_;
  std::vector<std::uint8_t> publicKey_;
  std::shared_ptr<const ExecutableIdentityCheck> identityCheck_;
};

std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(parent) + "/task", error)) {
    std::ifstream file(task.path() / "children");
    for (pid_t child = 0; file >> child;) children.push_back(child);
  }
  return children;
}

bool runs(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto end = text.rfind(") ");
  return end != std::string::npos && text[end + 2] != 'Z' && text[end + 2] != 'X';
}

TEST(StagedEntryWithLifecycleService, RegistersRelaysAndEndsWithTheGeneration) {
  const ServicePackage package;
  const auto generation = foundation::Uuid::random();
  const fs::path root = package.directory() / "lc.S3rv1ce0";
  fs::create_directories(root / "sessions");
  ::chmod(root.c_str(), 0700);
  ::chmod((root / "sessions").c_str(), 0700);
  const fs::path serviceParent = package.directory() / "service";
  fs::create_directory(serviceParent);
  ::chmod(serviceParent.c_str(), 0700);
  foundation::SystemClock clock;
  MacOSOwnedBrowserProcessLifecycleService service(generation, stagedNode(), package.identityCheck(), clock,
                                                   testing::LifecycleServiceFixture::fastOptions());
  const auto endpoint = service.start(serviceParent).value();

  const fs::path owned = stagedPackage() / "Contents/Resources/BrowserRuntime/Owned";
  const std::string helperDigest = foundation::sha256Hex(readTestFile(package.helperPath()));
  const std::vector<std::string> environment = {
      "HOME=" + package.directory().string(),
      "CORVANE_TALVO_BROWSER_API_KIND=owned",
      "CORVANE_TALVO_BROWSER_BACKEND_KIND=corvane-operator",
      "CORVANE_TALVO_BROWSER_BACKEND_MODULE=" + (owned / "Backend/corvane-operator-backend.mjs").string(),
      "CORVANE_TALVO_BROWSER_LIFECYCLE_DELIVERY=command-hook",
      "CORVANE_TALVO_LIFECYCLE_REGISTRY_ROOT=" + root.string(),
      "CORVANE_TALVO_LIFECYCLE_GENERATION=" + generation.lowercaseText(),
      "CORVANE_TALVO_LIFECYCLE_HELPER_PATH=" + package.helperPath().string(),
      "CORVANE_TALVO_LIFECYCLE_HELPER_SHA256=" + helperDigest,
      "CORVANE_TALVO_LIFECYCLE_TRUST=signed",
      "CORVANE_TALVO_LIFECYCLE_NONCE=" + std::string(64, 'a'),
      "CORVANE_TALVO_BROWSER_PROVIDER_PATH=" + stagedProvider().string(),
      "CORVANE_TALVO_BROWSER_PROVIDER_SHA256=" + foundation::sha256Hex(readTestFile(stagedProvider())),
      "CORVANE_TALVO_PROCESS_LIFECYCLE_SOCKET=" + endpoint.socketPath,
      "CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE=" + endpoint.nonce,
  };
  auto node = platform::ChildProcess::spawn(platform::ExecutableFile(stagedNode()),
                                            {(owned / "Execution/owned-mcp-main.mjs").string()}, environment)
                  .value();
  foundation::testing::PipeReader output(node.standardOutput());
  const auto send = [&](const Json& message) {
    const std::string line = foundation::writeJson(message).value() + "\n";
    ASSERT_EQ(::write(node.standardInput(), line.data(), line.size()), static_cast<ssize_t>(line.size()));
  };
  send(JsonObject{{"id", 1},
                  {"jsonrpc", "2.0"},
                  {"method", "initialize"},
                  {"params", JsonObject{{"capabilities", JsonObject{}}, {"protocolVersion", "2025-06-18"}}}});
  const auto initialized = output.readLine(20s);
  ASSERT_TRUE(initialized) << foundation::testing::PipeReader(node.standardError()).readToEnd(2s).value_or("");
  EXPECT_NE(initialized->find("\"corvane_talvo_browser\""), std::string::npos) << *initialized;

  const auto registrations = service.registrations();
  ASSERT_EQ(registrations.size(), 1u);
  ASSERT_EQ(registrations[0].processes.size(), 2u);
  EXPECT_EQ(registrations[0].processes[1], node.processID());
  const std::vector<pid_t> children = childrenOf(node.processID());
  EXPECT_EQ(children.size(), 2u);  // the guard and the provider
  EXPECT_NE(std::ranges::find(children, registrations[0].processes[0]), children.end());

  const auto closure = testing::runToEnd(closeOwnedBrowserProcesses(service, 10'000, 3'000));
  EXPECT_EQ(closure, (OwnedBrowserProcessClosure{true, false, std::nullopt}));
  const auto ended = node.waitForExit(kWaitLimit).value();
  ASSERT_TRUE(ended);
  EXPECT_EQ(*ended, (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));
  EXPECT_EQ(foundation::testing::PipeReader(node.standardError()).readToEnd(2s).value_or("<open>"), "");
  for (const pid_t child : children) EXPECT_FALSE(runs(child)) << child;
  service.stop();
}

}  // namespace
}  // namespace wayfern
