#include "app/browser_integration/turn_source/turn_source_peer_verification.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "app/browser_integration/turn_source/testing/turn_source_client_run.hpp"
#include "foundation/files/unix_socket_address.hpp"

namespace wayfern {
namespace {

using testing::ClientListing;

// A socket in a directory anyone may enter, so that a client of another user reaches it too.
class OpenListener {
 public:
  OpenListener() {
    ::chmod(directory_.path().c_str(), 0777);
    listener_ = foundation::UniqueDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (foundation::bindUnixSocket(listener_.get(), path()) != 0 ||
        ::chmod(path().c_str(), 0777) != 0 || ::listen(listener_.get(), 1) != 0) {
      throw std::runtime_error("cannot listen on " + path());
    }
  }
  std::string path() const { return (directory_.path() / "peer.sock").string(); }
  foundation::UniqueDescriptor accept() const {
    return foundation::UniqueDescriptor(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  }

 private:
  foundation::testing::TemporaryDirectory directory_;
  foundation::UniqueDescriptor listener_;
};

// The check's verdict on the stand-in client connected as `prefix` starts it, with `environment`.
std::expected<void, BrowserTurnSourceFailure> verdictOn(const ExecutableIdentityCheck& check,
                                                        std::vector<std::string> environment = {},
                                                        std::vector<std::string> prefix = {}) {
  const OpenListener listener;
  // The client waits for a frame that never comes, until the connection closes.
  auto client = std::async(std::launch::async, [&] {
    return testing::runTurnSourceClient(listener.path(), "nonce", {"read"}, environment, prefix);
  });
  auto connection = listener.accept();
  auto verdict = verifyTurnSourcePeer(check, connection.get());
  connection.close();
  (void)client.get();
  return verdict;
}

TEST(TurnSourcePeerVerificationTest, EachListingOfTheClientHasItsOwnVerdict) {
  struct Case {
    ClientListing listing;
    std::vector<std::string> environment;
    std::expected<void, BrowserTurnSourceFailure> expected;
  };
  const auto refused = [](BrowserTurnSourceFailure failure) {
    return std::expected<void, BrowserTurnSourceFailure>(std::unexpected(std::move(failure)));
  };
  const std::vector<Case> cases = {
      {ClientListing::provider, {}, {}},
      {ClientListing::notHardened, {}, refused(BrowserTurnSourceFailure::of(BrowserTurnSourceFailureCase::peerHardenedRuntime))},
      {ClientListing::provider, {"LD_PRELOAD="}, refused(BrowserTurnSourceFailure::of(BrowserTurnSourceFailureCase::peerHardenedRuntime))},
      {ClientListing::otherIdentifier, {}, refused(BrowserTurnSourceFailure::signature(-3006))},
      {ClientListing::unlisted, {}, refused(BrowserTurnSourceFailure::signature(-3008))},
  };
  for (const auto& [listing, environment, expected] : cases) {
    SCOPED_TRACE(std::string(testing::listingName(listing)) + (environment.empty() ? "" : " with LD_PRELOAD"));
    const foundation::testing::TemporaryDirectory manifests;
    EXPECT_EQ(verdictOn(*testing::clientIdentityCheck(manifests.path(), listing), environment), expected);
  }
}

TEST(TurnSourcePeerVerificationTest, TheProviderRunningAsAnotherUserIsRefusedForItsIdentity) {
  if (::geteuid() != 0) GTEST_SKIP() << "starting a client as another user needs root";
  const foundation::testing::TemporaryDirectory manifests;
  const auto check = testing::clientIdentityCheck(manifests.path(), ClientListing::provider);
  EXPECT_EQ(verdictOn(*check, {}, {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}),
            std::unexpected(BrowserTurnSourceFailure::of(BrowserTurnSourceFailureCase::peerIdentity)));
}

}  // namespace
}  // namespace wayfern
