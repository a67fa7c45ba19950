#pragma once
// The application's end of the owned browser runtime's process-lifecycle protocol, for one runtime
// generation. It serves "guard.sock" in a private directory of its own; every pinned Node process the
// agent runtime starts for the owned browser registers there through its process-guard child, the
// lifecycle helper. For each connection the service proves who is calling (same user, the helper's and
// its Node parent's executables ours and hardened, the parent running the pinned Node), checks the
// register frame against the generation and the nonce, records both processes by process descriptor,
// watches both for exit and keeps the registration until the helper reported "closed", closed its
// connection and both processes have ended.
//
// When the runtime ends: `seal` tells every registered helper to shut down and refuses new ones,
// `awaitRegisteredExits` waits for every registration to finish, `shutdown` kills what is still alive
// through its process descriptor (never a later process with the same id) and reports the outcome, and
// `stop` ends the listener, every connection and every observer and waits until all the service's work
// has ended.
//
// Threads: a pool of the service's own runs the accept loop (polling every 100 ms), one handler per
// connection and the observers' handlers; one lock guards every mutable field of the service and its
// registrations, never held across a wait, read or check of code.
#include <sys/types.h>

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <set>
#include <string>
#include <vector>

#include "app/browser_integration/owned_runtime/lifecycle/completion_group.hpp"
#include "app/browser_integration/owned_runtime/lifecycle/macos_owned_browser_process_lifecycle_failure.hpp"
#include "app/browser_integration/owned_runtime/lifecycle/process_exit_watch.hpp"
#include "app/browser_integration/owned_runtime/lifecycle/process_identity.hpp"
#include "foundation/text/uuid.hpp"

namespace boost::asio {
class thread_pool;
}

namespace foundation {
class Clock;
}

namespace wayfern {

class DescriptorReadSource;
class DescriptorReadSources;
class ExecutableIdentityCheck;

struct ShutdownOutcome {
  bool exitsConfirmed = false;        // no target is left whose exit is unconfirmed
  bool resourcesClosed = false;       // every registration finished its closed exchange and released its socket
  bool receiptLostAfterExit = false;  // every exit confirmed and socket released, some closed exchange incomplete
  friend bool operator==(const ShutdownOutcome&, const ShutdownOutcome&) = default;
};

struct ProcessLifecycleServiceOptions {
  // The register line's deadline and the connection's socket time-outs.
  std::chrono::milliseconds registrationDeadline{3000};
  ProcessExitWatch::QueueFactory makeExitQueue;  // empty: epoll_create1
  int workerCount = 6;
};

class MacOSOwnedBrowserProcessLifecycleService {
 public:
  using Failure = MacOSOwnedBrowserProcessLifecycleFailure;

  struct Endpoint {
    std::string socketPath;
    std::string nonce;  // 64 lowercase hexadecimal digits
  };

  enum class RegistrationState { pending, closed, unknown };

  // What a registration holds now, for the app-server process's diagnostics and for tests.
  struct RegistrationView {
    std::string id;
    RegistrationState state = RegistrationState::pending;
    bool receivedClosed = false;
    bool finishedConnection = false;
    bool transportReleased = false;
    std::set<pid_t> exitedProcesses;
    std::vector<pid_t> processes;  // the helper, then its Node parent
  };

  // `nodeURL`: the pinned Node executable of the verified artifacts, which the helper's parent must run.
  // `identityCheck`: proves the helper and Node are ours. Waits of `awaitRegisteredExits` and `shutdown`
  // run on `clock`.
  MacOSOwnedBrowserProcessLifecycleService(foundation::Uuid generation, std::filesystem::path nodeURL,
                                           std::shared_ptr<const ExecutableIdentityCheck> identityCheck,
                                           foundation::Clock& clock, ProcessLifecycleServiceOptions options = {});
  // Stops a service that was started, then ends its threads. Never call it from the service's own work.
  ~MacOSOwnedBrowserProcessLifecycleService();
  MacOSOwnedBrowserProcessLifecycleService(const MacOSOwnedBrowserProcessLifecycleService&) = delete;
  MacOSOwnedBrowserProcessLifecycleService& operator=(const MacOSOwnedBrowserProcessLifecycleService&) = delete;

  const std::string& generation() const { return generation_; }

  // Serves "<parentDirectory>/BrowserProcessLifecycle.XXXXXX/guard.sock". The parent must be a directory of
  // this user with mode 0700 exactly (else invalidProductRoot); a failed start leaves nothing behind.
  std::expected<Endpoint, Failure> start(const std::filesystem::path& parentDirectory);

  // No more registrations; every pending registered helper gets "shutdown" once. Idempotent.
  void seal();
  // Until every registration finished (closed, connection ended, both processes exited); polls every 20 ms.
  // invalidTimeout outside 1..300,000 ms, notStarted, notSealed, closureUnknown, timedOut. A cancelled
  // caller ends it with the cancellation's exception.
  boost::asio::awaitable<std::expected<void, Failure>> awaitRegisteredExits(std::int64_t timeoutMilliseconds);
  // Kills every registered process not known to have exited, once, then confirms the exits every 25 ms
  // until the time limit. Never fails: a bad limit or a cancelled caller gives all false.
  boost::asio::awaitable<ShutdownOutcome> shutdown(std::int64_t timeoutMilliseconds);
  // Ends the listener, every connection and every observer, and blocks until all of it has ended. Never
  // from the service's own work.
  void stop();

  std::vector<RegistrationView> registrations() const;

 private:
  struct Registration;
  using RegistrationPointer = std::shared_ptr<Registration>;

  void acceptConnections(std::string socketPath, std::filesystem::path directory, std::string nonce);
  // Waits the back-off after a resource failure (not once stopped) and doubles it up to a second.
  void backOffAfterResourceFailure(std::chrono::milliseconds& backOff);
  void handleRegistration(int connection, const std::string& nonce);
  std::expected<void, Failure> registerConnection(int connection, const std::string& nonce,
                                                  RegistrationPointer& created, std::string& registrationId);
  std::expected<std::string, Failure> readRegistration(int connection) const;
  void observeProcessExits(const RegistrationPointer& registration);
  void collectProcessExits(const RegistrationPointer& registration);
  void readLifetime(const RegistrationPointer& registration);
  std::expected<void, Failure> receiveLifetimeBytes(Registration& registration, std::string_view bytes);
  std::expected<void, Failure> finishConnection(Registration& registration);
  void releaseTransport(const RegistrationPointer& registration);
  // Under the lock.
  void removeFinishedRegistration(const RegistrationPointer& registration);
  void closePeerLocked(int connection);

  const std::string generation_;
  const std::filesystem::path nodeURL_;
  const std::shared_ptr<const ExecutableIdentityCheck> identityCheck_;
  foundation::Clock& clock_;
  const ProcessLifecycleServiceOptions options_;
  CompletionGroup completion_;
  std::counting_semaphore<> listenerWake_{0};
  mutable std::mutex lock_;
  std::unique_ptr<boost::asio::thread_pool> queue_;
  std::shared_ptr<DescriptorReadSources> sources_;
  // Guarded by `lock_`.
  struct Guarded {
    int listener = -1;
    std::set<int> peers;  // accepted connections not closed yet
    std::map<std::string, RegistrationPointer, std::less<>> registrations;
    bool started = false;
    bool sealed = false;
    bool stopped = false;
  };
  Guarded guarded_;
};

}  // namespace wayfern
