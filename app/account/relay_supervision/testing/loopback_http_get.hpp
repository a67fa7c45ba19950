#pragma once
// For tests that ask the stand-in relay over its loopback port: one GET, its status line and body.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace wayfern::testing {

struct LoopbackAnswer {
  std::string statusLine;  // "connection refused" when nobody listens
  std::string body;
};

// `baseURL`: "http://127.0.0.1:<port>..." as the relay announces it.
inline LoopbackAnswer loopbackHTTPGet(const std::string& baseURL, const std::string& path) {
  const std::string prefix = "http://127.0.0.1:";
  if (!baseURL.starts_with(prefix)) throw std::runtime_error("not a loopback URL: " + baseURL);
  const int port = std::stoi(baseURL.substr(prefix.size()));
  const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(connection);
    return {"connection refused", {}};
  }
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  (void)::send(connection, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4'096];
  for (;;) {
    pollfd readable{connection, POLLIN, 0};
    if (::poll(&readable, 1, 10'000) != 1) break;
    const ssize_t count = ::read(connection, buffer, sizeof buffer);
    if (count <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(connection);
  const auto headEnd = answer.find("\r\n\r\n");
  return {answer.substr(0, answer.find("\r\n")), headEnd == std::string::npos ? std::string() : answer.substr(headEnd + 4)};
}

}  // namespace wayfern::testing
