#include "app/browser_integration/owned_runtime/preflight/preflight_child_run.hpp"

#include <signal.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

#include "app/browser_integration/owned_runtime/preflight/companion_connection_preflight.hpp"
#include "app/browser_integration/owned_runtime/preflight/preflight_diagnosis.hpp"
#include "app/browser_integration/owned_runtime/preflight/preflight_pipe_drain.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/errno_text.hpp"
#include "foundation/text/utf8.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kOutputLimit = 65'536;
constexpr std::size_t kErrorLimit = 4'096;
constexpr auto kPollPause = 10ms;
// Far longer than a killed child takes to end on a loaded machine.
constexpr auto kKilledChildWait = 30s;
// As deep as the provider nests its reports; deeper text is no report.
constexpr std::size_t kReportDepth = 1'024;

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

// One run from its launch on: the child, our ends of its pipes and what it has written. Whatever way the
// run ends, the child is ended and reaped (or, past the kill's limit, handed to the child reaper) and every
// descriptor closed before the value goes back; the wait for a killed child's end holds no thread, as the
// run goes on an actor's strand.
class PreflightRun {
 public:
  PreflightRun(foundation::Clock& clock, foundation::ContinuousClock::time_point deadline, PreflightPipes pipes,
               platform::ChildProcess child)
      : clock_(clock), deadline_(deadline), pipes_(std::move(pipes)), child_(std::move(child)) {}
  PreflightRun(const PreflightRun&) = delete;
  PreflightRun& operator=(const PreflightRun&) = delete;
  // A run dropped before its end (its coroutine destroyed) must not wait either: a child still running is
  // killed by ChildProcess and left to the child reaper.
  ~PreflightRun() { closePreflightPipes(pipes_); }

  boost::asio::awaitable<VadedJSONValue> run(std::string source) {
    auto collecting = collect(std::move(source));
    auto value = co_await std::move(collecting);
    co_await endChild();
    co_return value;
  }

 private:
  // The run's value; the child may still be running when it is not its report.
  boost::asio::awaitable<VadedJSONValue> collect(std::string source) {
    // The child's copies of its ends: once they are gone, the child's end is the end of the pipes.
    (void)pipes_.inputRead.close();
    (void)pipes_.outputWrite.close();
    (void)pipes_.errorWrite.close();

    source.push_back('\n');
    std::size_t written = 0;
    while (written < source.size()) {
      const bool cancelledNow = co_await isPreflightCancelled();
      if (auto stopped = interruption(cancelledNow)) co_return std::move(*stopped);
      const ssize_t count = ::write(pipes_.inputWrite.get(), source.data() + written, source.size() - written);
      if (count > 0) {
        written += static_cast<std::size_t>(count);
        continue;
      }
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && errno != EAGAIN) {
        const int error = errno;
        co_return makePreflightDiagnosis("preflightInputFailed",
                                         errnoDetails(error) + ",writtenBytes=" + std::to_string(written));
      }
      // A child that writes before it reads must not wait for us while we wait for it.
      if (auto failed = drainBoth()) co_return std::move(*failed);
      if (!co_await pause()) co_return cancelled();
    }
    if (pipes_.inputWrite.close() != 0) {
      const int error = errno;
      co_return makePreflightDiagnosis("preflightInputFailed",
                                       "closing the input failed: " + foundation::errnoText(error));
    }

    for (;;) {
      if (auto failed = drainBoth()) co_return std::move(*failed);
      const bool cancelledNow = co_await isPreflightCancelled();
      if (auto stopped = interruption(cancelledNow)) co_return std::move(*stopped);
      if (pollEnd()) break;
      if (!co_await pause()) co_return cancelled();
    }
    // What the child wrote just before it exited.
    if (auto failed = drainBoth()) co_return std::move(*failed);
    if (co_await isPreflightCancelled()) co_return cancelled();
    if (pastDeadline()) co_return makePreflightDiagnosis("preflightTimedOut");
    if (auto report = acceptedReport(output_, *termination_)) co_return std::move(*report);
    co_return makePreflightDiagnosis("preflightResponseInvalid",
                                     "exitStatus=" + std::to_string(termination_->status) +
                                         ",stderr=" + foundation::text::replacingInvalidUTF8(error_));
  }

  bool pastDeadline() const { return clock_.continuousNow() >= deadline_; }

  static VadedJSONValue cancelled() { return makePreflightDiagnosis("preflightCancelled"); }

  // Cancellation wins over a deadline passed at the same moment.
  std::optional<VadedJSONValue> interruption(bool cancelledNow) const {
    if (cancelledNow) return cancelled();
    if (!pastDeadline()) return std::nullopt;
    return makePreflightDiagnosis("preflightTimedOut");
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

  // Kills a child still running and reaps it once it has ended, looking again after each pause. One that
  // the kill has not ended within the limit is left to the child reaper, as a dropped run leaves it.
  boost::asio::awaitable<void> endChild() {
    if (pollEnd()) co_return;
    (void)child_.sendSignal(SIGKILL);
    boost::asio::steady_timer lookAgain(co_await boost::asio::this_coro::executor);
    const auto giveUp = std::chrono::steady_clock::now() + kKilledChildWait;
    while (std::chrono::steady_clock::now() < giveUp) {
      auto polled = child_.waitForExit(0ms);
      // A child that cannot be waited for is gone from our hands; nothing more comes of looking.
      if (!polled) co_return;
      if (*polled) {
        termination_ = **polled;
        co_return;
      }
      lookAgain.expires_after(kPollPause);
      // Past the kill a cancellation has nothing left to stop: the pause takes none, so the child is reaped.
      auto pausing = lookAgain.async_wait(boost::asio::bind_cancellation_slot(
          boost::asio::cancellation_slot(), boost::asio::as_tuple(boost::asio::use_awaitable)));
      (void)co_await std::move(pausing);
    }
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

boost::asio::awaitable<bool> isPreflightCancelled() {
  co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
}

boost::asio::awaitable<VadedJSONValue> runPreflightChild(foundation::Clock& clock,
                                                         foundation::ContinuousClock::time_point deadline,
                                                         const platform::ExecutableFile& executable,
                                                         std::vector<std::string> environment, PreflightPipes pipes,
                                                         std::string source) {
  const platform::ChildStandardStreams streams{pipes.inputRead.get(), pipes.outputWrite.get(), pipes.errorWrite.get()};
  auto launched = platform::ChildProcess::spawn(executable, {std::string(kCompanionBrowserPreflightArgument)},
                                                environment, streams, platform::ProcessGroup::inherited, "/");
  if (!launched) {
    closePreflightPipes(pipes);
    co_return makePreflightDiagnosis("preflightLaunchFailed", launched.error().describe());
  }
  PreflightRun run(clock, deadline, std::move(pipes), std::move(*launched));
  co_return co_await run.run(std::move(source));
}

}  // namespace wayfern
