#include "app/browser_integration/host_discovery/macos_corvane_zurirevi_extension_host_discovery_status_provider.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/browser_integration/testing/bound_socket_file.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"
#include "libs/native_host_discovery/host_socket_name.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using ProbeFailure = CorvaneZurireviExtensionHostDiscoveryProbeFailure;
using Record = native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord;
using Connections = std::expected<ExtensionHostConnections, ProbeFailure>;

constexpr const char* kTeam = "0A1B2C3D4E";
constexpr const char* kFirstID = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kSecondID = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

struct DiscoveryFixture {
  foundation::testing::TemporaryDirectory directory;
  fs::path records = directory.path() / "records";
  fs::path sockets = directory.path() / "sockets";

  DiscoveryFixture() {
    fs::create_directory(records);
    fs::create_directory(sockets);
    fs::permissions(records, fs::perms(0700));
    fs::permissions(sockets, fs::perms(0700));
  }

  Record record(const std::string& discoveryID, pid_t pid = ::getpid()) const {
    return {1, "2.0.0", "browser-1", "connection-" + discoveryID.substr(0, 4), discoveryID,
            "5bd8a3d2-6a0d-4b7e-8d0c-1f2e3d4c5b6a",
            (sockets / native_host_discovery::hostSocketFileName(discoveryID)).string(), pid,
            "ai.corvane.talvo.corvane-operator-native-host", kTeam, "1.4.2", "1", "3"};
  }
  fs::path write(const std::string& name, std::string_view bytes, fs::perms mode = fs::perms(0600)) const {
    const auto path = records / name;
    foundation::testing::writeTestFile(path, bytes);
    fs::permissions(path, mode);
    return path;
  }
  // A record file under its own name, and the host's socket.
  void publish(const Record& value) const {
    write(native_host_discovery::discoveryRecordFileName(value.discoveryID),
          native_host_discovery::encodeDiscoveryRecord(value));
    testing::bindSocketFile(value.socketPath);
  }
  Connections probe(MacOSCorvaneZurireviExtensionHostDiscoveryStatusProvider::ProcessSignal signal = nullptr) const {
    return MacOSCorvaneZurireviExtensionHostDiscoveryStatusProvider(records, sockets, kTeam, signal).connections();
  }
};

CorvaneZurireviExtensionHostConnectionEvidence evidenceOf(const Record& record) {
  return {record.discoveryID, record.browserInstanceID, record.connectionID, record.hostProcessIdentifier,
          record.extensionVersion, record.localTransportVersion, record.zurireviAPIProtocolVersion};
}

// The record's JSON text with one member's text replaced (or the member removed, or one added).
std::string edited(const Record& record, const std::string& from, const std::string& to) {
  auto text = native_host_discovery::encodeDiscoveryRecord(record);
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("nothing to edit: " + from);
  return text.replace(at, from.size(), to);
}

TEST(ExtensionHostDiscovery, ReportsEveryLiveHostInTheOrderOfItsRecordName) {
  DiscoveryFixture fixture;
  const auto second = fixture.record(kSecondID);
  const auto first = fixture.record(kFirstID);
  fixture.publish(second);
  fixture.publish(first);
  fixture.write("notes.txt", "ignored");
  fixture.write(".0f8fad5b.tmp", "ignored");
  EXPECT_EQ(fixture.probe(), Connections(std::vector{evidenceOf(first), evidenceOf(second)}));
}

TEST(ExtensionHostDiscovery, HostsWithoutSocketOrProcessAreLeftOut) {
  struct Case {
    const char* name;
    std::function<void(DiscoveryFixture&)> arrange;
  };
  const std::vector<Case> cases = {
      {"no record directory", [](auto& f) { fs::remove_all(f.records); }},
      {"no socket directory",
       [](auto& f) {
         f.publish(f.record(kFirstID));
         fs::remove_all(f.sockets);
       }},
      {"no record files", [](auto&) {}},
      {"a record without its socket",
       [](auto& f) {
         f.publish(f.record(kFirstID));
         fs::remove(f.record(kFirstID).socketPath);
       }},
      {"a record whose host has ended",
       [](auto& f) {
         const pid_t child = ::fork();
         if (child == 0) ::_exit(0);
         ::waitpid(child, nullptr, 0);
         f.publish(f.record(kFirstID, child));
       }},
  };
  for (const auto& testCase : cases) {
    DiscoveryFixture fixture;
    testCase.arrange(fixture);
    EXPECT_EQ(fixture.probe(), Connections(std::nullopt)) << testCase.name;
  }
}

