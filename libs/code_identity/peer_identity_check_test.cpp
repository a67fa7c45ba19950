#include "libs/code_identity/peer_identity_check.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/crypto/sha256.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kIdentifier = "ai.corvane.talvo.test-peer";
constexpr std::string_view kLabel = "socket peer";

std::string peerProgram() { return foundation::testing::buildPath("CT_CODE_IDENTITY_SOCKET_PEER"); }

std::string digestOfFile(const std::string& path) {
  const foundation::UniqueDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return foundation::sha256HexOfOpenFile(file.get(), path).value();
}

// A listening socket in a temporary directory, and the real peer program connected to it.
class ConnectedPeer {
 public:
  explicit ConnectedPeer(const std::vector<std::string>& environment, const std::string& program = peerProgram()) {
    listener_ = foundation::UniqueDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const std::string path = (directory_.path() / "peer.socket").string();
    if (foundation::bindUnixSocket(listener_.get(), path) != 0 || ::listen(listener_.get(), 1) != 0) {
      throw std::runtime_error("cannot listen on " + path);
    }
    peer_.emplace(platform::ChildProcess::spawn(program, {path}, environment).value());
    connection_ = foundation::UniqueDescriptor(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  }
  ~ConnectedPeer() {
    connection_ = {};
    if (peer_) (void)peer_->waitForExit(foundation::testing::kWaitLimit);
  }

  int connection() const { return connection_.get(); }
  pid_t processID() const { return peer_->processID(); }
  // Ends the peer and reaps it, leaving its socket connected here.
  void end() {
    ::kill(peer_->processID(), SIGKILL);
    ASSERT_TRUE(peer_->waitForExit(foundation::testing::kWaitLimit).has_value());
  }

 private:
  foundation::testing::TemporaryDirectory directory_;
  foundation::UniqueDescriptor listener_;
  std::optional<platform::ChildProcess> peer_;
  foundation::UniqueDescriptor connection_;
};

// A manifest signed by a key made for the test, listing `entries`.
class SignedManifest {
 public:
  explicit SignedManifest(std::vector<VadedCodeSigningManifestEntry> entries)
      : keys_(generateCodeSigningKeyPair().value()) {
    const VadedCodeSigningManifest manifest{codeSigningTeamIdentifier(keys_.publicKey), std::move(entries)};
    if (!writeSignedVadedCodeSigningManifest(manifest, keys_.privateKey, path())) {
      throw std::runtime_error("cannot sign the test manifest");
    }
  }
  ExecutableIdentityCheck check() const { return {keys_.publicKey, path()}; }

