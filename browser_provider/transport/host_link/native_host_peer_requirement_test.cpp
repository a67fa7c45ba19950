#include "browser_provider/transport/host_link/native_host_peer_requirement.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browser_provider/transport/host_link/host_socket.hpp"
#include "browser_provider/transport/host_link/testing/scripted_bridge_host.hpp"
#include "browser_provider/transport/host_link/testing/signed_host_manifest.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {
namespace {

using foundation::testing::TemporaryDirectory;
using testing::ScriptedBridgeHost;
namespace fs = std::filesystem;

using testing::digestOfFile;
using testing::SignedHostManifest;
using testing::standInHostProgram;

// The broker's side of a connection to the stand-in host started from `executable`.
struct ConnectedHost {
  ConnectedHost(const fs::path& root, const fs::path& executable)
      : host(root, {"publish", "accept", "hold"}, executable), record(host.published()) {
    auto connected = connectHostSocket(record.socketPath, std::nullopt);
    if (!connected) throw std::runtime_error("cannot connect to the stand-in host");
    socket = *connected;
  }
  ~ConnectedHost() { ::close(socket); }
  ConnectedHost(const ConnectedHost&) = delete;
  ConnectedHost& operator=(const ConnectedHost&) = delete;

  ScriptedBridgeHost host;
  native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord record;
  int socket = -1;
};

const std::string kHostIdentifier(native_host_discovery::kNativeHostSigningIdentifier);

TEST(NativeHostPeerRequirement, TheSignedHostIsThePublishedProcessOfOurUser) {
  TemporaryDirectory root;
  const SignedHostManifest manifest(root.path());
  ConnectedHost connected(root.path(), standInHostProgram());
  auto peer = requireNativeHostPeer(manifest.check(), connected.socket);
  ASSERT_TRUE(peer.has_value()) << peer.error().code();
  EXPECT_EQ(peer->processID, connected.record.hostProcessIdentifier);
  EXPECT_EQ(peer->userID, ::geteuid());
}

TEST(NativeHostPeerRequirement, APeerIsRefusedForWhatItRunsAndWhetherItStillRuns) {
  const struct {
    std::string name;
    std::string identifier;
    bool listedDigest;
    bool hardened;
    bool endPeer;
    BrowserProgramFailure failure;
  } cases[] = {
      {"listed under another identifier", "ai.corvane.talvo.other", true, true, false,
       BrowserProgramFailure::peerSignatureInvalid(-3006)},
      {"another content than the entry, its file unchanged", kHostIdentifier, false, true, false,
       BrowserProgramFailure::peerSignatureInvalid(-3008)},
      {"an entry without the hardened flag", kHostIdentifier, true, false, false,
       BrowserProgramFailure::peerHardenedRuntimeMissing()},
      {"ended before the check", kHostIdentifier, true, true, true, BrowserProgramFailure::peerSignatureUnavailable(-4001)},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    TemporaryDirectory root;
    const SignedHostManifest manifest(root.path(), refusal.identifier,
                                refusal.listedDigest ? digestOfFile(standInHostProgram()) : foundation::sha256Hex("other"),
                                refusal.hardened);
    ConnectedHost connected(root.path(), standInHostProgram());
    if (refusal.endPeer) connected.host.stop();
    auto peer = requireNativeHostPeer(manifest.check(), connected.socket);
    ASSERT_FALSE(peer.has_value());
    EXPECT_EQ(peer.error(), refusal.failure) << peer.error().code();
  }
}

TEST(NativeHostPeerRequirement, AHostWhoseFileWasReplacedByAnUpdateReportsCodeOnDiskChanged) {
  TemporaryDirectory root;
  const fs::path installed = root.path() / "bin" / "native-host";
  fs::create_directories(installed.parent_path());
  fs::copy_file(standInHostProgram(), installed);
  ConnectedHost connected(root.path(), installed);
  // The update: a new file renamed over the one running, and the manifest listing the new one.
  const fs::path update = root.path() / "bin" / "native-host.new";
  foundation::testing::writeTestFile(update, foundation::testing::readTestFile(installed) + "update");
  fs::permissions(update, fs::perms::owner_all);
  fs::rename(update, installed);
  const SignedHostManifest manifest(root.path(), kHostIdentifier, digestOfFile(installed), true);
  auto peer = requireNativeHostPeer(manifest.check(), connected.socket);
  ASSERT_FALSE(peer.has_value());
  EXPECT_EQ(peer.error(), BrowserProgramFailure::peerSignatureInvalid(kCodeOnDiskChangedStatus));
}

TEST(NativeHostPeerRequirement, ASocketWithoutAPeerHasNoCredentials) {
  TemporaryDirectory root;
  const SignedHostManifest manifest(root.path());
  const int unconnected = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  auto peer = requireNativeHostPeer(manifest.check(), unconnected);
  ::close(unconnected);
  ASSERT_FALSE(peer.has_value());
  EXPECT_EQ(peer.error(), BrowserProgramFailure::peerCredentialUnavailable(100));
}

}  // namespace
}  // namespace browser_provider
