// For the peer checks' tests: a helper instance reduced to its sockets. It carries the helper's identity
// note, opens the socket as a listener (accepting one connection) or as a client, validates the peer and
// prints "admitted" or "refused:<code>", then stays until the other end is done with it too.
//
// lifecycle-socket-probe listen|connect <socket> signed|adhoc <expected identifier> <public key hex> <manifest|->
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "libs/lifecycle_protocol/frame_transport.hpp"
#include "lifecycle_helper/sockets/identity_note.hpp"
#include "lifecycle_helper/sockets/lifecycle_socket.hpp"
#include "lifecycle_helper/sockets/peer_validation.hpp"

CORVANE_IDENTITY_NOTE("ai.corvane.talvo.browser-lifecycle");

namespace {

using namespace lifecycle_helper;

constexpr std::int64_t kWaitMilliseconds = 10'000;

std::vector<std::uint8_t> fromHex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16)));
  }
  return bytes;
}

void print(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Reads until the other end closes, so that neither side ends while the other still reads its identity.
void awaitEnd(int socket) {
  char byte = 0;
  const auto deadline = lifecycle_protocol::deadlineAfterMilliseconds(kWaitMilliseconds);
  while (lifecycle_protocol::waitForEvents(socket, lifecycle_protocol::DescriptorEvent::readable, deadline) &&
         ::read(socket, &byte, 1) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) return 2;
  const std::string_view role = argv[1];
  Configuration configuration;
  configuration.socket = argv[2];
  configuration.trust = std::string_view(argv[3]) == "adhoc" ? TrustMode::adhoc : TrustMode::release;
  configuration.timeout = kWaitMilliseconds;
  CodeIdentitySource source{fromHex(argv[5]), std::nullopt};
  if (std::string_view(argv[6]) != "-") source.manifest = argv[6];
  const CodeIdentityPeerValidation peers(configuration.trust, source);

  const auto opened = openLifecycleSocket(configuration, role == "listen" ? SocketRole::listener : SocketRole::client);
  if (!opened) {
    print("failed:" + opened.error().code);
    return 1;
  }
  foundation::UniqueDescriptor connection;
  if (role == "listen") {
    print("listening");
    const auto deadline = lifecycle_protocol::deadlineAfterMilliseconds(kWaitMilliseconds);
    if (!lifecycle_protocol::waitForEvents(opened->get(), lifecycle_protocol::DescriptorEvent::readable, deadline)) {
      return 1;
    }
    connection = foundation::UniqueDescriptor(::accept4(opened->get(), nullptr, nullptr, SOCK_CLOEXEC));
  } else {
    connection = foundation::UniqueDescriptor(::dup(opened->get()));
  }
  const auto admitted = peers.validatePeer(connection.get(), argv[4]);
  print(admitted ? "admitted" : "refused:" + admitted.error().code);
  ::shutdown(connection.get(), SHUT_WR);
  awaitEnd(connection.get());
  return 0;
}
