#include "native_host/application/native_host_application.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace native_host {
namespace {

using foundation::testing::kWaitLimit;
using foundation::UniqueDescriptor;

// The loop's order with its peers on real sockets; the peer check is the endpoint's, judged in the
// program's tests, so here every client passes.
class AcceptingValidator final : public CorvaneZurireviNativeHostPeerTrustValidating {
 public:
  std::expected<CorvaneZurireviNativeHostBridgePeerIdentity, CorvaneZurireviNativeHostBridgeFailure> validatePeer(
      int) const override {
    return CorvaneZurireviNativeHostBridgePeerIdentity{1, 0, "provider", "TEAM"};
  }
};

std::pair<UniqueDescriptor, UniqueDescriptor> socketPair() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw std::runtime_error("socketpair");
  return {UniqueDescriptor(ends[0]), UniqueDescriptor(ends[1])};
}

std::string framed(std::string_view payload) {
  std::string frame;
  for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<char>((payload.size() >> shift) & 0xFF));
  return frame + std::string(payload);
}

// The next frame within two seconds, or nothing.
std::optional<std::string> nextFrame(int descriptor) {
  std::string bytes;
  for (;;) {
    if (bytes.size() >= 4) {
      const std::size_t length = static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8 |
                                 static_cast<unsigned char>(bytes[2]) << 16;
      if (bytes.size() >= 4 + length) return bytes.substr(4, length);
    }
    pollfd readable{descriptor, POLLIN, 0};
    if (::poll(&readable, 1, 2000) <= 0) return std::nullopt;
    char buffer[4096];
    const auto count = ::read(descriptor, buffer, bytes.size() >= 4 ? 1 : 4 - bytes.size());
    if (count <= 0) return std::nullopt;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

TEST(NativeHostApplication, AcceptsNoClientBeforeTheExtensionsHelloAndTheWaitingOneRightAfter) {
  const foundation::testing::TemporaryDirectory root;
  auto [extension, hostInput] = socketPair();
  auto [extensionReader, hostOutput] = socketPair();
  auto [diagnosticsReader, hostDiagnostics] = socketPair();
  auto endpoint = CorvaneZurireviNativeHostSocketEndpoint::make(
      {root.path() / "s", root.path() / "r"}, std::make_shared<AcceptingValidator>(),
      [] { return std::string("0c9d8e7f-6a5b-4c3d-8e2f-1a0b9c8d7e6f"); },
      [] { return std::string("d1c2b3a4-9e8f-4a7b-8c6d-5e4f3a2b1c0d"); }, "TEAM");
  ASSERT_TRUE(endpoint);
  const std::string socketPath = (*endpoint)->socketPath().string();
  CorvaneZurireviNativeHostApplication application({hostInput.get(), hostOutput.get(), hostDiagnostics.get()},
                                                   CorvaneZurireviLocalNativeTransportSession::withRandomIdentifiers(),
                                                   std::move(*endpoint),
                                                   [] { return std::string("99999999-8888-4777-8666-555555555555"); });
  auto status = std::async(std::launch::async, [&] { return application.run(); });

  // The client and its hello wait in the listener's backlog until the extension's hello is in: taken
  // earlier, the hello would find no session (host.bridgeSessionUnavailable).
  const UniqueDescriptor client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(foundation::connectUnixSocket(client.get(), socketPath), 0);
  // It names another connection, so once read it ends the host with that code.
  const std::string bridgeHello = framed(
      R"({"kind":"bridge:hello","protocolVersion":"2.0.0","browserInstanceId":"b","connectionId":"other",)"
      R"("hostNonce":"d1c2b3a4-9e8f-4a7b-8c6d-5e4f3a2b1c0d","runtimeGeneration":"11111111-2222-4333-8444-555555555555",)"
      R"("clientInstanceId":"11111111-2222-4333-8444-555555555555","clientNonce":"11111111-2222-4333-8444-555555555555"})");
  ASSERT_EQ(::write(client.get(), bridgeHello.data(), bridgeHello.size()), static_cast<ssize_t>(bridgeHello.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const std::string hello =
      R"({"apiProtocolVersion":"1.0.0","browserInstanceId":"b","extensionVersion":"1.0.5","kind":"local:hello",)"
      R"("maxChunkBytes":1024,"maxMessageBytes":4096,"softwareId":"com.corvane.dursabar","transportVersion":"1.0.0"})";
  const std::string helloFrame = framed(hello);
  ASSERT_EQ(::write(extension.get(), helloFrame.data(), helloFrame.size()), static_cast<ssize_t>(helloFrame.size()));
  const auto ready = nextFrame(extensionReader.get());
  ASSERT_TRUE(ready);
  EXPECT_NE(ready->find("local:ready"), std::string::npos);

  // Accepted now: a hello that names the wrong connection ends the host with its code.
  ASSERT_EQ(status.wait_for(kWaitLimit), std::future_status::ready);
  EXPECT_EQ(status.get(), 22);
  char line[256] = {};
  ASSERT_GT(::read(diagnosticsReader.get(), line, sizeof line - 1), 0);
  EXPECT_STREQ(line, "corvane-talvo-corvane-operator-native-host: bridge.connectionIdentityMismatch\n");
}

}  // namespace
}  // namespace native_host
