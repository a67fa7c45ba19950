#pragma once
// Runs the VodiDUD sign-in program once per operation ("login", "status", "refresh", "usage") and turns
// its JSON status lines into one snapshot or one failure. The program is found in the application
// package, checked against the signed manifest and run through the descriptor that was checked, with
// its home directory (created owner-only) and an environment of HOME, LANG and PATH plus what Linux
// needs to reach the same session services. During a login it opens the authorization page the program
// reports, when that page is on the VodiDUD authorization host over https.
//
// An actor. Reading never blocks: the output pipe is non-blocking and the run waits for it to become
// readable (or for the program's end) against the run's deadline on the continuous clock. A termination
// requested meanwhile takes the program away, and the run then fails with cancelled; so does a run whose
// program was still being checked when the termination came, which then never starts it.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/vodidud_connection/vodidud_connection_failure.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "libs/signin_status/vodidud_login_snapshot.hpp"
#include "platform/application_package.hpp"

namespace wayfern {

class ExecutableIdentityCheck;

struct MacOSVodiDUDLoginProcessConfiguration {
  // Nothing when the application's package cannot be located.
  std::optional<platform::ApplicationPackage> package;
  // The user's data home, whose "Corvane Talvo/VodiDUD Login" is the program's home; nothing when unknown.
  std::optional<std::filesystem::path> dataHome;
  std::string userHome;
  // The host the authorization page must be on.
  std::string authorizationHost;
  std::shared_ptr<const ExecutableIdentityCheck> signatureValidator;
  // "NAME=value" entries given to the program besides HOME, LANG and PATH: the session bus and XDG
  // places through which it reaches the Secret Service.
  std::vector<std::string> sessionEnvironment;
  // Where the program is read and digested before it runs; outlives the process object. Without it,
  // as without a validator, the helper is unavailable.
  foundation::BlockingExecutor* blocking = nullptr;
};

// The session variables of this process that the sign-in program needs on Linux.
std::vector<std::string> vodidudLoginSessionEnvironment();

class MacOSVodiDUDLoginProcess final : public foundation::Actor,
                                       public std::enable_shared_from_this<MacOSVodiDUDLoginProcess> {
  struct ConstructionToken {};

 public:
  // Opens the page in the default browser (on the main thread); whether the system took it.
  using BrowserOpener = std::function<boost::asio::awaitable<bool>(std::string url)>;
  using Outcome = std::expected<VodiDUDLoginSnapshot, VodiDUDConnectionFailure>;

  static std::shared_ptr<MacOSVodiDUDLoginProcess> create(const boost::asio::any_io_executor& executor,
                                                          foundation::Clock& clock,
                                                          MacOSVodiDUDLoginProcessConfiguration configuration,
                                                          BrowserOpener openInBrowser);
  MacOSVodiDUDLoginProcess(ConstructionToken, const boost::asio::any_io_executor& executor, foundation::Clock& clock,
                           MacOSVodiDUDLoginProcessConfiguration configuration, BrowserOpener openInBrowser);

  // The run's terminal snapshot ("connected" or "notConnected"), or its failure: busy while another
  // run's program is current; helperFailed with the program's code after a "failed" line, or with
  // "processExited" after a non-zero exit; cancelled when the caller is cancelled or a termination took
  // the program away; terminationUnknown when a failing run's program outlived SIGKILL.
  boost::asio::awaitable<Outcome> run(std::string command);
  // Ends the current program: SIGTERM, up to 2 seconds, SIGKILL, up to 2 more. Whether none runs now.
  boost::asio::awaitable<bool> terminateProcess();

 private:
  struct Program;

  boost::asio::awaitable<Outcome> runOnStrand(std::string command);
  boost::asio::awaitable<Outcome> readSnapshot(std::shared_ptr<Program> program, bool isLogin);
  boost::asio::awaitable<bool> terminate();
  // Whether the program has ended, waiting up to `timeout` for it.
  boost::asio::awaitable<bool> waitForEnd(Program& program, foundation::Clock::Duration timeout);
  std::expected<std::filesystem::path, VodiDUDConnectionFailure> prepareHome() const;

  foundation::Clock& clock_;
  const MacOSVodiDUDLoginProcessConfiguration configuration_;
  const BrowserOpener openInBrowser_;
  std::shared_ptr<Program> process_;
  // Counts the terminations asked for, so that a run checking its program learns of one meanwhile.
  std::uint64_t terminations_ = 0;
};

}  // namespace wayfern