 private:
  std::filesystem::path path() const { return directory_.path() / "code-signing.json"; }
  foundation::testing::TemporaryDirectory directory_;
  CodeSigningKeyPair keys_;
};

VadedCodeSigningManifestEntry entry(std::string identifier, std::string digest, bool hardened) {
  return {"bin/socket-peer", std::move(identifier), *VadedRuntimeDigest::make(std::move(digest)), hardened};
}

TEST(PeerIdentityCheckTest, APeerRunningAListedHardenedExecutableIsTheProcessAtTheOtherEnd) {
  const SignedManifest manifest({entry(std::string(kIdentifier), digestOfFile(peerProgram()), true)});
  ConnectedPeer peer({"LANG=C.UTF-8"});

  auto verified = verifySocketPeer(manifest.check(), peer.connection(), kLabel, kIdentifier);

  ASSERT_TRUE(verified.has_value()) << foundation::caseName(verified.error().problem);
  EXPECT_EQ(verified->processID, peer.processID());
  EXPECT_TRUE(verified->process.isOpen());
}

TEST(PeerIdentityCheckTest, APeerIsRefusedForWhatItRunsAndHowItStarted) {
  const std::string digest = digestOfFile(peerProgram());
  const std::string otherDigest = foundation::sha256Hex("another program");
  const auto invalid = [](std::string reason) {
    return ExecutableIdentityRefusal{ExecutableIdentityRefusal::Kind::invalid, std::string(kLabel), std::move(reason)};
  };
  struct Case {
    std::string name;
    std::vector<VadedCodeSigningManifestEntry> entries;
    std::vector<std::string> environment;
    PeerIdentityRefusal expected;
  };
  const std::vector<Case> cases = {
      {"identifier not listed", {entry("ai.corvane.talvo.other", digest, true)}, {},
       {PeerIdentityProblem::executableRefused, invalid("validation-status=-3006")}},
      {"another program's digest", {entry(std::string(kIdentifier), otherDigest, true)}, {},
       {PeerIdentityProblem::executableRefused, invalid("validation-status=-3008")}},
      {"not hardened", {entry(std::string(kIdentifier), digest, false)}, {},
       {PeerIdentityProblem::executableRefused,
        ExecutableIdentityRefusal{ExecutableIdentityRefusal::Kind::hardenedRuntimeMissing, std::string(kLabel), {}}}},
      {"preloaded library", {entry(std::string(kIdentifier), digest, true)}, {"LD_PRELOAD="},
       {PeerIdentityProblem::loaderInjection, std::nullopt}},
      {"library path", {entry(std::string(kIdentifier), digest, true)}, {"LANG=C", "LD_LIBRARY_PATH=/nonexistent"},
       {PeerIdentityProblem::loaderInjection, std::nullopt}},
  };
  for (const auto& [name, entries, environment, expected] : cases) {
    SCOPED_TRACE(name);
    const SignedManifest manifest(entries);
    ConnectedPeer peer(environment);

    auto verified = verifySocketPeer(manifest.check(), peer.connection(), kLabel, kIdentifier);

    ASSERT_FALSE(verified.has_value());
    EXPECT_EQ(verified.error(), expected);
  }
}

TEST(PeerIdentityCheckTest, ATracedPeerIsRefused) {
  const SignedManifest manifest({entry(std::string(kIdentifier), digestOfFile(peerProgram()), true)});
  ConnectedPeer peer({});
  // Seized, the peer runs on; this process is its tracer until it ends.
  ASSERT_EQ(::ptrace(PTRACE_SEIZE, peer.processID(), nullptr, nullptr), 0) << std::strerror(errno);

  auto verified = verifySocketPeer(manifest.check(), peer.connection(), kLabel, kIdentifier);

  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error().problem, PeerIdentityProblem::traced);
}

TEST(PeerIdentityCheckTest, APeerThatHasEndedIsNeverVerified) {
  const SignedManifest manifest({entry(std::string(kIdentifier), digestOfFile(peerProgram()), true)});
  ConnectedPeer peer({});
  peer.end();

  auto verified = verifySocketPeer(manifest.check(), peer.connection(), kLabel, kIdentifier);

  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error().problem, PeerIdentityProblem::processUnavailable);
}

TEST(PeerIdentityCheckTest, ADescriptorThatIsNoConnectedUnixSocketHasNoPeer) {
  const SignedManifest manifest({});
  std::array<int, 2> pipe{};
  ASSERT_EQ(::pipe2(pipe.data(), O_CLOEXEC), 0);
  const foundation::UniqueDescriptor reading(pipe[0]);
  const foundation::UniqueDescriptor writing(pipe[1]);

  auto verified = verifySocketPeer(manifest.check(), reading.get(), kLabel, kIdentifier);

  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error().problem, PeerIdentityProblem::credentialsUnavailable);
}

// The start time is read after the command name, which may itself hold blanks and parentheses.
TEST(PeerIdentityCheckTest, APeerWhoseNameHoldsParenthesesAndBlanksIsStillKnownByItsStartTime) {
  const SignedManifest manifest({entry(std::string(kIdentifier), digestOfFile(peerProgram()), true)});
  const foundation::testing::TemporaryDirectory names;
  const auto oddName = names.path() / "a) 1 2 (b";
  std::filesystem::create_symlink(peerProgram(), oddName);
  ConnectedPeer peer({"LANG=C.UTF-8"}, oddName.string());

  auto verified = verifySocketPeer(manifest.check(), peer.connection(), kLabel, kIdentifier);

  ASSERT_TRUE(verified.has_value()) << foundation::caseName(verified.error().problem);
  EXPECT_EQ(verified->processID, peer.processID());
}

}  // namespace
}  // namespace wayfern
