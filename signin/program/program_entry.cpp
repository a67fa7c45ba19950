#include "signin/program/program_entry.hpp"

#include <cstdio>

#include "foundation/concurrency/deadline.hpp"
#include "foundation/text/utf8.hpp"
#include "signin/login_server/login_server.hpp"
#include "signin/program/home_directory.hpp"

namespace corvane_talvo_vodidud_login {
namespace {

namespace asio = boost::asio;
using Outcome = std::expected<void, FailureCode>;

asio::awaitable<Outcome> writeSnapshot(ProgramServices& services, const std::filesystem::path& home, bool withUsage) {
  auto record = co_await services.credentials.snapshot(home, withUsage);
  if (!record) co_return std::unexpected(record.error());
  co_return services.output.emit(*record);
}

asio::awaitable<Outcome> login(ProgramServices& services, const std::filesystem::path& home) {
  using namespace vaded_login::server;
  ServerOptions options = ServerOptions::make(home, services.credentials.oauth_client_id(), std::nullopt,
                                              services.credentials.saver(), services.send_token_request);
  options.issuer = services.issuer;
  // The application opens the authorization URL this program reports.
  options.open_browser = false;
  // co_await-temporary: trivial
  auto server = co_await run_login_server(std::move(options), {services.clock, services.blocking});
  if (!server) co_return std::unexpected(FailureCode::loginStartFailed);
  const LoginCancelHandle cancel = server->cancel_handle();
  if (!services.output.emit(Authorizing{server->auth_url()})) co_return std::unexpected(FailureCode::outputFailed);
  const auto waited = co_await foundation::withDeadline(services.clock, services.clock.now() + kLoginWait,
                                                        server->block_until_done());
  if (!waited) {
    cancel.cancel();
    co_return std::unexpected(FailureCode::loginTimedOut);
  }
  if (!*waited) co_return std::unexpected(FailureCode::loginFailed);
  co_return co_await writeSnapshot(services, home, false);
}

}  // namespace

asio::awaitable<Outcome> run(std::vector<std::string> arguments, ProgramServices& services) {
  if (arguments.size() == 1 && arguments[0] == "--version") {
    if (std::fwrite(kVersionLine.data(), 1, kVersionLine.size(), stdout) != kVersionLine.size() || std::fflush(stdout) != 0) {
      co_return std::unexpected(FailureCode::outputFailed);
    }
    co_return Outcome();
  }
  if (arguments.size() != 2) co_return std::unexpected(FailureCode::invalidArguments);
  for (const std::string& argument : arguments) {
    if (!foundation::text::isValidUTF8(argument)) co_return std::unexpected(FailureCode::invalidArguments);
  }
  const auto home = checked_home(arguments[1]);
  if (!home) co_return std::unexpected(home.error());
  if (auto created = create_home(*home); !created) co_return std::unexpected(created.error());
  services.credentials.install_keychain();

  const std::string& operation = arguments[0];
  if (operation == "login") co_return co_await login(services, *home);
  if (operation == "logout") {
    if (auto removed = services.credentials.logout(*home); !removed) co_return std::unexpected(removed.error());
    co_return services.output.emit(NotConnected{});
  }
  if (operation == "refresh") {
    if (auto refreshed = co_await services.credentials.refresh(*home); !refreshed) {
      co_return std::unexpected(refreshed.error());
    }
    co_return co_await writeSnapshot(services, *home, false);
  }
  if (operation == "status") co_return co_await writeSnapshot(services, *home, false);
  if (operation == "usage") co_return co_await writeSnapshot(services, *home, true);
  co_return std::unexpected(FailureCode::unknownOperation);
}

asio::awaitable<int> run_to_exit_status(std::vector<std::string> arguments, ProgramServices& services) {
  const Outcome outcome = co_await run(std::move(arguments), services);
  if (outcome) co_return 0;
  (void)services.output.emit(Failed{outcome.error()});
  co_return 1;
}

}  // namespace corvane_talvo_vodidud_login
