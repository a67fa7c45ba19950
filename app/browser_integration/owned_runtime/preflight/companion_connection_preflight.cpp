#include "app/browser_integration/owned_runtime/preflight/companion_connection_preflight.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "app/browser_integration/owned_runtime/preflight/preflight_pipe_drain.hpp"
#include "app/browser_integration/owned_runtime/provider_executable/verified_provider_executable.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/errno_text.hpp"
#include "foundation/text/utf8.hpp"
#include "platform/broken_pipe_signal.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kOutputLimit = 65'536;
constexpr std::size_t kErrorLimit = 4'096;
constexpr auto kPollPause = 10ms;
// Long enough for any child that SIGKILL reached; the wait returns as soon as it has gone.
constexpr auto kKilledChildWait = std::chrono::hours(1);
// As deep as the provider nests its reports; deeper text is no report.
constexpr std::size_t kReportDepth = 1'024;

VadedJSONValue makePreflightDiagnosis(std::string_view reason, std::optional<std::string> details = std::nullopt) {
  VadedJSONObject diagnosis{{"status", "needsDiagnosis"},
                            {"reason", reason},
                            {"stage", "companionConnectionPreflight"},
                            {"decisionRequired", true}};
  if (details) diagnosis.emplace("details", std::move(*details));
  return VadedJSONValue(std::move(diagnosis));
}

VadedJSONValue makePipeReadDiagnosis(const PreflightPipeDrainOutcome& outcome, std::string_view channel) {
  if (const auto* failed = std::get_if<PreflightPipeDrainOutcome::ReadFailed>(&outcome.value)) {
    return makePreflightDiagnosis("preflightPipeReadFailed",
                                  "channel=" + std::string(channel) + ",errno=" + std::to_string(failed->errorNumber));
  }
  return makePreflightDiagnosis("preflightResponseResourceLimit", "channel=" + std::string(channel));
}

std::string errnoDetails(int errorNumber) { return "errno=" + std::to_string(errorNumber); }

// The three pipes of a run: our ends, and the child's ends until it has its copies.
struct PreflightPipes {
  foundation::UniqueDescriptor inputRead, inputWrite, outputRead, outputWrite, errorRead, errorWrite;
};

void closePreflightPipes(PreflightPipes& pipes) {
  for (auto* end : {&pipes.inputRead, &pipes.inputWrite, &pipes.outputRead, &pipes.outputWrite, &pipes.errorRead,
                    &pipes.errorWrite}) {
    if (end->isOpen()) (void)end->close();
  }
}

// Both ends close-on-exec: the child gets its ends as its standard streams, and no other child any.
std::expected<PreflightPipes, int> makePreflightPipes() {
  PreflightPipes pipes;
  const std::array<std::pair<foundation::UniqueDescriptor*, foundation::UniqueDescriptor*>, 3> pairs{
      {{&pipes.inputRead, &pipes.inputWrite},
       {&pipes.outputRead, &pipes.outputWrite},
       {&pipes.errorRead, &pipes.errorWrite}}};
  for (const auto& [readEnd, writeEnd] : pairs) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(errno);
    *readEnd = foundation::UniqueDescriptor(ends[0]);
    *writeEnd = foundation::UniqueDescriptor(ends[1]);
  }
  return pipes;
}

// Our three ends never block; the error number of the first that cannot be made so.
std::optional<int> makeNonBlocking(const PreflightPipes& pipes) {
  for (const auto* end : {&pipes.inputWrite, &pipes.outputRead, &pipes.errorRead}) {
    const int flags = ::fcntl(end->get(), F_GETFL);
    if (flags < 0 || ::fcntl(end->get(), F_SETFL, flags | O_NONBLOCK) != 0) return errno;
  }
  // Linux has no per-descriptor SIGPIPE switch: with the signal ignored, a write to an input whose
  // reader has gone fails with EPIPE instead of ending the application.
  platform::ignoreBrokenPipeSignal();
  return std::nullopt;
}

std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& environment) {
  std::vector<std::string> entries;
  for (const auto& [name, value] : environment) {
    if (name != "LANG") entries.push_back(name + "=" + value);
  }
  entries.emplace_back("LANG=en_US.UTF-8");
  return entries;
}

