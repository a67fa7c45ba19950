#include "browser_provider/transport/host_link/authenticated_host_link.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "browser_provider/transport/host_link/testing/scripted_bridge_host.hpp"
#include "browser_provider/transport/host_link/testing/signed_host_manifest.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using foundation::testing::TemporaryDirectory;
using testing::programFailureOf;
using testing::ScriptedBridgeHost;
using testing::SignedHostManifest;
namespace fs = std::filesystem;

std::expected<CorvaneZurireviAuthenticatedHostLink, BrowserProgramFrameReadFailure> open(
    const CorvaneZurireviBrowserDiscoveryRecord& record, const SignedHostManifest& manifest) {
  return openAuthenticatedHostLink(record, manifest.check(), "6f1c1c52-4d0e-4a3b-9a57-3a1d2b8e8f00", "client-1",
                                   HostLinkClock::now() + std::chrono::seconds(30), nullptr);
}


TEST(AuthenticatedHostLinkOpening, OurSignedHostIsConnectedProvenAndGreeted) {
  TemporaryDirectory root;
  const SignedHostManifest manifest(root.path());
  ScriptedBridgeHost host(root.path(), {"publish", "accept", "ready", "wait-close"});
  const auto record = host.published();
  auto link = open(record, manifest);
  ASSERT_TRUE(link.has_value()) << programFailureOf(link.error()).code();
  EXPECT_TRUE(foundation::Uuid::parse(link->bridgeSessionID).has_value());
  EXPECT_EQ(link->peer.processID, host.processID());
  EXPECT_GE(link->channel->descriptor(), 0);
  EXPECT_TRUE(host.line().starts_with("hello "));
  link->channel.reset();
  EXPECT_EQ(host.line(), "closed");
}

TEST(AuthenticatedHostLinkOpening, HostsThatAreNotWhoTheRecordSaysHearNothingAndAreClosed) {
  const struct {
    std::string name;
    std::string changes;
    bool signedHost;
    BrowserProgramFailure failure;
  } cases[] = {
      {"another process than the record's", R"({"hostPid":)" + std::to_string(::getpid()) + "}", true,
       BrowserProgramFailure::peerIdentityMismatch("record-host-pid")},
      {"a program the manifest does not list", "", false, BrowserProgramFailure::peerSignatureInvalid(-3008)},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    TemporaryDirectory root;
    const SignedHostManifest manifest =
        refusal.signedHost ? SignedHostManifest(root.path())
                           : SignedHostManifest(root.path(), std::string(native_host_discovery::kNativeHostSigningIdentifier),
                                                foundation::sha256Hex("another program"), true);
    ScriptedBridgeHost host(root.path(), {"publish " + refusal.changes, "accept", "wait-close"});
    auto link = open(host.published(), manifest);
    ASSERT_FALSE(link.has_value());
    EXPECT_EQ(programFailureOf(link.error()), refusal.failure);
    EXPECT_EQ(host.line(), "closed") << "no hello reaches a host that was not proven";
  }
}

TEST(AuthenticatedHostLinkOpening, AHostOfTheOlderBridgeIsGreetedThenRefusedForRetirement) {
  TemporaryDirectory root;
  const SignedHostManifest manifest(root.path());
  ScriptedBridgeHost host(root.path(), {R"(publish {"bridgeProtocolVersion":"1.0.0"})", "accept", "ready", "wait-close"});
  auto link = open(host.published(), manifest);
  ASSERT_FALSE(link.has_value());
  EXPECT_EQ(programFailureOf(link.error()),
            BrowserProgramFailure::bridgeHandshakeInvalid("authenticated-helper-protocol-upgrade-required"));
  EXPECT_TRUE(host.line().starts_with("hello "));
  EXPECT_EQ(host.line(), "closed");
}

TEST(AuthenticatedHostLinkOpening, TheLinkGoesToThePathDiscoveryCheckedNotWhereALinkInTheRecordsPathLeads) {
  TemporaryDirectory root;
  const SignedHostManifest manifest(root.path());
  ScriptedBridgeHost host(root.path(), {"publish", "accept", "ready", "wait-close"});
  auto record = host.published();
  const auto name = fs::path(record.socketPath).filename();
  // "sockets/sub/../<name>" reaches "elsewhere/<name>" through the kernel, where a decoy listens.
  fs::create_directories(root.path() / "elsewhere" / "inner");
  fs::create_directory_symlink(root.path() / "elsewhere" / "inner", root.path() / "sockets" / "sub");
  const int decoy = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const std::string decoyPath = (root.path() / "elsewhere" / name).string();
  ASSERT_EQ(foundation::bindUnixSocket(decoy, decoyPath), 0);
  ASSERT_EQ(::listen(decoy, 4), 0);
  record.socketPath = (root.path() / "sockets" / "sub" / ".." / name).string();
  auto link = open(record, manifest);
  ::close(decoy);
  ASSERT_TRUE(link.has_value()) << programFailureOf(link.error()).code();
  EXPECT_EQ(link->peer.processID, host.processID());
}

}  // namespace
}  // namespace browser_provider
