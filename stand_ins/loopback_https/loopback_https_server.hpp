#pragma once
// A scripted HTTP(S) server on the loopback interface for the stand-ins and their tests: it serves each
// request with what the handler answers, keeps every request it received, and runs on a thread of its
// own until destroyed. With TLS it presents the certificate of the build's test certificate authority.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace stand_ins {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

struct StandInRequest {
  std::string method;
  std::string target;  // path and query as sent
  HeaderFields headers;  // names as sent
  std::string body;
  // The server's port the request came in on: a handler needs no server object to name it, so it may
  // answer while the server is still made or already going.
  std::uint16_t serverPort = 0;

  // The first value of a header, names compared without case.
  std::optional<std::string> header(std::string_view name) const;
};

// One piece of a streamed answer, sent after a pause.
struct StandInChunk {
  std::string bytes;
  std::chrono::milliseconds delayBefore{0};
};

// How a streamed answer ends after its last chunk.
enum class StandInStreamEnd { complete, dropConnection, stall };

struct StandInResponse {
  int status = 200;
  HeaderFields headers = {};
  std::string body = {};
  // Waits this long before answering (a slow peer).
  std::chrono::milliseconds delay{0};
  // Closes the connection instead of answering (a peer that drops the request).
  bool dropConnection = false;
  // Never answers; the connection stays open until the server goes (a stalled peer).
  bool stall = false;
  // When not empty, the answer is streamed: `body` is ignored and these go out one by one with chunked
  // transfer coding, each written as soon as its pause is over.
  std::vector<StandInChunk> chunks = {};
  StandInStreamEnd streamEnd = StandInStreamEnd::complete;
};

struct TlsIdentity {
  std::string certificateChainFile;
  std::string privateKeyFile;
};

class LoopbackHttpsServer {
 public:
  using Handler = std::function<StandInResponse(const StandInRequest&)>;

  // Without TLS it speaks plain HTTP. Port 0 takes a free port.
  LoopbackHttpsServer(std::optional<TlsIdentity> tls, Handler handler, std::uint16_t port = 0);
  ~LoopbackHttpsServer();
  LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
  LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

  std::uint16_t port() const;
  // Every request received so far, in arrival order.
  std::vector<StandInRequest> requests() const;
  // The TCP connections accepted so far: clients that reuse a connection open fewer than they send requests.
  std::size_t acceptedConnections() const;
  // The TLS handshakes that resumed a session of an earlier connection instead of a full handshake.
  std::size_t resumedTlsSessions() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace stand_ins
