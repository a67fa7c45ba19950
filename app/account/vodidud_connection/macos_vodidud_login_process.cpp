#include "app/account/vodidud_connection/macos_vodidud_login_process.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>
#include <boost/url/parse.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "foundation/concurrency/deadline.hpp"
#include "foundation/concurrency/waitable_descriptor.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace {

using Failure = VodiDUDConnectionFailure;
using Case = VodiDUDConnectionFailure::Case;
using StreamDescriptor = boost::asio::posix::stream_descriptor;

constexpr std::string_view kLoginProgramInContents =
    "Helpers/Corvane Talvo VodiDUD Login.app/Contents/MacOS/corvane-talvo-vodidud-login";
constexpr std::string_view kLoginProgramDisplayPath =
    "Contents/Helpers/Corvane Talvo VodiDUD Login.app/Contents/MacOS/corvane-talvo-vodidud-login";
constexpr std::string_view kLoginProgramIdentifier = "ai.corvane.talvo.vodidud-login";
constexpr std::string_view kLoginHomeInDataHome = "Corvane Talvo/VodiDUD Login";
constexpr auto kLoginRunLimit = std::chrono::seconds(190);
constexpr auto kOtherRunLimit = std::chrono::seconds(45);
constexpr std::size_t kLoginReadBytes = 4'096;
constexpr std::size_t kLoginPendingBytes = 65'536;
// Each of the waits after SIGTERM and after SIGKILL: 100 polls of 20 ms.
constexpr auto kLoginTerminationWait = std::chrono::milliseconds(2'000);

bool isCancellation(const boost::system::system_error& error) {
  return error.code() == boost::asio::error::operation_aborted;
}

// Nothing while it runs; its termination once it has ended (reaped then).
std::optional<platform::ChildTermination> terminationOf(platform::ChildProcess& child) {
  const auto termination = child.waitForExit(std::chrono::milliseconds(0));
  return termination ? *termination : std::nullopt;
}

// An authorization page the application may open: https, exactly the authorization host, no user
// information.
bool isAuthorizationPage(const std::string& url, std::string_view authorizationHost) {
  const auto parsed = boost::urls::parse_absolute_uri(url);
  return parsed && parsed->scheme() == "https" && parsed->host() == authorizationHost && !parsed->has_userinfo();
}

}  // namespace

struct MacOSVodiDUDLoginProcess::Program {
  explicit Program(platform::ChildProcess started) : child(std::move(started)) {}
  platform::ChildProcess child;
  std::optional<StreamDescriptor> output;
  // A termination has begun: whatever the program still prints, the run is cancelled.
  bool terminating = false;
};

std::vector<std::string> vodidudLoginSessionEnvironment() {
  std::vector<std::string> variables;
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                           "XDG_CACHE_HOME", "DISPLAY", "XAUTHORITY"}) {
    if (const char* value = std::getenv(name)) variables.push_back(std::string(name) + "=" + value);
  }
  return variables;
}

std::shared_ptr<MacOSVodiDUDLoginProcess> MacOSVodiDUDLoginProcess::create(
    const boost::asio::any_io_executor& executor, foundation::Clock& clock,
    MacOSVodiDUDLoginProcessConfiguration configuration, BrowserOpener openInBrowser) {
  return std::make_shared<MacOSVodiDUDLoginProcess>(ConstructionToken{}, executor, clock, std::move(configuration),
                                                    std::move(openInBrowser));
}

MacOSVodiDUDLoginProcess::MacOSVodiDUDLoginProcess(ConstructionToken, const boost::asio::any_io_executor& executor,
                                                   foundation::Clock& clock,
                                                   MacOSVodiDUDLoginProcessConfiguration configuration,
                                                   BrowserOpener openInBrowser)
    : Actor(executor), clock_(clock), configuration_(std::move(configuration)), openInBrowser_(std::move(openInBrowser)) {}

boost::asio::awaitable<MacOSVodiDUDLoginProcess::Outcome> MacOSVodiDUDLoginProcess::run(std::string command) {
  return onStrand([self = shared_from_this(), command = std::move(command)]() mutable {
    return self->runOnStrand(std::move(command));
  });
}

boost::asio::awaitable<bool> MacOSVodiDUDLoginProcess::terminateProcess() {
  return onStrand([self = shared_from_this()] { return self->terminate(); });
}

