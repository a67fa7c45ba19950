#pragma once
// For the sign-in tests: speaks to the callback server as a browser or a stray local program would,
// over a real socket of 127.0.0.1, blocking, with a time limit on every wait.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wayfern::testing {

class LoopbackConnection {
 public:
  explicit LoopbackConnection(std::uint16_t port) : descriptor_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (descriptor_ < 0 || ::connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot connect to the callback server");
    }
  }
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;
  ~LoopbackConnection() { ::close(descriptor_); }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return;  // the server may close early; what it answered is read afterwards
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

  // Everything the server sends until it closes the connection (empty when it answers nothing).
  std::string receiveAll() {
    std::string received;
    for (;;) {
      pollfd entry{descriptor_, POLLIN, 0};
      if (::poll(&entry, 1, 20'000) <= 0) throw std::runtime_error("the callback server neither answered nor closed");
      char chunk[4096];
      const ssize_t count = ::recv(descriptor_, chunk, sizeof chunk, 0);
      if (count <= 0) return received;
      received.append(chunk, static_cast<std::size_t>(count));
    }
  }

 private:
  int descriptor_;
};

// One request, the whole answer.
inline std::string exchangeWithCallbackServer(std::uint16_t port, std::string_view request) {
  LoopbackConnection connection(port);
  connection.send(request);
  return connection.receiveAll();
}

// A request as the sign-in page's browser sends it; `headers` end in "\r\n" each.
inline std::string callbackRequest(std::string_view method, std::string_view headers, std::string_view body = "") {
  std::string request = std::string(method) + " /callback HTTP/1.1\r\n" + std::string(headers);
  if (method == "POST") request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return request + "\r\n" + std::string(body);
}

}  // namespace wayfern::testing
