// The service against the real lifecycle helper in process-guard mode: the staged helper copied into a
// package signed with the build's key, started by the stand-in runtime process placed as the pinned Node,
// while this test program, listed as the application, serves guard.sock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/browser_integration/owned_runtime/lifecycle/process_lifecycle_test_fixture.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "libs/code_identity/packaged_manifest_location.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "libs/code_identity/vaded_runtime_digest.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using foundation::Json;
using foundation::testing::buildPath;
using foundation::testing::readTestFile;
namespace fs = std::filesystem;

// What the signed manifest leaves out.
enum class Unlisted { nothing, helper, node };

// The staged helper, the stand-in parent as "node" and this program as the application, in a package
// whose manifest is signed with the key built into the helper.
class RealHelperPackage {
 public:
  explicit RealHelperPackage(Unlisted unlisted) {
    fs::create_directories(helperPath().parent_path());
    fs::create_directories(nodePath().parent_path());
    fs::copy_file(buildPath("CT_STAGED_BROWSER_LIFECYCLE"), helperPath());
    fs::copy_file(buildPath("CT_STAND_IN_LIFECYCLE_PARENT"), nodePath());
    const std::string key = readTestFile(buildPath("CT_RUNTIME_SIGNING_KEY"));
    const std::vector<std::uint8_t> privateKey(key.begin(), key.begin() + 32);
    publicKey_.assign(key.begin() + 32, key.end());
    VadedCodeSigningManifest manifest{codeSigningTeamIdentifier(publicKey_), {}};
    const auto list = [&](const fs::path& program, const std::string& path, std::string_view identifier) {
      const auto digest = VadedRuntimeDigest::make(foundation::sha256Hex(readTestFile(program)));
      manifest.entries.push_back({path, std::string(identifier), *digest, true});
    };
    if (unlisted != Unlisted::helper) {
      list(helperPath(), "Contents/Helpers/corvane-talvo-browser-lifecycle", testing::kLifecycleHelperIdentifier);
    }
    if (unlisted != Unlisted::node) list(nodePath(), "Contents/Resources/BrowserRuntime/Node/node", "node");
    list("/proc/self/exe", "Contents/MacOS/corvane-talvo", "ai.corvane.talvo");
    manifestPath_ = packagedManifestOfHelper(helperPath()).value();
    fs::create_directories(manifestPath_.parent_path());
    if (!writeSignedVadedCodeSigningManifest(manifest, privateKey, manifestPath_)) {
      throw std::runtime_error("cannot sign the test package's manifest");
    }
  }

  fs::path helperPath() const { return root() / "Contents/Helpers/corvane-talvo-browser-lifecycle"; }
  fs::path nodePath() const { return root() / "Contents/Resources/BrowserRuntime/Node/node"; }
  std::shared_ptr<const ExecutableIdentityCheck> identityCheck() const {
    return std::make_shared<const ExecutableIdentityCheck>(publicKey_, manifestPath_);
  }

 private:
  fs::path root() const { return directory_.path() / "p"; }

  foundation::testing::TemporaryDirectory directory_;
  std::vector<std::uint8_t> publicKey_;
  fs::path manifestPath_;
};

// The service of one generation over the package, and the stand-in runtime process guarded by the helper.
class RealHelperFixture {
 public:
  explicit RealHelperFixture(Unlisted unlisted = Unlisted::nothing,
                             ProcessLifecycleServiceOptions options = testing::LifecycleServiceFixture::fastOptions())
      : package_(unlisted), generation_(foundation::Uuid::random()) {
    service_ = std::make_unique<MacOSOwnedBrowserProcessLifecycleService>(
        generation_, package_.nodePath(), package_.identityCheck(), clock_, std::move(options));
    ::chmod(root_.path().c_str(), 0700);
    endpoint_ = service_->start(root_.path()).value();
  }
  ~RealHelperFixture() {
    if (parent_) ::kill(parent_->processID(), SIGKILL);
  }

  MacOSOwnedBrowserProcessLifecycleService& service() { return *service_; }

  // Starts the parent, which starts the helper; the helper's process id.
  pid_t startParent() {
    parent_.emplace(platform::ChildProcess::spawn(
                        package_.nodePath(),
                        {"guard", "--helper", package_.helperPath().string(), "--socket", endpoint_.socketPath,
                         "--generation", generation_.lowercaseText(), "--trust", "signed", "--timeout-ms", "2000"},
                        {"CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE=" + endpoint_.nonce})
                        .value());
    reports_.emplace(parent_->standardOutput());
    const Json started = nextWith("helperPid");
    return started.find("helperPid") ? static_cast<pid_t>(*started.find("helperPid")->ifInteger()) : 0;
  }
  pid_t parentPid() const { return parent_->processID(); }
  void send(const std::string& command) {
    const std::string bytes = command + "\n";
    [[maybe_unused]] const ssize_t written = ::write(parent_->standardInput(), bytes.data(), bytes.size());
  }
  // The kind of the next frame the helper passed to the parent, or "end" when the helper ended first.
  std::string nextKind() {
    const Json report = next();
    if (const std::string* line = report.findString("helper")) {
      const auto frame = foundation::readJson(*line);
      return frame && frame->findString("kind") ? *frame->findString("kind") : "unreadable";
    }
    end_ = report;
    return "end";
  }
  // The helper's end as the parent reported it: {"exit" or "signal", "stderr"}.
  Json helperEnd() {
    while (end_.find("stderr") == nullptr) {
      end_ = nextWith("stderr");
      if (end_.ifObject()->empty()) break;
    }
    return end_;
  }
  bool parentExits() {
    const auto ended = parent_->waitForExit(kWaitLimit);
    return ended && *ended;
  }

