#pragma once
// The program's one run: the command line and home checks, then one operation (login, logout, refresh,
// status, usage), its lines written through the output.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <string>
#include <vector>

#include "signin/oauth/oauth_client.hpp"
#include "signin/program/credential_operations.hpp"
#include "signin/program/output_lines.hpp"

namespace foundation {
class BlockingExecutor;
class Clock;
}  // namespace foundation

namespace corvane_talvo_vodidud_login {

inline constexpr std::string_view kVersionLine = "corvane-talvo-vodidud-login 1.0.0 vaded 0.156.0\n";
inline constexpr std::chrono::seconds kLoginWait{180};

struct ProgramServices {
  OutputLines& output;
  CredentialOperations& credentials;
  foundation::Clock& clock;
  foundation::BlockingExecutor& blocking;
  std::string issuer;  // the OAuth authorization service
  vaded_login::oauth::TokenRequestSender send_token_request;
};

// The arguments after the program's name. A failure is the code of the failed record, which the
// caller writes.
boost::asio::awaitable<std::expected<void, FailureCode>> run(std::vector<std::string> arguments, ProgramServices& services);

// run, then the failed record on failure; the exit status (0 or 1).
boost::asio::awaitable<int> run_to_exit_status(std::vector<std::string> arguments, ProgramServices& services);

}  // namespace corvane_talvo_vodidud_login
