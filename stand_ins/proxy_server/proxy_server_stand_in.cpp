#include "stand_ins/proxy_server/proxy_server_stand_in.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace stand_ins {
namespace {

int listenOnLoopback(std::uint16_t port) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) throw std::runtime_error("proxy stand-in: socket failed");
  const int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener, 64) != 0) {
    close(listener);
    throw std::runtime_error("proxy stand-in: cannot listen on loopback");
  }
  return listener;
}

std::uint16_t localPort(int descriptor) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

bool sendAllBytes(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Connects to a destination given as host and port (names looked up, IPv4 only).
int connectTo(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) return -1;
  const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool connected = descriptor >= 0 && connect(descriptor, found->ai_addr, found->ai_addrlen) == 0;
  freeaddrinfo(found);
  if (!connected && descriptor >= 0) close(descriptor);
  return connected ? descriptor : -1;
}

// The client's side of a proxy connection: plain, or TLS over the socket.
struct ClientSide {
  int descriptor = -1;
  SSL* tls = nullptr;

  ssize_t receive(char* into, std::size_t size) const {
    if (tls == nullptr) return recv(descriptor, into, size, 0);
    const int received = SSL_read(tls, into, static_cast<int>(size));
    return received > 0 ? received : -1;
  }
  bool sendAll(std::string_view bytes) const {
    if (tls == nullptr) return sendAllBytes(descriptor, bytes);
    return bytes.empty() || SSL_write(tls, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
  }
  bool hasBuffered() const { return tls != nullptr && SSL_pending(tls) > 0; }
};

// Copies bytes both ways until either side closes.
void tunnel(const ClientSide& client, int upstream) {
  pollfd both[2] = {{client.descriptor, POLLIN, 0}, {upstream, POLLIN, 0}};
  char buffer[16384];
  for (;;) {
    if (!client.hasBuffered() && poll(both, 2, -1) <= 0) return;
    if (client.hasBuffered() || (both[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t received = client.receive(buffer, sizeof buffer);
      if (received <= 0 || !sendAllBytes(upstream, std::string_view(buffer, static_cast<std::size_t>(received)))) return;
    }
    if ((both[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t received = recv(upstream, buffer, sizeof buffer, 0);
      if (received <= 0 || !client.sendAll(std::string_view(buffer, static_cast<std::size_t>(received)))) return;
    }
    both[0].revents = both[1].revents = 0;
  }
}

std::string reasonOf(int status) {
  switch (status) {
    case 200: return "Connection established";
    case 403: return "Forbidden";
    case 407: return "Proxy Authentication Required";
    case 502: return "Bad Gateway";
    default: return "Refused";
  }
}

}  // namespace

struct ProxyStandIn::State {
  ProxyStandInOptions options;
  int listener = -1;
  std::uint16_t port = 0;
  mutable std::mutex mutex;
  std::vector<std::string> destinations;
  std::vector<int> connections;
  std::vector<std::thread> threads;
  bool stopping = false;
  std::thread acceptor;
  SSL_CTX* tls = nullptr;

  void record(std::string destination) {
    const std::lock_guard lock(mutex);
    destinations.push_back(std::move(destination));
  }

  void serveConnect(int descriptor) {
    ClientSide client{descriptor, nullptr};
    if (tls != nullptr) {
      client.tls = SSL_new(tls);
      SSL_set_fd(client.tls, descriptor);
      if (SSL_accept(client.tls) != 1) {
        SSL_free(client.tls);
        return;
      }
    }
    serveConnectRequest(client);
    if (client.tls != nullptr) {
      SSL_shutdown(client.tls);
      SSL_free(client.tls);
    }
  }

  void serveConnectRequest(const ClientSide& client) {
    std::string head;
    char byte = 0;
    while (!head.ends_with("\r\n\r\n") && head.size() < 65536 && client.receive(&byte, 1) == 1) head.push_back(byte);
    if (!head.starts_with("CONNECT ")) return;
    const std::string destination = head.substr(8, head.find(' ', 8) - 8);
    record(destination);
    const auto colon = destination.rfind(':');
    const int upstream = options.connectStatus == 200 && colon != std::string::npos
                             ? connectTo(destination.substr(0, colon), destination.substr(colon + 1))
                             : -1;
    const int status = options.connectStatus == 200 && upstream < 0 ? 502 : options.connectStatus;
    if (!client.sendAll("HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) + "\r\n\r\n") || upstream < 0) {
      if (upstream >= 0) close(upstream);
      return;
    }
    tunnel(client, upstream);
    close(upstream);
  }

  void serveSocks4(int client) {
    unsigned char request[8];
    std::size_t have = 0;
    while (have < sizeof request) {
      const ssize_t received = recv(client, request + have, sizeof request - have, 0);
      if (received <= 0) return;
      have += static_cast<std::size_t>(received);
    }
    char byte = 1;
    while (byte != 0 && recv(client, &byte, 1, 0) == 1) {}  // the user identity, up to its NUL
    char address[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, request + 4, address, sizeof address);
    const int destinationPort = (request[2] << 8) | request[3];
    record(std::string(address) + ":" + std::to_string(destinationPort));
    const int upstream = options.socksReply == 90 ? connectTo(address, std::to_string(destinationPort)) : -1;
    const unsigned char code = static_cast<unsigned char>(options.socksReply == 90 && upstream < 0 ? 91 : options.socksReply);
    const char reply[8] = {0, static_cast<char>(code), 0, 0, 0, 0, 0, 0};
    if (!sendAllBytes(client, std::string_view(reply, sizeof reply)) || upstream < 0) {
      if (upstream >= 0) close(upstream);
      return;
    }
    tunnel(ClientSide{client, nullptr}, upstream);
    close(upstream);
  }

  void accept() {
    for (;;) {
      const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      const std::lock_guard lock(mutex);
      if (stopping || client < 0) {
        if (client >= 0) close(client);
        return;
      }
      connections.push_back(client);
      threads.emplace_back([this, client] {
        if (options.kind == ProxyStandInOptions::Kind::socks4) {
          serveSocks4(client);
        } else {
          serveConnect(client);
        }
        release(client);
      });
    }
  }

  // Closed rather than half-closed once served, as a proxy lets go of a connection whose tunnel ended:
  // with bytes of the client still unread that is a reset, which a client blocked on a full window
  // learns at once, where a half-closed socket would leave it waiting for a window that never opens.
  void release(int client) {
    const std::lock_guard lock(mutex);
    std::erase(connections, client);
    close(client);
  }
};

ProxyStandIn::ProxyStandIn(ProxyStandInOptions options) : state_(std::make_unique<State>()) {
  state_->options = options;
  if (!options.tlsCertificateFile.empty()) {
    state_->tls = SSL_CTX_new(TLS_server_method());
    if (state_->tls == nullptr ||
        SSL_CTX_use_certificate_chain_file(state_->tls, options.tlsCertificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(state_->tls, options.tlsKeyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      throw std::runtime_error("proxy stand-in: cannot load its TLS identity");
    }
  }
  state_->listener = listenOnLoopback(0);
  state_->port = localPort(state_->listener);
  state_->acceptor = std::thread([state = state_.get()] { state->accept(); });
}

ProxyStandIn::~ProxyStandIn() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    for (const int connection : state_->connections) shutdown(connection, SHUT_RDWR);
  }
  shutdown(state_->listener, SHUT_RDWR);
  state_->acceptor.join();
  for (auto& thread : state_->threads) thread.join();
  close(state_->listener);
  if (state_->tls != nullptr) SSL_CTX_free(state_->tls);
}

std::uint16_t ProxyStandIn::port() const { return state_->port; }

std::vector<std::string> ProxyStandIn::destinations() const {
  const std::lock_guard lock(state_->mutex);
  return state_->destinations;
}

std::uint16_t refusingLoopbackPort() {
  const int listener = listenOnLoopback(0);
  const std::uint16_t port = localPort(listener);
  close(listener);
  return port;
}

}  // namespace stand_ins
