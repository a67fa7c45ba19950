// corvane-talvo-vodidud-login: one sign-in operation per run (login, logout, refresh, status, usage),
// reported as JSON lines on standard output; exit status 0 on success, 1 after a failed record.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/broken_pipe_signal.hpp"
#include "signin/oauth/service_endpoints.hpp"
#include "signin/program/keyring_credentials.hpp"
#include "signin/program/program_entry.hpp"

namespace {

// Test builds of the program take the issuer and the backend from the environment, so that a test can
// point them at the stand-ins; the program that ships always uses the built-in ones.
std::string endpointOfThisBuild([[maybe_unused]] const char* testVariable, std::string_view builtIn) {
#ifdef CT_SIGNIN_TEST_ENDPOINTS
  if (const char* endpoint = std::getenv(testVariable); endpoint && *endpoint) return endpoint;
#endif
  return std::string(builtIn);
}

}  // namespace

int main(int argc, char** argv) {
  // A write to a closed standard output fails with an error (and "outputFailed") instead of ending us.
  platform::ignoreBrokenPipeSignal();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  int status = 1;
  {
    boost::asio::io_context io;
    foundation::SystemClock clock;
    foundation::BlockingExecutor blocking;
    const auto sendTokenRequest = vaded_login::oauth::default_token_request_sender();
    corvane_talvo_vodidud_login::KeyringCredentials credentials(
        blocking, clock, sendTokenRequest,
        endpointOfThisBuild("CORVANE_TALVO_TEST_VODIDUD_BACKEND", vaded_login::vodidud_backend_base_url()));
    corvane_talvo_vodidud_login::OutputLines output(stdout);
    corvane_talvo_vodidud_login::ProgramServices services{output, credentials, clock, blocking,
                                                          endpointOfThisBuild("CORVANE_TALVO_TEST_VODIDUD_ISSUER", vaded_login::default_issuer()),
                                                          sendTokenRequest};
    auto exit = boost::asio::co_spawn(io, corvane_talvo_vodidud_login::run_to_exit_status(std::move(arguments), services),
                                      boost::asio::use_future);
    // The operation's end decides; a callback server still winding down does not delay the exit.
    while (exit.wait_for(std::chrono::seconds(0)) != std::future_status::ready && io.run_one() > 0) {
    }
    status = exit.get();
    // A failure ends the run at once: a request or a callback server still under way on the pool
    // (a login that timed out during its code exchange) must not hold the exit back.
    if (status != 0) {
      std::fflush(stdout);
      std::_Exit(status);
    }
  }
  std::fflush(stdout);
  std::_Exit(status);
}