 private:
  Json next() {
    const auto line = reports_->readLine(20s);
    return line ? foundation::readJson(*line).value_or(Json(foundation::JsonObject{})) : Json(foundation::JsonObject{});
  }
  Json nextWith(std::string_view member) {
    for (;;) {
      Json report = next();
      if (report.find(member) != nullptr || report.ifObject()->empty()) return report;
    }
  }

  RealHelperPackage package_;
  foundation::Uuid generation_;
  foundation::testing::TemporaryDirectory root_;
  foundation::SystemClock clock_;
  std::unique_ptr<MacOSOwnedBrowserProcessLifecycleService> service_;
  MacOSOwnedBrowserProcessLifecycleService::Endpoint endpoint_;
  std::optional<platform::ChildProcess> parent_;
  std::optional<foundation::testing::PipeReader> reports_;
  Json end_ = Json(foundation::JsonObject{});
};

TEST(RealLifecycleHelper, RegistersRelaysTheShutdownAndFinishesWithTheClosingHandshake) {
  RealHelperFixture fixture;
  const pid_t helper = fixture.startParent();
  ASSERT_GT(helper, 0);
  ASSERT_EQ(fixture.nextKind(), "registered");
  const auto registered = fixture.service().registrations();
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_TRUE(foundation::Uuid::isLowercaseText(registered[0].id)) << registered[0].id;
  EXPECT_EQ(registered[0].state, MacOSOwnedBrowserProcessLifecycleService::RegistrationState::pending);
  EXPECT_EQ(registered[0].processes, (std::vector<pid_t>{helper, fixture.parentPid()}));

  fixture.service().seal();
  ASSERT_EQ(fixture.nextKind(), "shutdown");
  fixture.send("closed");
  EXPECT_EQ(fixture.nextKind(), "ack");
  EXPECT_EQ(fixture.nextKind(), "end");
  const Json end = fixture.helperEnd();
  EXPECT_EQ(*end.find("exit"), Json(0));
  EXPECT_EQ(*end.findString("stderr"), "");
  ASSERT_TRUE(fixture.parentExits());

  EXPECT_TRUE(testing::runToEnd(fixture.service().awaitRegisteredExits(5000)).has_value());
  EXPECT_TRUE(fixture.service().registrations().empty());
  EXPECT_EQ(testing::runToEnd(fixture.service().shutdown(2000)), (ShutdownOutcome{true, true, false}));
  fixture.service().stop();
}

TEST(RealLifecycleHelper, AnExitWatchTheServiceCannotSetUpIsAnsweredWithARejectionTheParentReceives) {
  auto options = testing::LifecycleServiceFixture::fastOptions();
  options.makeExitQueue = [] {
    errno = EMFILE;
    return -1;
  };
  RealHelperFixture fixture(Unlisted::nothing, std::move(options));
  ASSERT_GT(fixture.startParent(), 0);
  EXPECT_EQ(fixture.nextKind(), "rejected");
  EXPECT_EQ(fixture.nextKind(), "end");
  const Json end = fixture.helperEnd();
  EXPECT_EQ(*end.find("exit"), Json(0));
  EXPECT_EQ(*end.findString("stderr"), "");
  EXPECT_TRUE(fixture.service().registrations().empty());
  fixture.service().stop();
}

// An unsigned helper refuses to run against the application at all; a parent that is not the pinned Node
// is refused by the service, which closes without a reply.
TEST(RealLifecycleHelper, APackageThatDoesNotListAProcessGetsNoRegistration) {
  const struct {
    std::string name;
    Unlisted unlisted;
    std::string failure;
  } cases[] = {{"the helper", Unlisted::helper, "peerReleaseIdentityMismatch"},
               {"the Node runtime", Unlisted::node, "disconnectedOutcomeUnknown"}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    RealHelperFixture fixture(testCase.unlisted);
    ASSERT_GT(fixture.startParent(), 0);
    EXPECT_EQ(fixture.nextKind(), "end");
    const Json end = fixture.helperEnd();
    EXPECT_EQ(*end.find("exit"), Json(74));
    EXPECT_EQ(*end.findString("stderr"), "corvane-talvo-lifecycle:" + testCase.failure + "\n");
    EXPECT_TRUE(fixture.service().registrations().empty());
    fixture.service().stop();
  }
}

}  // namespace
}  // namespace wayfern