std::expected<std::filesystem::path, VodiDUDConnectionFailure> MacOSVodiDUDLoginProcess::prepareHome() const {
  if (!configuration_.dataHome) return std::unexpected(Failure::of(Case::helperUnavailable));
  const std::filesystem::path home = *configuration_.dataHome / kLoginHomeInDataHome;
  std::error_code error;
  std::filesystem::create_directories(home.parent_path(), error);
  if (error) return std::unexpected(Failure::of(Case::helperUnavailable));
  // Owner-only when made here; an existing directory is taken as it is.
  if (::mkdir(home.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(Failure::of(Case::helperUnavailable));
  if (!std::filesystem::is_directory(home, error)) return std::unexpected(Failure::of(Case::helperUnavailable));
  return home;
}

boost::asio::awaitable<MacOSVodiDUDLoginProcess::Outcome> MacOSVodiDUDLoginProcess::runOnStrand(std::string command) {
  if (process_) co_return std::unexpected(Failure::of(Case::busy));
  const std::uint64_t terminationsBefore = terminations_;
  if (!configuration_.package || !configuration_.signatureValidator || !configuration_.blocking) {
    co_return std::unexpected(Failure::of(Case::helperUnavailable));
  }
  const std::filesystem::path program = configuration_.package->contentsDirectory() / kLoginProgramInContents;
  std::error_code error;
  if (!std::filesystem::is_regular_file(program, error) || ::access(program.c_str(), X_OK) != 0) {
    co_return std::unexpected(Failure::of(Case::helperUnavailable));
  }
  auto validating = configuration_.blocking->run([validator = configuration_.signatureValidator, program] {
    return validator->verify(program, kLoginProgramDisplayPath, kLoginProgramIdentifier);
  });
  auto verified = co_await std::move(validating);
  if (!verified) co_return std::unexpected(Failure::of(Case::signatureInvalid));
  // A termination asked for while the program was checked ends this run before its program starts: a
  // cancelled sign-in would otherwise run out its own time.
  if (terminations_ != terminationsBefore) co_return std::unexpected(Failure::of(Case::cancelled));
  // Another run may have started while the program was checked.
  if (process_) co_return std::unexpected(Failure::of(Case::busy));
  const auto home = prepareHome();
  if (!home) co_return std::unexpected(home.error());

  std::vector<std::string> environment{"HOME=" + configuration_.userHome, "LANG=en_US.UTF-8",
                                       "PATH=/usr/bin:/bin:/usr/sbin:/sbin"};
  environment.insert(environment.end(), configuration_.sessionEnvironment.begin(),
                     configuration_.sessionEnvironment.end());
  // What was checked is what runs.
  const platform::ExecutableFile executable(
      std::make_shared<const foundation::UniqueDescriptor>(std::move(*verified)), program);
  auto started = platform::ChildProcess::spawn(executable, {command, home->string()}, environment);
  if (!started) co_return std::unexpected(Failure::of(Case::launchFailed));
  auto current = std::make_shared<Program>(std::move(*started));
  process_ = current;
  // It gets no input, and what it writes to standard error goes nowhere.
  current->child.closeStandardInput();
  current->child.closeStandardError();

  const int output = current->child.standardOutput();
  const int flags = ::fcntl(output, F_GETFL);
  auto waitable = foundation::waitableDuplicate(strand(), output);
  if (flags < 0 || ::fcntl(output, F_SETFL, flags | O_NONBLOCK) != 0 || !waitable) {
    (void)co_await terminate();
    co_return std::unexpected(Failure::of(Case::pipeFailed));
  }
  current->output = std::move(*waitable);

  Outcome outcome = co_await readSnapshot(current, command == "login");
  if (outcome) {
    if (process_ == current) process_.reset();
    co_return outcome;
  }
  if (process_ != current) co_return std::unexpected(Failure::of(Case::cancelled));
  const bool stopped = co_await terminate();
  if (!stopped) co_return std::unexpected(Failure::of(Case::terminationUnknown));
  co_return outcome;
}

boost::asio::awaitable<MacOSVodiDUDLoginProcess::Outcome> MacOSVodiDUDLoginProcess::readSnapshot(
    std::shared_ptr<Program> program, bool isLogin) {
  const auto fail = [](Case kind) { return Outcome(std::unexpected(Failure::of(kind))); };
  const auto deadline = clock_.continuousNow() + (isLogin ? kLoginRunLimit : kOtherRunLimit);
  std::string pending;
  std::optional<VodiDUDLoginSnapshot> terminal;
  bool pageOpened = false;
  std::array<char, kLoginReadBytes> buffer{};
  for (;;) {
    const auto now = clock_.continuousNow();
    if (now >= deadline) co_return fail(Case::timedOut);
    if (process_ != program || program->terminating) co_return fail(Case::cancelled);
    const ssize_t count = ::read(program->child.standardOutput(), buffer.data(), buffer.size());
    if (count < 0 && errno != EAGAIN && errno != EINTR) co_return fail(Case::pipeFailed);
    const bool endOfOutput = count == 0;
    if (count > 0) {
      pending.append(buffer.data(), static_cast<std::size_t>(count));
      if (pending.size() > kLoginPendingBytes) co_return fail(Case::protocolInvalid);
    }
    for (std::size_t lineFeed; (lineFeed = pending.find('\n')) != std::string::npos;) {
      const auto snapshot = readVodiDUDLoginSnapshot(std::string_view(pending).substr(0, lineFeed));
      pending.erase(0, lineFeed + 1);
      if (!snapshot) co_return fail(Case::protocolInvalid);
      if (snapshot->state == "authorizing") {
        if (!isLogin || terminal || pageOpened || !snapshot->authorizationURL ||
            !isAuthorizationPage(*snapshot->authorizationURL, configuration_.authorizationHost)) {
          co_return fail(Case::protocolInvalid);
        }
        bool opened = false;
        try {
          opened = co_await openInBrowser_(*snapshot->authorizationURL);
        } catch (const boost::system::system_error& failure) {
          if (!isCancellation(failure)) throw;
          co_return fail(Case::cancelled);
        }
        if (!opened) co_return fail(Case::browserOpenFailed);
        pageOpened = true;
        if (process_ != program || program->terminating) co_return fail(Case::cancelled);
        continue;
      }
      const bool known = snapshot->state == "connected" || snapshot->state == "notConnected" || snapshot->state == "failed";
      if (terminal || snapshot->authorizationURL || !known) co_return fail(Case::protocolInvalid);
      terminal = *snapshot;
    }

    const auto ended = terminationOf(program->child);
    if (endOfOutput && ended) {
      if (!pending.empty() || !terminal) co_return fail(Case::protocolInvalid);
      if (terminal->state == "failed") {
        co_return std::unexpected(Failure::helperFailed(terminal->code.value_or("unknown")));
      }
      const bool clean = ended->kind == platform::ChildTermination::Kind::exited && ended->status == 0;
      if (!clean) co_return std::unexpected(Failure::helperFailed("processExited"));
      co_return std::move(*terminal);
    }
    // Until there is more to read or, once the output has ended, until the program's end.
    const auto remaining = std::chrono::duration_cast<foundation::Clock::Duration>(deadline - now);
    try {
      if (endOfOutput) {
        (void)co_await waitForEnd(*program, remaining);
      } else if (count <= 0) {
        (void)co_await foundation::withTimeout(clock_, remaining, foundation::waitUntilReadable(*program->output));
      }
    } catch (const boost::system::system_error& failure) {
      if (!isCancellation(failure)) throw;
      co_return fail(Case::cancelled);
    }
  }
}

boost::asio::awaitable<bool> MacOSVodiDUDLoginProcess::waitForEnd(Program& program,
                                                                  foundation::Clock::Duration timeout) {
  if (terminationOf(program.child)) co_return true;
  auto pidDescriptor = foundation::waitableDuplicate(strand(), program.child.pidDescriptor());
  if (pidDescriptor) {
    (void)co_await foundation::withTimeout(clock_, timeout, foundation::waitUntilReadable(*pidDescriptor));
  } else {
    co_await clock_.sleepFor(timeout);
  }
  co_return terminationOf(program.child).has_value();
}

boost::asio::awaitable<bool> MacOSVodiDUDLoginProcess::terminate() {
  ++terminations_;
  const std::shared_ptr<Program> program = process_;
  if (!program) co_return true;
  program->terminating = true;
  if (!terminationOf(program->child)) (void)program->child.sendSignal(SIGTERM);
  bool ended = false;
  bool cancelled = false;
  try {
    ended = co_await waitForEnd(*program, kLoginTerminationWait);
  } catch (const boost::system::system_error& failure) {
    if (!isCancellation(failure)) throw;
    cancelled = true;
  }
  if (!ended) {
    if (!terminationOf(program->child)) (void)program->child.sendSignal(SIGKILL);
    if (!cancelled) {
      try {
        ended = co_await waitForEnd(*program, kLoginTerminationWait);
      } catch (const boost::system::system_error& failure) {
        if (!isCancellation(failure)) throw;
      }
    }
    ended = ended || terminationOf(program->child).has_value();
  }
  if (!ended) co_return false;
  if (process_ == program) process_.reset();
  co_return true;
}

}  // namespace wayfern