// The provider's report when the output is one JSON object line whose "status" agrees with how the
// child ended; nothing otherwise.
std::optional<VadedJSONValue> acceptedReport(std::string_view output, const platform::ChildTermination& termination) {
  if (output.empty() || output.back() != '\n') return std::nullopt;
  const std::string_view line = output.substr(0, output.size() - 1);
  if (line.find('\n') != std::string_view::npos) return std::nullopt;
  const foundation::JsonReadOptions options{.maximumDepth = kReportDepth,
                                            .duplicateMembers = foundation::DuplicateMemberPolicy::keepLast,
                                            .allowScalarTopLevel = true};
  auto report = foundation::readJson(line, options);
  if (!report || report->ifObject() == nullptr) return std::nullopt;
  const std::string* status = report->findString("status");
  if (status == nullptr || termination.kind != platform::ChildTermination::Kind::exited) return std::nullopt;
  const bool ran = *status == "ready" || *status == "needsDiagnosis";
  const bool accepted = (termination.status == 0 && ran) || (termination.status == 1 && *status == "failed");
  if (!accepted) return std::nullopt;
  return std::move(*report);
}

boost::asio::awaitable<bool> isCancelled() {
  co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
}

// One run from its launch on: the child, our ends of its pipes and what it has written. Whatever way the
// run ends, the child is ended and reaped and every descriptor closed before the value goes back.
class PreflightRun {
 public:
  PreflightRun(foundation::Clock& clock, foundation::ContinuousClock::time_point deadline, PreflightPipes pipes,
               platform::ChildProcess child)
      : clock_(clock), deadline_(deadline), pipes_(std::move(pipes)), child_(std::move(child)) {}
  PreflightRun(const PreflightRun&) = delete;
  PreflightRun& operator=(const PreflightRun&) = delete;
  ~PreflightRun() {
    endChild();
    closePreflightPipes(pipes_);
  }

  boost::asio::awaitable<VadedJSONValue> run(std::string source) {
    // The child's copies of its ends: once they are gone, the child's end is the end of the pipes.
    (void)pipes_.inputRead.close();
    (void)pipes_.outputWrite.close();
    (void)pipes_.errorWrite.close();

    source.push_back('\n');
    std::size_t written = 0;
    while (written < source.size()) {
      if (auto stopped = co_await interruption()) co_return std::move(*stopped);
      const ssize_t count = ::write(pipes_.inputWrite.get(), source.data() + written, source.size() - written);
      if (count > 0) {
        written += static_cast<std::size_t>(count);
        continue;
      }
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && errno != EAGAIN) {
        const int error = errno;
        endChild();
        co_return makePreflightDiagnosis("preflightInputFailed",
                                         errnoDetails(error) + ",writtenBytes=" + std::to_string(written));
      }
      // A child that writes before it reads must not wait for us while we wait for it.
      if (auto failed = drainBoth()) co_return std::move(*failed);
      if (!co_await pause()) co_return cancelled();
    }
    if (pipes_.inputWrite.close() != 0) {
      const int error = errno;
      endChild();
      co_return makePreflightDiagnosis("preflightInputFailed",
                                       "closing the input failed: " + foundation::errnoText(error));
    }

