#include "app/browser_integration/owned_runtime/warm_up/macos_owned_browser_node_warmup.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>
#include <chrono>
#include <utility>

#include "foundation/concurrency/cancellation.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Outcome = MacOSOwnedBrowserNodeWarmup::Outcome;

constexpr auto kPollInterval = 10ms;

// Long enough for any child that SIGKILL reached; the wait returns as soon as it has gone.
constexpr auto kKilledChildWait = std::chrono::hours(1);

boost::asio::awaitable<bool> isCancelled() {
  co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
}

Outcome outcomeOfEnded(const platform::ChildTermination& termination) {
  const bool completed = termination.kind == platform::ChildTermination::Kind::exited && termination.status == 0;
  return completed ? Outcome::completed : Outcome::exitedUnsuccessfully;
}

}  // namespace

std::optional<MacOSOwnedBrowserNodeWarmup::Outcome> MacOSOwnedBrowserNodeWarmup::outcomeFromRawValue(
    std::string_view rawValue) {
  return foundation::caseFromName<Outcome>(rawValue);
}

boost::asio::awaitable<MacOSOwnedBrowserNodeWarmup::Outcome> MacOSOwnedBrowserNodeWarmup::run(
    foundation::Clock& clock, std::filesystem::path node, foundation::Clock::Duration timeout) {
  // The decision below must still run once the coroutine is cancelled: its awaits may not throw for it.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  const auto start = clock.continuousNow();
  if (co_await isCancelled()) co_return Outcome::cancelled;

  const foundation::UniqueDescriptor nullDevice(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (nullDevice.get() < 0) co_return Outcome::launchFailed;
  const int null = nullDevice.get();
  auto launched = platform::ChildProcess::spawn(
      platform::ExecutableFile(std::move(node)), {"--input-type=module", "--eval", "void 0"}, {"LANG=en_US.UTF-8"},
      platform::ChildStandardStreams{null, null, null}, platform::ProcessGroup::inherited, "/");
  if (!launched) co_return Outcome::launchFailed;
  platform::ChildProcess& child = *launched;

  const auto deadline = start + std::chrono::duration_cast<foundation::ContinuousClock::duration>(timeout);
  std::optional<platform::ChildTermination> ended;
  for (;;) {
    auto polled = child.waitForExit(0ms);
    if (polled && *polled) ended = **polled;
    if (ended || !polled || co_await isCancelled() || clock.continuousNow() >= deadline) break;
    try {
      co_await clock.sleepUntilContinuous(clock.continuousNow() + kPollInterval);
    } catch (const boost::system::system_error& failure) {
      if (failure.code() != boost::asio::error::operation_aborted) throw;
      break;
    }
  }

  const bool cancelled = co_await isCancelled();
  if (!ended) {
    auto polled = child.waitForExit(0ms);
    if (polled && *polled) ended = **polled;
  }
  if (!ended) {
    // Killed through its process descriptor, then reaped here, so nothing of the run remains.
    (void)child.sendSignal(SIGKILL);
    (void)child.waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(kKilledChildWait));
    co_return cancelled ? Outcome::cancelled : Outcome::timedOut;
  }
  if (cancelled) co_return Outcome::cancelled;
  co_return outcomeOfEnded(*ended);
}

}  // namespace wayfern
