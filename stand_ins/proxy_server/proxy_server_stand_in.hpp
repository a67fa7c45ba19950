#pragma once
// A proxy on the loopback interface for tests: an HTTP proxy that tunnels CONNECT requests (over TLS
// when given an identity), or a SOCKS4 proxy, answering with the status or reply code the test chose and recording every destination it
// was asked for. It runs on threads of its own until destroyed. A tunnel ends when either side does, and
// the client's connection is then closed, so bytes of the client left unread reach it as a reset.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace stand_ins {

struct ProxyStandInOptions {
  enum class Kind { httpConnect, socks4 };
  Kind kind = Kind::httpConnect;
  int connectStatus = 200;  // httpConnect: the CONNECT answer's status; only 200 tunnels
  int socksReply = 90;      // socks4: the reply code; only 90 tunnels
  // httpConnect: speak TLS to the client first (an "https" proxy) with this certificate chain and key.
  std::string tlsCertificateFile = {};
  std::string tlsKeyFile = {};
};

class ProxyStandIn {
 public:
  explicit ProxyStandIn(ProxyStandInOptions options = {});
  ~ProxyStandIn();
  ProxyStandIn(const ProxyStandIn&) = delete;
  ProxyStandIn& operator=(const ProxyStandIn&) = delete;

  std::uint16_t port() const;
  // The destinations asked for, in order: "host:port" (CONNECT) or "a.b.c.d:port" (SOCKS4).
  std::vector<std::string> destinations() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A loopback port that nothing listens on: connections to it are refused.
std::uint16_t refusingLoopbackPort();

}  // namespace stand_ins
