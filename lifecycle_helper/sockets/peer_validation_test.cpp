#include "lifecycle_helper/sockets/peer_validation.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "platform/child_process.hpp"

namespace lifecycle_helper {
namespace {

using foundation::testing::kWaitLimit;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kHelper = "ai.corvane.talvo.browser-lifecycle";
constexpr std::string_view kApplication = "ai.corvane.talvo";

// Two builds of the probe: the built file, and a copy one byte longer (another digest, still runnable).
enum class Build { same, other };

struct Listing {
  Build build;
  std::string_view identifier;
  bool hardened = true;
};

enum class Signer { packageKey, otherKey };

struct Side {
  Build build;
  std::string_view expects;
  std::vector<std::string> environment = {};
};

struct Meeting {
  std::string name;
  std::string trust;
  std::vector<Listing> manifest;  // none: no manifest at all
  Signer signer;
  Side listener;
  Side connector;
  std::string listenerSees;
  std::string connectorSees;
};

class PeerValidationTest : public ::testing::Test {
 protected:
  PeerValidationTest() {
    const fs::path probe = foundation::testing::buildPath("CT_LIFECYCLE_SOCKET_PROBE");
    fs::create_directories(directory_.path() / "bin");
    fs::copy_file(probe, program(Build::same));
    fs::copy_file(probe, program(Build::other));
    std::ofstream(program(Build::other), std::ios::binary | std::ios::app).put('\0');
    for (const auto build : {Build::same, Build::other}) fs::permissions(program(build), fs::perms(0755));
  }

  fs::path program(Build build) const { return directory_.path() / "bin" / (build == Build::same ? "a" : "b"); }

  std::string digest(Build build) const {
    return foundation::sha256Hex(foundation::testing::readTestFile(program(build)));
  }

  // The manifest, signed with `signer`'s key; the probes always trust the package key.
  std::string writeManifest(const Meeting& meeting) const {
    if (meeting.manifest.empty()) return "-";
    wayfern::VadedCodeSigningManifest manifest{wayfern::codeSigningTeamIdentifier(packageKey_.publicKey), {}};
    for (const auto& listing : meeting.manifest) {
      manifest.entries.push_back({std::string(listing.build == Build::same ? "bin/a" : "bin/b"),
                                  std::string(listing.identifier),
                                  *wayfern::VadedRuntimeDigest::make(digest(listing.build)), listing.hardened});
    }
    const auto& key = meeting.signer == Signer::packageKey ? packageKey_ : otherKey_;
    const fs::path path = directory_.path() / "manifest.json";
    EXPECT_TRUE(wayfern::writeSignedVadedCodeSigningManifest(manifest, key.privateKey, path));
    return path.string();
  }

  platform::ChildProcess start(const Meeting& meeting, const Side& side, std::string_view role,
                               const std::string& manifest) const {
    auto child =
        platform::ChildProcess::spawn(program(side.build),
                                      {std::string(role), socket_.string(), meeting.trust, std::string(side.expects),
                                       foundation::lowercaseHex(packageKey_.publicKey), manifest},
                                      side.environment);
    EXPECT_TRUE(child) << meeting.name;
    return std::move(*child);
  }

  const fs::path& socket() const { return socket_; }
  const fs::path& directory() const { return directory_.path(); }

  // What each side printed about the other.
  std::pair<std::string, std::string> meet(const Meeting& meeting) {
    std::error_code ignored;
    fs::remove(socket_, ignored);
    const std::string manifest = writeManifest(meeting);
    auto listener = start(meeting, meeting.listener, "listen", manifest);
    foundation::testing::PipeReader listenerOutput(listener.standardOutput());
    EXPECT_EQ(listenerOutput.readLine(10s), "listening") << meeting.name;
    auto connector = start(meeting, meeting.connector, "connect", manifest);
    foundation::testing::PipeReader connectorOutput(connector.standardOutput());
    auto seen = std::make_pair(listenerOutput.readLine(10s).value_or("nothing"),
                               connectorOutput.readLine(10s).value_or("nothing"));
    for (auto* child : {&listener, &connector}) {
      const auto ended = child->waitForExit(kWaitLimit);
      EXPECT_TRUE(ended && *ended) << meeting.name;
    }
    return seen;
  }

