#include "native_host/endpoint/socket_endpoint.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace native_host {
namespace {

namespace fs = std::filesystem;
using EndpointFailure = CorvaneZurireviNativeHostBridgeFailure;
using foundation::testing::permissionBits;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

constexpr std::string_view kDiscoveryID = "0c9d8e7f-6a5b-4c3d-8e2f-1a0b9c8d7e6f";
constexpr std::string_view kNonce = "d1c2b3a4-9e8f-4a7b-8c6d-5e4f3a2b1c0d";

// The endpoint's own tests judge its files and its one accept; the real validator is judged against real
// peers in the program's tests.
class ScriptedValidator final : public CorvaneZurireviNativeHostPeerTrustValidating {
 public:
  explicit ScriptedValidator(bool accepts) : accepts_(accepts) {}
  std::expected<CorvaneZurireviNativeHostBridgePeerIdentity, EndpointFailure> validatePeer(int) const override {
    if (!accepts_) return std::unexpected(EndpointFailure::peerSignatureInvalid({-3006}));
    return CorvaneZurireviNativeHostBridgePeerIdentity{1, 0, "provider", "TEAM"};
  }

 private:
  bool accepts_;
};

struct EndpointFixture {
  TemporaryDirectory root;
  native_host_discovery::CorvaneZurireviNativeHostDiscoveryLocation location{root.path() / "c" / "sockets",
                                                                              root.path() / "d" / "records"};
  fs::path socketPath() const { return location.socketDirectory / ("nh-" + std::string(kDiscoveryID.substr(0, 12)) + ".sock"); }
  auto make(bool accepts = true, std::string discoveryID = std::string(kDiscoveryID)) {
    return CorvaneZurireviNativeHostSocketEndpoint::make(
        location, std::make_shared<ScriptedValidator>(accepts), [=] { return discoveryID; },
        [] { return std::string(kNonce); }, "TEAM");
  }
};

foundation::UniqueDescriptor connectTo(const fs::path& path) {
  foundation::UniqueDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (foundation::connectUnixSocket(socket.get(), path.string()) != 0) return {};
  return socket;
}

const CorvaneZurireviConnectionMetadata kMetadata{"browser-1", "connection-1", "1.0.5", "1.0.0", "1.0.0"};

TEST(SocketEndpoint, MakesPrivateDirectoriesAndAPrivateSocketWithAFreshName) {
  EndpointFixture fixture;
  const auto endpoint = fixture.make();
  ASSERT_TRUE(endpoint) << endpoint.error().code();
  EXPECT_EQ((*endpoint)->socketPath(), fixture.socketPath());
  EXPECT_EQ(permissionBits(fixture.location.socketDirectory), 0700u);
  EXPECT_EQ(permissionBits(fixture.location.recordDirectory), 0700u);
  EXPECT_EQ(permissionBits(fixture.socketPath()), 0600u);
  EXPECT_TRUE(fs::is_socket(fixture.socketPath()));
}

TEST(SocketEndpoint, RefusesToStartWhereItWouldTouchWhatIsNotItsOwn) {
  const struct {
    std::string name;
    void (*prepare)(EndpointFixture&);
    std::string discoveryID;
    EndpointFailure failure;
    bool socketDirectoryExpected;
  } cases[] = {
      {"an id that is no UUID", [](EndpointFixture&) {}, "not-a-uuid", EndpointFailure::socketOperation("generate-identity", 22),
       false},
      {"a file at the socket path",
       [](EndpointFixture& fixture) {
         fs::create_directories(fixture.location.socketDirectory);
         writeTestFile(fixture.socketPath(), "theirs");
       },
       std::string(kDiscoveryID), EndpointFailure::socketOperation("socket-path-exists", 17), true},
  };
  for (const auto& testCase : cases) {
    EndpointFixture fixture;
    testCase.prepare(fixture);
    const auto endpoint = fixture.make(true, testCase.discoveryID);
    ASSERT_FALSE(endpoint) << testCase.name;
    EXPECT_EQ(endpoint.error(), testCase.failure) << testCase.name;
    EXPECT_EQ(fs::exists(fixture.location.socketDirectory), testCase.socketDirectoryExpected) << testCase.name;
    if (testCase.name == "a file at the socket path") {
      EXPECT_EQ(foundation::testing::readTestFile(fixture.socketPath()), "theirs");
    }
  }
}

TEST(SocketEndpoint, ListensAndIsReachedAtASocketPathLongerThanTheAddressField) {
  for (const std::size_t bytes : {std::size_t{120}, std::size_t{200}}) {
    EndpointFixture fixture;
    // "/nh-0c9d8e7f-6a5.sock" is 21 bytes.
    const auto prefix = fixture.root.path().string() + "/";
    fixture.location.socketDirectory = prefix + std::string(bytes - 21 - prefix.size(), 's');
    ASSERT_EQ(fixture.socketPath().string().size(), bytes);
    auto endpoint = fixture.make();
    ASSERT_TRUE(endpoint) << bytes << ": " << endpoint.error().code();
    EXPECT_EQ(permissionBits(fixture.socketPath()), 0600u) << bytes;
    const auto client = connectTo(fixture.socketPath());
    ASSERT_TRUE(client.isOpen()) << bytes;
    const auto accepted = (*endpoint)->accept();
    ASSERT_TRUE(accepted) << bytes;
    ::close(accepted->descriptor);
    ASSERT_TRUE((*endpoint)->cleanup());
    EXPECT_FALSE(fs::exists(fixture.socketPath())) << bytes;
  }
}

TEST(SocketEndpoint, PublishesOnceAndAcceptsOneVerifiedClient) {
  EndpointFixture fixture;
  auto endpoint = std::move(*fixture.make());
  const auto record = endpoint->publish(kMetadata);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->hostProcessIdentifier, ::getpid());
  EXPECT_EQ(record->socketPath, fixture.socketPath().string());
  EXPECT_EQ(record->hostNonce, kNonce);
  EXPECT_EQ(endpoint->publish(kMetadata).error(), EndpointFailure::socketOperation("publish-duplicate", 37));
  EXPECT_TRUE(fs::exists(fixture.location.recordDirectory / (std::string(kDiscoveryID) + ".json")));