    for (;;) {
      if (auto failed = drainBoth()) co_return std::move(*failed);
      if (auto stopped = co_await interruption()) co_return std::move(*stopped);
      if (pollEnd()) break;
      if (!co_await pause()) co_return cancelled();
    }
    // What the child wrote just before it exited.
    if (auto failed = drainBoth()) co_return std::move(*failed);
    if (co_await isCancelled()) co_return cancelled();
    if (pastDeadline()) co_return makePreflightDiagnosis("preflightTimedOut");
    if (auto report = acceptedReport(output_, *termination_)) co_return std::move(*report);
    co_return makePreflightDiagnosis("preflightResponseInvalid",
                                     "exitStatus=" + std::to_string(termination_->status) +
                                         ",stderr=" + foundation::text::replacingInvalidUTF8(error_));
  }

 private:
  bool pastDeadline() const { return clock_.continuousNow() >= deadline_; }

  VadedJSONValue cancelled() {
    endChild();
    return makePreflightDiagnosis("preflightCancelled");
  }

  // Cancellation wins over a deadline passed at the same moment; either ends the child.
  boost::asio::awaitable<std::optional<VadedJSONValue>> interruption() {
    if (co_await isCancelled()) co_return cancelled();
    if (!pastDeadline()) co_return std::nullopt;
    endChild();
    co_return makePreflightDiagnosis("preflightTimedOut");
  }

  // False when cancellation cut the pause short.
  boost::asio::awaitable<bool> pause() {
    try {
      co_await clock_.sleepUntilContinuous(clock_.continuousNow() + kPollPause);
    } catch (const boost::system::system_error& failure) {
      if (failure.code() != boost::asio::error::operation_aborted) throw;
      co_return false;
    }
    co_return true;
  }

  // Standard output, then standard error; the diagnosis of the first that cannot be drained.
  std::optional<VadedJSONValue> drainBoth() {
    auto outcome = drainPreflightPipe(pipes_.outputRead.get(), output_, kOutputLimit);
    std::string_view channel = "stdout";
    if (outcome.drained()) {
      outcome = drainPreflightPipe(pipes_.errorRead.get(), error_, kErrorLimit);
      channel = "stderr";
    }
    if (outcome.drained()) return std::nullopt;
    endChild();
    return makePipeReadDiagnosis(outcome, channel);
  }

  // Whether the child has ended (and is reaped).
  bool pollEnd() {
    if (!termination_) {
      auto polled = child_.waitForExit(0ms);
      if (polled && *polled) termination_ = **polled;
    }
    return termination_.has_value();
  }

  void endChild() {
    if (pollEnd()) return;
    (void)child_.sendSignal(SIGKILL);
    auto waited = child_.waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(kKilledChildWait));
    if (waited && *waited) termination_ = **waited;
  }

  foundation::Clock& clock_;
  const foundation::ContinuousClock::time_point deadline_;
  PreflightPipes pipes_;
  platform::ChildProcess child_;
  std::optional<platform::ChildTermination> termination_;
  std::string output_;
  std::string error_;
};

}  // namespace

boost::asio::awaitable<VadedJSONValue> runCompanionConnectionPreflight(
    foundation::Clock& clock, std::filesystem::path executableURL, std::string expectedDigest,
    std::map<std::string, std::string> environment, std::string source, foundation::Clock::Duration timeout) {
  // Every way out must still end the child: no await may throw for the cancellation it reports.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  if (co_await isCancelled()) co_return makePreflightDiagnosis("preflightCancelled");
  if (timeout <= foundation::Clock::Duration::zero()) co_return makePreflightDiagnosis("preflightTimeoutInvalid");
  const auto deadline =
      clock.continuousNow() + std::chrono::duration_cast<foundation::ContinuousClock::duration>(timeout);
  if (source.size() > kLargestCompanionPreflightSource) co_return makePreflightDiagnosis("preflightSourceTooLarge");

  auto executable = openVerifiedProviderExecutable(executableURL, expectedDigest);
  if (!executable) {
    if (executable.error().kind == ProviderExecutableFailure::Kind::identityChanged) {
      co_return makePreflightDiagnosis("preflightProviderIdentityChanged");
    }
    co_return makePreflightDiagnosis("preflightProviderUnavailable", executable.error().description);
  }

  auto pipes = makePreflightPipes();
  if (!pipes) co_return makePreflightDiagnosis("preflightPipeConfigurationFailed", errnoDetails(pipes.error()));
  if (auto error = makeNonBlocking(*pipes)) {
    co_return makePreflightDiagnosis("preflightPipeConfigurationFailed", errnoDetails(*error));
  }
  if (co_await isCancelled()) co_return makePreflightDiagnosis("preflightCancelled");
  if (clock.continuousNow() >= deadline) co_return makePreflightDiagnosis("preflightTimedOut");

  auto launched = platform::ChildProcess::spawn(
      *executable, {std::string(kCompanionBrowserPreflightArgument)}, childEnvironment(environment),
      platform::ChildStandardStreams{pipes->inputRead.get(), pipes->outputWrite.get(), pipes->errorWrite.get()},
      platform::ProcessGroup::inherited, "/");
  if (!launched) co_return makePreflightDiagnosis("preflightLaunchFailed", launched.error().describe());
  PreflightRun run(clock, deadline, std::move(*pipes), std::move(*launched));
  co_return co_await run.run(std::move(source));
}

}  // namespace wayfern
