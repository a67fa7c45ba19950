// The service's operations at the runtime's end: seal, await the registered exits, kill what is left
// by process descriptor, stop.
#include <signal.h>
#include <sys/socket.h>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "app/browser_integration/owned_runtime/lifecycle/lifecycle_frames.hpp"
#include "app/browser_integration/owned_runtime/lifecycle/macos_owned_browser_process_lifecycle_service.hpp"
#include "app/browser_integration/owned_runtime/lifecycle/process_lifecycle_registration.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {
namespace {

using Failure = MacOSOwnedBrowserProcessLifecycleFailure;

constexpr std::int64_t kLongestTimeout = 300'000;
constexpr std::chrono::milliseconds kAwaitPoll{20};
constexpr std::chrono::milliseconds kShutdownPoll{25};

bool isValidTimeout(std::int64_t milliseconds) { return milliseconds >= 1 && milliseconds <= kLongestTimeout; }

}  // namespace

void MacOSOwnedBrowserProcessLifecycleService::seal() {
  std::lock_guard lock(lock_);
  if (guarded_.sealed) return;
  guarded_.sealed = true;
  for (const auto& [id, registration] : guarded_.registrations) {
    if (registration->state != RegistrationState::pending || !guarded_.peers.contains(registration->socket)) continue;
    if (!writeLifecycleFrame(processFrame("shutdown", generation_, id), registration->socket)) {
      registration->state = RegistrationState::unknown;
    }
  }
}

boost::asio::awaitable<std::expected<void, Failure>> MacOSOwnedBrowserProcessLifecycleService::awaitRegisteredExits(
    std::int64_t timeoutMilliseconds) {
  if (!isValidTimeout(timeoutMilliseconds)) co_return std::unexpected(Failure::invalidTimeout());
  const auto deadline = clock_.continuousNow() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    {
      std::lock_guard lock(lock_);
      if (!guarded_.started) co_return std::unexpected(Failure::notStarted());
      if (!guarded_.sealed) co_return std::unexpected(Failure::notSealed());
      for (const auto& [id, registration] : guarded_.registrations) {
        if (registration->state == RegistrationState::unknown) co_return std::unexpected(Failure::closureUnknown());
      }
      if (guarded_.registrations.empty()) co_return std::expected<void, Failure>{};
    }
    if (clock_.continuousNow() >= deadline) co_return std::unexpected(Failure::timedOut());
    co_await clock_.sleepUntilContinuous(clock_.continuousNow() + kAwaitPoll);
  }
}

boost::asio::awaitable<ShutdownOutcome> MacOSOwnedBrowserProcessLifecycleService::shutdown(
    std::int64_t timeoutMilliseconds) {
  if (!isValidTimeout(timeoutMilliseconds)) co_return ShutdownOutcome{};
  std::vector<RegistrationPointer> snapshot;
  {
    std::lock_guard lock(lock_);
    for (const auto& [id, registration] : guarded_.registrations) snapshot.push_back(registration);
  }
  const auto exited = [this](const Registration& registration, const ProcessIdentity& target) {
    std::lock_guard lock(lock_);
    return registration.exitedProcesses.contains(target.pid);
  };
  // One kill per target not known to have ended; only its own descriptor can reach it.
  for (const auto& registration : snapshot) {
    for (const ProcessIdentity& target : registration->processes) {
      if (!exited(*registration, target)) static_cast<void>(signalProcess(target, SIGKILL));
    }
  }
  const auto deadline = clock_.continuousNow() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    bool unconfirmed = false;
    for (const auto& registration : snapshot) {
      for (const ProcessIdentity& target : registration->processes) {
        if (!exited(*registration, target) && signalProcess(target, 0) != ProcessProbe::gone) unconfirmed = true;
      }
    }
    bool resourcesClosed = true;
    bool receiptLost = !snapshot.empty();
    {
      std::lock_guard lock(lock_);
      for (const auto& registration : snapshot) {
        resourcesClosed = resourcesClosed && registration->state == RegistrationState::closed &&
                          registration->receivedClosed && registration->finishedConnection &&
                          registration->transportReleased && registration->input.empty();
        receiptLost = receiptLost && registration->processes.size() == 2 && registration->transportReleased &&
                      registration->state != RegistrationState::pending;
      }
      receiptLost = receiptLost && guarded_.sealed;
    }
    if (!unconfirmed && resourcesClosed) co_return ShutdownOutcome{true, true, false};
    if (!unconfirmed && receiptLost) co_return ShutdownOutcome{true, false, true};
    if (clock_.continuousNow() >= deadline) co_return ShutdownOutcome{!unconfirmed, resourcesClosed, false};
    try {
      co_await clock_.sleepUntilContinuous(clock_.continuousNow() + kShutdownPoll);
    } catch (const boost::system::system_error& error) {
      if (error.code() != boost::asio::error::operation_aborted) throw;
      co_return ShutdownOutcome{};
    }
  }
}

void MacOSOwnedBrowserProcessLifecycleService::stop() {
  {
    std::lock_guard lock(lock_);
    guarded_.sealed = true;
    guarded_.stopped = true;
    for (const auto& [id, registration] : guarded_.registrations) {
      if (registration->state == RegistrationState::pending) registration->state = RegistrationState::unknown;
      if (registration->socketObserver) registration->socketObserver->cancel();
      if (registration->exitObserver) registration->exitObserver->cancel();
    }
    if (guarded_.listener >= 0) ::shutdown(guarded_.listener, SHUT_RDWR);
    for (const int peer : guarded_.peers) ::shutdown(peer, SHUT_RDWR);
  }
  listenerWake_.release();
  completion_.wait();
}

std::vector<MacOSOwnedBrowserProcessLifecycleService::RegistrationView>
MacOSOwnedBrowserProcessLifecycleService::registrations() const {
  std::lock_guard lock(lock_);
  std::vector<RegistrationView> views;
  for (const auto& [id, registration] : guarded_.registrations) {
    RegistrationView view{id,
                          registration->state,
                          registration->receivedClosed,
                          registration->finishedConnection,
                          registration->transportReleased,
                          registration->exitedProcesses,
                          {}};
    for (const ProcessIdentity& process : registration->processes) view.processes.push_back(process.pid);
    views.push_back(std::move(view));
  }
  return views;
}

}  // namespace wayfern