int refusedAsAnotherUsersProcess(pid_t, int) {
  errno = EPERM;
  return -1;
}

TEST(ExtensionHostDiscovery, AnotherUsersHostProcessCountsAsAlive) {
  DiscoveryFixture fixture;
  const auto record = fixture.record(kFirstID, 1);
  fixture.publish(record);
  EXPECT_EQ(fixture.probe(&refusedAsAnotherUsersProcess), Connections(std::vector{evidenceOf(record)}));
}

TEST(ExtensionHostDiscovery, FailsTheWholeProbeForAnythingNotProvablyTheHostsOwn) {
  struct Case {
    const char* name;
    std::function<void(DiscoveryFixture&)> arrange;
    ProbeFailure expected;
  };
  const auto valid = [](auto& f) { f.publish(f.record(kFirstID)); };
  // The valid record with one change, published with its socket, or only written.
  const auto publishedWith = [](auto change) {
    return [change](DiscoveryFixture& f) {
      auto record = f.record(kFirstID);
      change(record);
      f.publish(record);
    };
  };
  const auto writtenWith = [](auto change) {
    return [change](DiscoveryFixture& f) {
      auto record = f.record(kFirstID);
      change(record, f);
      f.write(native_host_discovery::discoveryRecordFileName(kFirstID), native_host_discovery::encodeDiscoveryRecord(record));
    };
  };
  const auto fileOf = [](const DiscoveryFixture& f) {
    return native_host_discovery::discoveryRecordFileName(f.record(kFirstID).discoveryID);
  };
  const std::vector<Case> cases = {
      {"record directory open to others", [](auto& f) { fs::permissions(f.records, fs::perms(0755)); },
       ProbeFailure::directorySecurityInvalid},
      {"record directory as a link",
       [](auto& f) {
         fs::rename(f.records, f.directory.path() / "real");
         fs::create_directory_symlink(f.directory.path() / "real", f.records);
       },
       ProbeFailure::directorySecurityInvalid},
      {"socket directory open to others",
       [&](auto& f) {
         valid(f);
         fs::permissions(f.sockets, fs::perms(0711));
       },
       ProbeFailure::directorySecurityInvalid},
      {"33 record files",
       [](auto& f) {
         for (int index = 0; index < 33; ++index) f.write(std::to_string(index) + ".json", "{}");
       },
       ProbeFailure::recordLimitExceeded},
      {"an extra key",
       [&](auto& f) { f.write(fileOf(f), edited(f.record(kFirstID), "{", R"({"extra":1,)")); },
       ProbeFailure::recordSchemaInvalid},
      {"no hostNonce",
       [&](auto& f) {
         f.write(fileOf(f), edited(f.record(kFirstID), R"("hostNonce":"5bd8a3d2-6a0d-4b7e-8d0c-1f2e3d4c5b6a",)", ""));
       },
       ProbeFailure::recordSchemaInvalid},
      {"hostPid as text", [&](auto& f) { f.write(fileOf(f), edited(f.record(kFirstID), "\"hostPid\":", "\"hostPid\":\"1\",\"x\":")); },
       ProbeFailure::recordSchemaInvalid},
      {"not JSON", [&](auto& f) { f.write(fileOf(f), "{not json"); }, ProbeFailure::recordJSONInvalid},
      {"an empty record", [&](auto& f) { f.write(fileOf(f), ""); }, ProbeFailure::recordSecurityInvalid},
      {"a record of 65,537 bytes", [&](auto& f) { f.write(fileOf(f), std::string(65'537, ' ')); },
       ProbeFailure::recordSecurityInvalid},
      {"a record readable by others",
       [&](auto& f) { f.write(fileOf(f), native_host_discovery::encodeDiscoveryRecord(f.record(kFirstID)), fs::perms(0644)); },
       ProbeFailure::recordSecurityInvalid},
      {"a FIFO under a record's name",
       [&](auto& f) { ASSERT_EQ(::mkfifo((f.records / fileOf(f)).c_str(), 0600), 0); },
       ProbeFailure::recordSecurityInvalid},
      {"a record as a link",
       [&](auto& f) {
         const auto real = f.write("real", native_host_discovery::encodeDiscoveryRecord(f.record(kFirstID)));
         fs::create_symlink(real, f.records / fileOf(f));
       },
       ProbeFailure::recordOpenFailed},
      {"an upper-case discovery id",
       [](auto& f) {
         auto record = f.record(kFirstID);
         record.discoveryID = "0F8FAD5B-D9CB-469F-A165-70867728950E";
         f.write(record.discoveryID + ".json", native_host_discovery::encodeDiscoveryRecord(record));
       },
       ProbeFailure::recordIdentityInvalid},
      {"a file name other than its discovery id",
       [](auto& f) { f.write(std::string(kSecondID) + ".json", native_host_discovery::encodeDiscoveryRecord(f.record(kFirstID))); },
       ProbeFailure::recordIdentityInvalid},
      {"another signing team",
       publishedWith([](Record& record) { record.hostSigningTeamIdentifier = "ZZZZZZZZZZ"; }),
       ProbeFailure::recordIdentityInvalid},
      {"a control character in a text",
       publishedWith([](Record& record) { record.extensionVersion = "1.0\x7f"; }),
       ProbeFailure::recordIdentityInvalid},
      {"a text of 1,025 characters",
       publishedWith([](Record& record) { record.connectionID = std::string(1'025, 'c'); }),
       ProbeFailure::recordIdentityInvalid},
      {"an unknown bridge protocol",
       publishedWith([](Record& record) { record.bridgeProtocolVersion = "3.0.0"; }),
       ProbeFailure::recordIdentityInvalid},
      {"a socket path in another directory",
       writtenWith([](Record& record, const DiscoveryFixture& f) {
         record.socketPath = (f.records / native_host_discovery::hostSocketFileName(kFirstID)).string();
       }),
       ProbeFailure::socketPathInvalid},
      {"a socket path that is not standardised",
       writtenWith([](Record& record, const DiscoveryFixture& f) {
         record.socketPath = (f.sockets / "." / native_host_discovery::hostSocketFileName(kFirstID)).string();
       }),
       ProbeFailure::socketPathInvalid},
      {"a socket others may connect to",
       [&](auto& f) {
         valid(f);
         ::chmod(f.record(kFirstID).socketPath.c_str(), 0666);
       },
       ProbeFailure::socketSecurityInvalid},
      {"a regular file in place of the socket",
       [](auto& f) {
         const auto record = f.record(kFirstID);
         f.write(native_host_discovery::discoveryRecordFileName(kFirstID), native_host_discovery::encodeDiscoveryRecord(record));
         foundation::testing::writeTestFile(record.socketPath, "");
         fs::permissions(record.socketPath, fs::perms(0600));
       },
       ProbeFailure::socketSecurityInvalid},
  };
  for (const auto& testCase : cases) {
    DiscoveryFixture fixture;
    testCase.arrange(fixture);
    EXPECT_EQ(fixture.probe(), Connections(std::unexpected(testCase.expected))) << testCase.name;
  }
}

TEST(ExtensionHostDiscovery, AcceptsTheOlderBridgeAndTextsAtTheirLimit) {
  DiscoveryFixture fixture;
  auto record = fixture.record(kFirstID);
  record.bridgeProtocolVersion = "1.0.0";
  record.connectionID = std::string(1'023, 'c') + "\xc3\xa9";  // 1,024 characters in 1,025 bytes
  fixture.publish(record);
  EXPECT_EQ(fixture.probe(), Connections(std::vector{evidenceOf(record)}));
}

TEST(ExtensionHostDiscovery, RelativeDirectoriesAreNoLocation) {
  EXPECT_EQ(MacOSCorvaneZurireviExtensionHostDiscoveryStatusProvider("records", "/sockets", kTeam).connections(),
            Connections(std::unexpected(ProbeFailure::invalidLocation)));
}

}  // namespace
}  // namespace wayfern
