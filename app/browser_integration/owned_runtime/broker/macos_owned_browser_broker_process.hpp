#pragma once
// The supervisor of one runtime generation's connection broker: the provider executable in broker mode,
// a child of the application. It owns the listening socket "broker.sock" in the generation directory
// and hands it to every child it starts as descriptor 0, reads the child's readiness line, logs its
// diagnostic events, restarts it with growing delays (1, 2, 4 ... 30 s; 1 s again after a child that
// lived 60 s) once a ready child exits unasked, ends it with SIGTERM and then SIGKILL, and finally
// removes the socket while it is still its own.
//
// An actor: all state lives on its strand; a method that waits lets queued ones run meanwhile, and
// re-checks what it depends on after each wait. The child's end is watched on a duplicate of its pidfd;
// the watch and the recovery loop hold the broker weakly and end quietly once it is released.
// Releasing the broker kills a child that still runs; it never removes the socket file.
#include <sys/stat.h>
#include <sys/types.h>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/browser_integration/owned_runtime/broker/broker_socket.hpp"
#include "app/browser_integration/owned_runtime/broker/macos_owned_browser_broker_failure.hpp"
#include "app/browser_integration/owned_runtime/launch/file_identity.hpp"
#include "app/browser_integration/owned_runtime/launch/macos_owned_browser_broker_binding.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/environment.hpp"

namespace platform {
class ExecutableFile;
class SystemLog;
}  // namespace platform

namespace wayfern {

class MacOSOwnedBrowserBrokerProcess final : public foundation::Actor,
                                             public std::enable_shared_from_this<MacOSOwnedBrowserBrokerProcess> {
 public:
  template <typename T>
  using Result = std::expected<T, MacOSOwnedBrowserBrokerFailure>;
  // Told of a ready child's unexpected exit (`exited` with its status), on the broker's strand.
  using UnexpectedExitHandler = std::function<void(MacOSOwnedBrowserBrokerFailure)>;

  struct Timings {
    std::chrono::milliseconds readiness{10'000};
    std::chrono::milliseconds readinessPoll{10};
    std::chrono::milliseconds termination{2'000};  // after SIGTERM
    std::chrono::milliseconds kill{1'000};         // after SIGKILL
    std::chrono::milliseconds firstRecoveryDelay{1'000};
    std::chrono::milliseconds longestRecoveryDelay{30'000};
    std::chrono::milliseconds stableLifetime{60'000};  // a child that lived this long restarts at once again
  };

  struct Configuration {
    std::filesystem::path providerURL;  // the prepared provider executable
    std::string providerSHA256;         // 64 lowercase hexadecimal digits
    std::filesystem::path rootURL;      // the launch's generation directory
    foundation::Uuid runtimeGeneration;
    std::string userHome;  // the child's HOME
    UnexpectedExitHandler onUnexpectedExit;
    // Where the child's session variables (DISPLAY, XDG_*, the bus) come from.
    platform::Environment environment = platform::Environment::process();
    Timings timings;
  };

  // Touches neither the file system nor any process. `clock` and `log` must outlive the broker.
  static std::shared_ptr<MacOSOwnedBrowserBrokerProcess> create(const boost::asio::any_io_executor& executor,
                                                                foundation::Clock& clock, platform::SystemLog& log,
                                                                Configuration configuration);

  // Constant from creation: readable from any thread.
  const MacOSOwnedBrowserBrokerBinding& binding() const { return binding_; }

  // Checks the configuration, the generation directory and the provider, makes or reuses the listener,
  // launches the child and accepts its readiness line. No failure is retried here.
  boost::asio::awaitable<Result<MacOSOwnedBrowserBrokerBinding>> start();
  // Ends the current child (the listener stays); a later start may start another on it.
  boost::asio::awaitable<Result<void>> pauseForShutdown();
  // Removes the socket file while it is still the one bound, and closes the listener.
  boost::asio::awaitable<Result<void>> closeListener();
  // Refuses every later start and recovery, and cancels and awaits a recovery loop under way.
  boost::asio::awaitable<void> stopRecovery();
  // Starts the recovery loop unless stopped or one is under way.
  boost::asio::awaitable<void> scheduleRecovery();

  // The current child's process id, for tests and figures.
  boost::asio::awaitable<std::optional<pid_t>> childProcessIdentifier();

 private:
  struct ConstructionToken {};
  struct Child;

 public:
  MacOSOwnedBrowserBrokerProcess(ConstructionToken, const boost::asio::any_io_executor& executor,
                                 foundation::Clock& clock, platform::SystemLog& log, Configuration configuration);
  ~MacOSOwnedBrowserBrokerProcess();

 private:
  // Strand-only, like every field.
  boost::asio::awaitable<Result<MacOSOwnedBrowserBrokerBinding>> startOnStrand();
  boost::asio::awaitable<Result<void>> pauseOnStrand();
  Result<void> checkConfiguration() const;
  Result<struct stat> checkDirectory() const;
  Result<int> prepareListener(const struct stat& directory);
  Result<std::shared_ptr<Child>> launch(int listener, const platform::ExecutableFile& executable);
  std::vector<std::string> childEnvironment() const;
  boost::asio::awaitable<Result<void>> awaitReadiness(std::shared_ptr<Child> child);
  boost::asio::awaitable<bool> waitForEnd(std::shared_ptr<Child> child, std::chrono::milliseconds timeout);
  void release(const std::shared_ptr<Child>& child);
  void handleTermination(const std::shared_ptr<Child>& child);
  void scheduleRecoveryOnStrand();
  void logRecoveryFailure(const MacOSOwnedBrowserBrokerFailure& failure);

  static boost::asio::awaitable<void> runRecovery(std::weak_ptr<MacOSOwnedBrowserBrokerProcess> broker);
  static boost::asio::awaitable<void> watchForEnd(std::weak_ptr<MacOSOwnedBrowserBrokerProcess> broker,
                                                  std::weak_ptr<Child> child,
                                                  boost::asio::posix::stream_descriptor pidDescriptor);

  foundation::Clock& clock_;
  platform::SystemLog& log_;
  const Configuration configuration_;
  const MacOSOwnedBrowserBrokerBinding binding_;
  std::shared_ptr<Child> process_;
  bool stopped_ = false;
  std::optional<foundation::OwnedTask<void>> recoveryTask_;
  bool recoveryPending_ = false;
  foundation::Clock::Duration recoveryDelay_;
  std::optional<BrokerListener> listener_;
  std::optional<FileIdentity> directoryIdentity_;
};

}  // namespace wayfern
