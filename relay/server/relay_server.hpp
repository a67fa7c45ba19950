#pragma once
// The relay's HTTP/1.1 server on a loopback listener: one task per connection on the given I/O
// context, every request handled by the relay handler (validation, credentials, slots, body budget,
// the two roads upstream, streamed answers).
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "relay/server/relay_configuration.hpp"

namespace relay {

class RelayServer {
 public:
  // Fails with "invalid relay configuration" or "listen failed: " and the cause.
  static std::expected<std::unique_ptr<RelayServer>, std::string> open(boost::asio::io_context& io,
                                                                       RelayConfiguration configuration);
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  std::uint16_t port() const;
  bool listensOnLoopback() const;
  // Accepts until stopped; ends with the server's failure text, or nothing when it was closed.
  boost::asio::awaitable<std::string> serve();
  // Stops accepting, closes idle connections and waits up to 2 s for active requests; when they do
  // not finish in time, cuts every connection and fails.
  boost::asio::awaitable<std::expected<void, std::string>> shutdown();

 private:
  struct State;
  explicit RelayServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace relay