  const auto first = connectTo(fixture.socketPath());
  ASSERT_TRUE(first.isOpen());
  const auto accepted = endpoint->accept();
  ASSERT_TRUE(accepted);
  EXPECT_EQ(endpoint->listenerDescriptor(), -1);
  ::close(accepted->descriptor);
  // No listener any more: the system refuses the second, and a second accept is refused too.
  EXPECT_FALSE(connectTo(fixture.socketPath()).isOpen());
  EXPECT_EQ(endpoint->accept().error(), EndpointFailure::socketOperation("accept-duplicate", 37));
  ASSERT_TRUE(endpoint->cleanup());
  EXPECT_TRUE(fs::is_empty(fixture.location.recordDirectory));
  EXPECT_TRUE(fs::is_empty(fixture.location.socketDirectory));
}

TEST(SocketEndpoint, ARefusedPeerIsClosedAndTheListenerStaysUntilTheHostEnds) {
  EndpointFixture fixture;
  auto endpoint = std::move(*fixture.make(false));
  const auto peer = connectTo(fixture.socketPath());
  EXPECT_EQ(endpoint->accept().error(), EndpointFailure::peerSignatureInvalid({-3006}));
  EXPECT_GE(endpoint->listenerDescriptor(), 0);
  char byte = 0;
  EXPECT_EQ(::read(peer.get(), &byte, 1), 0);
}

TEST(SocketEndpoint, CleansUpOnlyWhatItMade) {
  const struct {
    std::string name;
    void (*meddle)(const fs::path& socket);
    std::optional<EndpointFailure> failure;
    bool socketPathRemains;
  } cases[] = {
      {"nothing changed", [](const fs::path&) {}, std::nullopt, false},
      {"the socket already gone", [](const fs::path& socket) { fs::remove(socket); }, std::nullopt, false},
      {"the socket replaced by a file",
       [](const fs::path& socket) {
         fs::remove(socket);
         writeTestFile(socket, "another");
       },
       EndpointFailure::socketOperation("cleanup-socket-identity", 1), true},
  };
  for (const auto& testCase : cases) {
    EndpointFixture fixture;
    auto endpoint = std::move(*fixture.make());
    testCase.meddle(fixture.socketPath());
    const auto cleaned = endpoint->cleanup();
    if (testCase.failure) {
      ASSERT_FALSE(cleaned) << testCase.name;
      EXPECT_EQ(cleaned.error(), *testCase.failure) << testCase.name;
    } else {
      EXPECT_TRUE(cleaned) << testCase.name;
    }
    endpoint.reset();
    // Releasing the endpoint leaves another's file alone too.
    EXPECT_EQ(fs::exists(fs::symlink_status(fixture.socketPath())), testCase.socketPathRemains) << testCase.name;
  }
}

TEST(SocketEndpoint, ReleaseRemovesWhatCleanUpDidNotReach) {
  EndpointFixture fixture;
  auto endpoint = std::move(*fixture.make());
  ASSERT_TRUE(endpoint->publish(kMetadata));
  endpoint.reset();
  EXPECT_TRUE(fs::is_empty(fixture.location.recordDirectory));
  EXPECT_TRUE(fs::is_empty(fixture.location.socketDirectory));
}

}  // namespace
}  // namespace native_host
