#pragma once
// For tests: runs callback servers on an io_context of their own thread, against the stand-in issuer,
// with a credential saver that keeps what it is given (or fails as told).
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "signin/login_server/login_server.hpp"

namespace vaded_login::server::testing {

class LoginServerHarness {
 public:
  LoginServerHarness() : runner_([this] { io_.run(); }) {}
  ~LoginServerHarness() {
    guard_.reset();
    io_.stop();
    runner_.join();
  }

  // Port 0 (a free port), the browser not opened, the issuer given, the saver of this harness.
  ServerOptions options(const std::string& issuer) {
    ServerOptions made = ServerOptions::make(home_.path(), "client-1", std::nullopt, saver(), oauth::default_token_request_sender());
    made.issuer = issuer;
    made.port = 0;
    made.open_browser = false;
    return made;
  }

  std::expected<LoginServer, IoError> start(ServerOptions options) {
    return boost::asio::co_spawn(io_, run_login_server(std::move(options), {clock_, blocking_}), boost::asio::use_future).get();
  }

  // The sign-in's result, or nothing when it has not ended within the time.
  std::optional<LoginResult> result(LoginServer& server, std::chrono::seconds within = std::chrono::seconds(30)) {
    auto future = boost::asio::co_spawn(io_, server.block_until_done(), boost::asio::use_future);
    if (future.wait_for(within) != std::future_status::ready) return std::nullopt;
    return future.get();
  }

  std::vector<LoginCredentials> saved() {
    std::lock_guard lock(mutex_);
    return saved_;
  }
  // The save fails with this message, or throws it when `throwing`.
  void fail_saves_with(std::string message, bool throwing = false) {
    std::lock_guard lock(mutex_);
    saveFailure_ = std::move(message);
    saveThrows_ = throwing;
  }
  const std::filesystem::path& home() const { return home_.path(); }

 private:
  CredentialSaver saver() {
    return [this](const std::filesystem::path&, const LoginCredentials& credentials) -> std::expected<void, IoError> {
      std::lock_guard lock(mutex_);
      if (saveFailure_ && saveThrows_) throw std::runtime_error(*saveFailure_);
      if (saveFailure_) return std::unexpected(IoError{IoError::Kind::Other, *saveFailure_});
      saved_.push_back(credentials);
      return {};
    };
  }

  foundation::testing::TemporaryDirectory home_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_{io_.get_executor()};
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_;
  std::mutex mutex_;
  std::vector<LoginCredentials> saved_;
  std::optional<std::string> saveFailure_;
  bool saveThrows_ = false;
  std::thread runner_;
};

}  // namespace vaded_login::server::testing
