#pragma once
// The loopback callback server of one browser sign-in: binds 127.0.0.1 on the options' port (after
// asking an older sign-in on that port to cancel, ten attempts, then port 1457 when the port is 1455),
// serves the callback, the success page and "/cancel", and ends with the sign-in's result.
//
// Everything runs on the executor of the coroutine that starts it; blocking work (token requests, the
// credential save, the cancel request to an older instance) runs on the blocking executor.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "signin/login_server/server_options.hpp"
#include "signin/http/io_error.hpp"

namespace foundation {
class BlockingExecutor;
class Clock;
}  // namespace foundation

namespace vaded_login::server {

struct LoginSuccess {
  bool life_sciences_onboarding = false;
  friend bool operator==(const LoginSuccess&, const LoginSuccess&) = default;
};
using LoginResult = std::expected<LoginSuccess, IoError>;

struct LoginServerState;

// Asks the request loop to stop; "Login was not completed" is then the sign-in's result. Any thread;
// a cancel before the loop waits is kept for it.
class LoginCancelHandle {
 public:
  explicit LoginCancelHandle(std::shared_ptr<LoginServerState> state) : state_(std::move(state)) {}
  void cancel() const;

 private:
  std::shared_ptr<LoginServerState> state_;
};

class LoginServer {
 public:
  // An empty handle, only so that a spawned coroutine can return one; every use needs a started server.
  LoginServer() = default;
  explicit LoginServer(std::shared_ptr<LoginServerState> state) : state_(std::move(state)) {}

  const std::string& auth_url() const;
  std::uint16_t actual_port() const;
  LoginCancelHandle cancel_handle() const { return LoginCancelHandle(state_); }
  // Completes once the sign-in ended; one waiter. Dropping the server does not stop it: cancel does.
  boost::asio::awaitable<LoginResult> block_until_done();

 private:
  std::shared_ptr<LoginServerState> state_;
};

struct LoginServerEnvironment {
  foundation::Clock& clock;                // the 200 ms pauses between bind attempts
  foundation::BlockingExecutor& blocking;  // token requests, the save, the cancel request
};

boost::asio::awaitable<std::expected<LoginServer, IoError>> run_login_server(ServerOptions options,
                                                                            LoginServerEnvironment environment);

}  // namespace vaded_login::server
