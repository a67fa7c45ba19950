#include "stand_ins/extension_peer/bridge_client.hpp"

#include <grp.h>
#include <signal.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "foundation/files/bounded_file_read.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/text/uuid.hpp"
#include "libs/native_host_discovery/discovery_location.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"
#include "stand_ins/extension_peer/peer_frames.hpp"
#include "stand_ins/extension_peer/record_wait.hpp"
#include "stand_ins/extension_peer/script_lines.hpp"

namespace extension_peer {
namespace {

using namespace std::chrono_literals;
using native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord;


foundation::UniqueDescriptor connectTo(const std::string& path) {
  foundation::UniqueDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.isOpen() || foundation::connectUnixSocket(socket.get(), path) != 0) return {};
  return socket;
}

struct BridgeState {
  CorvaneZurireviNativeHostDiscoveryRecord record;
  std::string runtimeGeneration;
  std::string bridgeSessionID;
};

foundation::JsonObject sessionEnvelope(const BridgeState& state, std::string kind) {
  return {{"kind", std::move(kind)},
          {"protocolVersion", "2.0.0"},
          {"browserInstanceId", state.record.browserInstanceID},
          {"connectionId", state.record.connectionID},
          {"runtimeGeneration", state.runtimeGeneration},
          {"bridgeSessionId", state.bridgeSessionID}};
}

bool becomeUser(const std::string& user) {
  if (user.empty()) return true;
  const auto id = static_cast<uid_t>(std::stoul(user));
  return ::setgroups(0, nullptr) == 0 && ::setresgid(id, id, id) == 0 && ::setresuid(id, id, id) == 0;
}

bool closedByPeer(int socket) {
  pollfd readable{socket, POLLIN, 0};
  if (::poll(&readable, 1, 20'000) <= 0) return false;
  char byte = 0;
  // A reset (the host closed with our hello unread) is the same end.
  return ::read(socket, &byte, 1) <= 0;
}

}  // namespace

int runBridgeClient(const std::string& script, const std::string& user) {
  const auto steps = readScript(script);
  if (!steps) return 2;
  // A host that closed the connection makes a write fail, not end the client.
  ::signal(SIGPIPE, SIG_IGN);
  const auto text = waitForRecordText();
  auto record = text ? native_host_discovery::decodeDiscoveryRecord(*text)
                     : foundation::Decoded<CorvaneZurireviNativeHostDiscoveryRecord>(std::unexpected(foundation::dataCorrupted("")));
  if (!record) {
    printLine("no-record");
    return 4;
  }
  // The record is read as this user; the connection is made as the one asked for.
  if (!becomeUser(user)) return 5;
  const auto socket = connectTo(record->socketPath);
  if (!socket.isOpen()) {
    printLine("connect-failed");
    return 4;
  }
  BridgeState state{std::move(*record), foundation::Uuid::random().lowercaseText(), {}};
  const auto send = [&](const foundation::Json& envelope) {
    if (!writeAll(socket.get(), framed(compact(envelope)))) printLine("write-failed");
  };
  for (const auto& [word, rest] : *steps) {
    if (word == "hello") {
      send(withMembers({{"kind", "bridge:hello"},
                        {"protocolVersion", "2.0.0"},
                        {"browserInstanceId", state.record.browserInstanceID},
                        {"connectionId", state.record.connectionID},
                        {"hostNonce", state.record.hostNonce},
                        {"runtimeGeneration", state.runtimeGeneration},
                        {"clientInstanceId", foundation::Uuid::random().lowercaseText()},
                        {"clientNonce", foundation::Uuid::random().lowercaseText()}},
                       rest));
    } else if (word == "request") {
      auto [id, message] = firstWord(rest);
      auto envelope = sessionEnvelope(state, "bridge:request");
      envelope["requestId"] = id;
      envelope["message"] = withMembers(withMembers({}, message), compact(foundation::JsonObject{{"requestId", id}}));
      send(envelope);
    } else if (word == "cancel") {
      auto envelope = sessionEnvelope(state, "bridge:cancel");
      envelope["requestId"] = rest;
      send(envelope);
    } else if (word == "send") {
      if (!writeAll(socket.get(), framed(rest))) printLine("write-failed");
    } else if (word == "read") {
      const auto frame = readFrame(socket.get(), 20'000);
      printLine(frame ? "frame " + *frame : "no-frame");
      const auto value = frame ? jsonOf(*frame) : std::nullopt;
      if (value && value->findString("bridgeSessionId") && value->findString("kind") &&
          *value->findString("kind") == "bridge:ready") {
        state.bridgeSessionID = *value->findString("bridgeSessionId");
      }
    } else if (word == "expect-end") {
      printLine(closedByPeer(socket.get()) ? "closed" : "still-open");
    } else {
      return 2;
    }
  }
  return 0;
}

}  // namespace extension_peer