 private:
  foundation::testing::TemporaryDirectory directory_;
  fs::path socket_ = directory_.path() / "s.sock";
  wayfern::CodeSigningKeyPair packageKey_ = wayfern::generateCodeSigningKeyPair().value();
  wayfern::CodeSigningKeyPair otherKey_ = wayfern::generateCodeSigningKeyPair().value();
};

TEST_F(PeerValidationTest, EachSideAdmitsOnlyThePeerItsTrustRuleAllows) {
  const std::vector<Listing> bothHelpers = {{Build::same, kHelper}};
  const std::vector<Meeting> meetings = {
      {"ad hoc: the very same build",
       "adhoc",
       {},
       Signer::packageKey,
       {Build::same, kHelper},
       {Build::same, kHelper},
       "admitted",
       "admitted"},
      {"ad hoc: two builds",
       "adhoc",
       {},
       Signer::packageKey,
       {Build::same, kHelper},
       {Build::other, kHelper},
       "refused:peerAdhocHashMismatch",
       "refused:peerAdhocHashMismatch"},
      {"ad hoc: a peer started with a loader variable",
       "adhoc",
       {},
       Signer::packageKey,
       {Build::same, kHelper},
       {Build::same, kHelper, {"LD_LIBRARY_PATH=/nonexistent"}},
       "refused:peerAdhocHashMismatch",
       "refused:peerAdhocHashMismatch"},
      {"ad hoc: a helper expecting the application",
       "adhoc",
       {},
       Signer::packageKey,
       {Build::same, kApplication},
       {Build::same, kHelper},
       "refused:peerIdentifierMismatch",
       "admitted"},
      {"ad hoc: a listed helper is no ad hoc build",
       "adhoc",
       bothHelpers,
       Signer::packageKey,
       {Build::same, kHelper},
       {Build::same, kHelper},
       "refused:peerAdhocHashMismatch",
       "refused:peerAdhocHashMismatch"},
      {"signed: both listed",
       "signed",
       bothHelpers,
       Signer::packageKey,
       {Build::same, kHelper},
       {Build::same, kHelper},
       "admitted",
       "admitted"},
      {"signed: an unlisted ad hoc peer with the right identifier",
       "signed",
       bothHelpers,
       Signer::packageKey,
       {Build::same, kHelper},
       {Build::other, kHelper},
       "refused:peerReleaseIdentityMismatch",
       "refused:peerReleaseIdentityMismatch"},
      {"signed: listed without the hardened flag",
       "signed",
       {{Build::same, kHelper, false}},
       Signer::packageKey,
       {Build::same, kHelper},
       {Build::same, kHelper},
       "refused:peerReleaseIdentityMismatch",
       "refused:peerReleaseIdentityMismatch"},
      {"signed: a manifest signed by another key",
       "signed",
       bothHelpers,
       Signer::otherKey,
       {Build::same, kHelper},
       {Build::same, kHelper},
       "refused:peerRequirementMismatch",
       "refused:peerRequirementMismatch"},
      // A process-guard helper meeting the application, and the application's build refusing to act as a helper.
      {"signed: a guard and the application",
       "signed",
       {{Build::same, kHelper}, {Build::other, kApplication}},
       Signer::packageKey,
       {Build::other, kHelper},
       {Build::same, kApplication},
       "refused:peerIdentifierMismatch",
       "admitted"},
  };
  for (const auto& meeting : meetings) {
    const auto [listenerSees, connectorSees] = meet(meeting);
    EXPECT_EQ(listenerSees, meeting.listenerSees) << meeting.name;
    EXPECT_EQ(connectorSees, meeting.connectorSees) << meeting.name;
  }
}

// A peer of another user is refused on its credentials, before its code is looked at. Only root can start
// one; the listener's directory and socket are opened to it once the listener has checked them.
TEST_F(PeerValidationTest, APeerOfAnotherUserIsRefusedOnItsCredentials) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a peer as another user";
  const Meeting meeting{"another user",         "adhoc", {}, Signer::packageKey, {Build::same, kHelper},
                        {Build::same, kHelper}, "",      ""};
  auto listener = start(meeting, meeting.listener, "listen", "-");
  foundation::testing::PipeReader output(listener.standardOutput());
  ASSERT_EQ(output.readLine(10s), "listening");
  fs::permissions(directory(), fs::perms(0711));
  fs::permissions(socket(), fs::perms(0666));
  auto stranger =
      platform::ChildProcess::spawn("/usr/bin/setpriv",
                                    {"--reuid=65534", "--regid=65534", "--clear-groups",
                                     foundation::testing::buildPath("CT_CODE_IDENTITY_SOCKET_PEER"), socket().string()},
                                    {});
  ASSERT_TRUE(stranger);
  EXPECT_EQ(output.readLine(10s), "refused:peerCredentialsInvalid");
  EXPECT_TRUE(listener.waitForExit(kWaitLimit).value_or(std::nullopt));
}

}  // namespace
}  // namespace lifecycle_helper
