#include "browser_provider/transport/host_link/browser_discovery_store.hpp"
#include "browser_provider/transport/host_link/browser_instance.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser_provider/transport/host_link/testing/scripted_bridge_host.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {
namespace {

using foundation::testing::TemporaryDirectory;
using testing::ScriptedBridgeHost;
namespace fs = std::filesystem;

constexpr std::string_view kTeam = "0A1B2C3D4E";

const CorvaneZurireviBrowserHostProcessLivenessReader kLiveness;

CorvaneZurireviBrowserDiscoveryStore storeAt(const CorvaneZurireviBrowserDiscoveryLocation& location) {
  return CorvaneZurireviBrowserDiscoveryStore(location, std::string(kTeam), kLiveness);
}

BrowserProgramFailure recordInvalid(const fs::path& path, std::string reason) {
  return BrowserProgramFailure::discoveryRecordInvalid(path.string(), std::move(reason));
}

bool runningAsRoot() { return ::geteuid() == 0; }

TEST(BrowserDiscoveryStoreScan, MissingRecordDirectoryIsAnEmptyScanEvenWithoutTheSocketDirectory) {
  TemporaryDirectory root;
  auto scan = storeAt({root.path() / "no-sockets", root.path() / "no-records"}).loadRecords();
  ASSERT_TRUE(scan.has_value());
  EXPECT_TRUE(scan->records.empty());
  EXPECT_TRUE(scan->issues.empty());
}

TEST(BrowserDiscoveryStoreScan, FindsAPublishedHostWithItsOwnProcessID) {
  TemporaryDirectory root;
  ScriptedBridgeHost host(root.path(), {R"(publish {"localTransportVersion":"transport-3","zurireviAPIProtocolVersion":"api-7"})", "hold"});
  const auto published = host.published();
  auto scan = storeAt(host.location()).loadRecords();
  ASSERT_TRUE(scan.has_value());
  ASSERT_EQ(scan->records.size(), 1u);
  EXPECT_EQ(scan->records[0], published);
  EXPECT_EQ(scan->records[0].hostProcessIdentifier, host.processID());
  EXPECT_TRUE(scan->issues.empty());
  EXPECT_EQ(browserInstanceOf(scan->records[0]),
            (CorvaneZurireviBrowserInstance{"browser-instance-1", "connection-1", "1.4.0", "transport-3", "api-7"}));
}

TEST(BrowserDiscoveryStoreScan, RecordsComeInTheOrderOfTheirFileNames) {
  TemporaryDirectory root;
  std::vector<std::unique_ptr<ScriptedBridgeHost>> hosts;
  std::vector<std::string> discoveryIDs;
  for (int index = 0; index < 3; ++index) {
    hosts.push_back(std::make_unique<ScriptedBridgeHost>(root.path(), std::vector<std::string>{"publish", "hold"}));
    discoveryIDs.push_back(hosts.back()->published().discoveryID);
  }
  std::ranges::sort(discoveryIDs);
  auto scan = storeAt(hosts[0]->location()).loadRecords();
  ASSERT_TRUE(scan.has_value());
  std::vector<std::string> found;
  for (const auto& record : scan->records) found.push_back(record.discoveryID);
  EXPECT_EQ(found, discoveryIDs);
}

TEST(BrowserDiscoveryStoreScan, ARecordOfExactly64KiBIsReadWhole) {
  TemporaryDirectory root;
  ScriptedBridgeHost host(root.path(), {"publish", "hold"});
  const auto published = host.published();
  std::string bytes = foundation::testing::readTestFile(host.recordPath());
  bytes.resize(65'536, ' ');
  foundation::testing::writeTestFile(host.recordPath(), bytes);
  auto scan = storeAt(host.location()).loadRecords();
  ASSERT_TRUE(scan.has_value());
  ASSERT_EQ(scan->records.size(), 1u);
  EXPECT_EQ(scan->records[0], published);
}

TEST(BrowserDiscoveryStoreScan, TheOlderBridgeProtocolAndLongTextsOfFewCharactersPass) {
  TemporaryDirectory root;
  // 1,024 user-perceived characters of three bytes each: bounded by characters, not bytes.
  std::string instance;
  for (int index = 0; index < 1024; ++index) instance += "e\xCC\x81";
  ScriptedBridgeHost host(root.path(),
                          {R"(publish {"bridgeProtocolVersion":"1.0.0","browserInstanceId":")" + instance + R"("})", "hold"});
  host.published();
  auto scan = storeAt(host.location()).loadRecords();
  ASSERT_TRUE(scan.has_value());
  ASSERT_EQ(scan->records.size(), 1u);
  EXPECT_EQ(scan->records[0].bridgeProtocolVersion, "1.0.0");
}

TEST(BrowserDiscoveryStoreScan, ARecordOfAnEndedHostIsSkippedWithoutAnIssue) {
  TemporaryDirectory root;
  ScriptedBridgeHost host(root.path(), {"publish", "hold"});
  host.published();
  host.stop();
  ASSERT_TRUE(fs::exists(host.recordPath()));
  auto scan = storeAt(host.location()).loadRecords();
  ASSERT_TRUE(scan.has_value());
  EXPECT_TRUE(scan->records.empty());
  EXPECT_TRUE(scan->issues.empty());
  EXPECT_TRUE(fs::exists(host.recordPath())) << "the scan never removes a record";
}

struct DirectoryRefusal {
  std::string name;
  std::function<void(const CorvaneZurireviBrowserDiscoveryLocation&)> change;
  bool socketDirectory;
  std::string reason;
};

TEST(BrowserDiscoveryStoreScan, DirectoriesThatAreNotTheUsersOwnPrivateOnesFailTheScan) {
  const std::vector<DirectoryRefusal> cases = {
      {"record directory open to the group", [](const auto& at) { ::chmod(at.recordDirectory.c_str(), 0750); }, false,
       "owner-type-or-mode-mismatch"},
      {"record directory a link to a private one",
       [](const auto& at) {
         fs::rename(at.recordDirectory, at.recordDirectory.string() + "-real");
         fs::create_directory_symlink(at.recordDirectory.string() + "-real", at.recordDirectory);
       },
       false, "owner-type-or-mode-mismatch"},
      {"socket directory open to all", [](const auto& at) { ::chmod(at.socketDirectory.c_str(), 0777); }, true,
       "owner-type-or-mode-mismatch"},
      {"socket directory missing", [](const auto& at) { fs::rename(at.socketDirectory, at.socketDirectory.string() + "-gone"); },
       true, "missing-or-unreadable"},
      {"socket directory a file",
       [](const auto& at) {
         fs::rename(at.socketDirectory, at.socketDirectory.string() + "-gone");
         foundation::testing::writeTestFile(at.socketDirectory, "x");
       },
       true, "owner-type-or-mode-mismatch"},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    TemporaryDirectory root;
    ScriptedBridgeHost host(root.path(), {"publish", "hold"});
    host.published();
    refusal.change(host.location());
    auto scan = storeAt(host.location()).loadRecords();
    ASSERT_FALSE(scan.has_value());
    const auto& directory = refusal.socketDirectory ? host.location().socketDirectory : host.location().recordDirectory;
    EXPECT_EQ(scan.error(), BrowserProgramFailure::discoveryDirectoryInvalid(directory.string(), refusal.reason));
  }
}

TEST(BrowserDiscoveryStoreScan, MoreThanThirtyTwoRecordFilesFailBeforeAnyIsOpened) {
  TemporaryDirectory root;
  ScriptedBridgeHost host(root.path(), {"publish", "hold"});
  host.published();
  // Unreadable junk: a file opened would be an issue, not this failure.
  for (int index = 0; index < 32; ++index) {
    foundation::testing::writeTestFile(host.location().recordDirectory / (std::to_string(index) + ".json"), "");
  }
  foundation::testing::writeTestFile(host.location().recordDirectory / "not-a-record.tmp", "");
  auto scan = storeAt(host.location()).loadRecords();
  ASSERT_FALSE(scan.has_value());
  EXPECT_EQ(scan.error(), BrowserProgramFailure::instanceInventoryLimitExceeded(32));
}

struct RecordRefusal {
  std::string name;
  // Changes the live host's record file; returns false when this machine cannot make the change.
  std::function<bool(const fs::path& record)> change;
  std::string reason;
};

TEST(BrowserDiscoveryStoreScan, EachUnusableRecordFileIsAnIssueAndTheScanGoesOn) {
  const std::vector<RecordRefusal> cases = {
      {"readable by the group", [](const fs::path& file) { return ::chmod(file.c_str(), 0640) == 0; },
       "owner-type-or-mode-mismatch"},
      {"a link to a private file",
       [](const fs::path& file) {
         fs::rename(file, file.string() + ".target");
         fs::create_symlink(file.string() + ".target", file);
         return true;
       },
       "owner-type-or-mode-mismatch"},
      {"owned by another user", [](const fs::path& file) { return runningAsRoot() && ::chown(file.c_str(), 65534, 65534) == 0; },
       "owner-type-or-mode-mismatch"},
      {"empty", [](const fs::path& file) { return ::truncate(file.c_str(), 0) == 0; }, "record-size-invalid"},
      {"above 64 KiB", [](const fs::path& file) { return ::truncate(file.c_str(), 65'537) == 0; }, "record-size-invalid"},
      {"not JSON",
       [](const fs::path& file) {
         foundation::testing::writeTestFile(file, "{not json");
         return true;
       },
       "json-invalid"},
      {"JSON followed by zero bytes up to 64 KiB", [](const fs::path& file) { return ::truncate(file.c_str(), 65'536) == 0; },
       "json-invalid"},
      {"named after another discovery id",
       [](const fs::path& file) {
         fs::rename(file, file.parent_path() / "00000000-0000-4000-8000-000000000000.json");
         return true;
       },
       "publication-identity-invalid"},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    TemporaryDirectory root;
    // A second host in the same directories, whose record stays good.
    ScriptedBridgeHost other(root.path(), {"publish", "hold"});
    const auto good = other.published();
    ScriptedBridgeHost host(root.path(), {"publish", "hold"});
    const auto live = host.published();
    if (!refusal.change(host.recordPath())) {
      std::printf("skipped: this machine cannot make the change (%s)\n", refusal.name.c_str());
      continue;
    }
    auto scan = storeAt(host.location()).loadRecords();
    ASSERT_TRUE(scan.has_value());
    ASSERT_EQ(scan->issues.size(), 1u);
    const auto& failure = scan->issues[0].failure;
    ASSERT_EQ(failure.kind(), BrowserProgramFailure::Case::discoveryRecordInvalid);
    EXPECT_EQ(failure.payloadAs<DiscoveryFailurePayload>().reason, refusal.reason);
    EXPECT_FALSE(scan->issues[0].record.has_value()) << "a record that was never read names no connection";
    ASSERT_EQ(scan->records.size(), 1u);
    EXPECT_EQ(scan->records[0], good);
    (void)live;
  }
}

struct ValidationRefusal {
  std::string name;
  std::string changes;
  std::string reason;
  bool atSocket = false;
};

TEST(BrowserDiscoveryStoreScan, RecordsFailingValidationAreIssuesThatNameTheirConnection) {
  const std::string longText(1025, 'a');
  const std::vector<ValidationRefusal> cases = {
      {"schema 2", R"({"schemaVersion":2})", "identity-or-version-invalid"},
      {"bridge protocol 3.0.0", R"({"bridgeProtocolVersion":"3.0.0"})", "identity-or-version-invalid"},
      {"another host identifier", R"({"hostSigningIdentifier":"ai.corvane.talvo.other"})", "identity-or-version-invalid"},
      {"another team", R"({"hostSigningTeamIdentifier":"ZZZZZZZZZZ"})", "identity-or-version-invalid"},
      {"host nonce not a UUID", R"({"hostNonce":"nonce"})", "identity-or-version-invalid"},
      {"empty connection id", R"({"connectionId":""})", "identity-or-version-invalid"},
      {"1,025-character extension version", R"({"extensionVersion":")" + longText + R"("})", "identity-or-version-invalid"},
      {"socket in another directory", R"({"socketPath":"/tmp/nh.sock"})", "socket-outside-owned-directory"},
      {"socket path climbing out", R"({"socketPath":"@SOCKETS@/../nh.sock"})", "socket-outside-owned-directory"},
      {"socket not there", R"({"socketPath":"@SOCKETS@/missing.sock"})", "owner-type-or-mode-mismatch", true},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    TemporaryDirectory root;
    std::string changes = refusal.changes;
    if (const auto at = changes.find("@SOCKETS@"); at != std::string::npos) {
      changes.replace(at, 9, (root.path() / "sockets").string());
    }
    ScriptedBridgeHost host(root.path(), {"publish " + changes, "hold"});
    const auto published = host.published();
    auto scan = storeAt(host.location()).loadRecords();
    ASSERT_TRUE(scan.has_value());
    ASSERT_EQ(scan->issues.size(), 1u);
    const auto path = refusal.atSocket ? standardizedSocketPath(published) : host.recordPath();
    EXPECT_EQ(scan->issues[0].failure, recordInvalid(path, refusal.reason));
    EXPECT_EQ(scan->issues[0].record, published);
    EXPECT_TRUE(scan->records.empty());
  }
}

TEST(BrowserDiscoveryStoreScan, ASocketOpenToOthersIsRefusedAtItsOwnPath) {
  TemporaryDirectory root;
  ScriptedBridgeHost host(root.path(), {"publish", "hold"});
  const auto published = host.published();
  ASSERT_EQ(::chmod(published.socketPath.c_str(), 0660), 0);
  auto scan = storeAt(host.location()).loadRecords();
  ASSERT_TRUE(scan.has_value());
  ASSERT_EQ(scan->issues.size(), 1u);
  EXPECT_EQ(scan->issues[0].failure, recordInvalid(published.socketPath, "owner-type-or-mode-mismatch"));
}

TEST(BrowserDiscoveryStoreScan, TheSocketCheckedIsTheStandardizedPathNotWhereALinkOnTheWayLeads) {
  TemporaryDirectory root;
  // "sub" leads elsewhere: the kernel would resolve "sockets/sub/../<name>" to "elsewhere/<name>".
  fs::create_directories(root.path() / "elsewhere" / "inner");
  ScriptedBridgeHost host(root.path(), {"publish", "hold"});
  const auto published = host.published();
  fs::create_directory_symlink(root.path() / "elsewhere" / "inner", root.path() / "sockets" / "sub");
  const auto raw = (root.path() / "sockets" / "sub" / ".." / fs::path(published.socketPath).filename()).string();
  auto record = published;
  record.socketPath = raw;
  EXPECT_EQ(standardizedSocketPath(record), fs::path(published.socketPath));
  EXPECT_TRUE(storeAt(host.location()).validateRecord(record, host.recordPath()).has_value());
}

TEST(BrowserHostProcessLiveness, OnlyANullSignalAnsweringNoSuchProcessMeansEnded) {
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  const struct {
    pid_t processID;
    bool alive;
  } cases[] = {{0, false}, {-1, false}, {::getpid(), true}, {1, true}, {ended, false}};
  for (const auto& liveness : cases) {
    EXPECT_EQ(kLiveness.isProcessAlive(liveness.processID), liveness.alive) << liveness.processID;
  }
}

}  // namespace
}  // namespace browser_provider
