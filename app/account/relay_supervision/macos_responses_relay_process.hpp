#pragma once
// The supervisor of the responses relay child: launches it with its fixed command line and environment,
// waits for its readiness line, reports an end it was not asked for once to its owner, and ends it with
// SIGTERM and, if need be, SIGKILL.
//
// An actor: all state lives on its strand. The child's end is watched on a duplicate of its pidfd
// through the io_context, so no thread blocks on it; the watcher holds the supervisor and the child
// weakly and does nothing once either is gone. Standard error is drained from the first byte, so the
// child never stalls on a full pipe. Destroying the supervisor kills and reaps a child that still runs.
//
// Not built yet: the check of the relay program and its version, the reading of its diagnostic lines
// (standard error is drained and dropped for now) and its control channel.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/relay_supervision/macos_responses_relay_process_configuration.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_responses_relay.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/child_process.hpp"

namespace wayfern {

class MacOSResponsesRelayProcess final : public VadedResponsesRelay,
                                         public foundation::Actor,
                                         public std::enable_shared_from_this<MacOSResponsesRelayProcess> {
 public:
  // Receives the relay's diagnostics, on any thread.
  using DiagnosticHandler = std::function<void(std::string)>;

  // Starts nothing. `recoveryMediaDirectory`, when given, is passed to the relay as it is.
  static std::shared_ptr<MacOSResponsesRelayProcess> create(const boost::asio::any_io_executor& executor,
                                                            foundation::Clock& clock,
                                                            MacOSResponsesRelayProcessConfiguration configuration,
                                                            std::optional<std::filesystem::path> recoveryMediaDirectory,
                                                            DiagnosticHandler diagnosticHandler);

  // Fails with responsesRelayAlreadyRunning while a child is current, responsesRelayLaunchFailed,
  // responsesRelayReadinessInvalid, responsesRelayReadinessTimedOut, responsesRelayExited (the child
  // ended before its readiness was accepted; -1 when it closed its output but did not end) or
  // operationCancelled. After a failure no child is left, unless SIGKILL itself failed.
  boost::asio::awaitable<std::expected<std::string, VadedAppServerFailure>> start(
      UnexpectedExitHandler onUnexpectedExit) override;
  boost::asio::awaitable<bool> terminateChild() override;
  boost::asio::awaitable<std::optional<std::int32_t>> childProcessIdentifier() override;

 private:
  struct ConstructionToken {};

 public:
  MacOSResponsesRelayProcess(ConstructionToken, const boost::asio::any_io_executor& executor, foundation::Clock& clock,
                             MacOSResponsesRelayProcessConfiguration configuration,
                             std::optional<std::filesystem::path> recoveryMediaDirectory,
                             DiagnosticHandler diagnosticHandler);

 private:
  // One launch of the relay. Strand-only, like everything else here.
  struct Child {
    explicit Child(platform::ChildProcess launched) : process(std::move(launched)) {}
    platform::ChildProcess process;
    UnexpectedExitHandler unexpectedExitHandler;
    bool expectedTermination = false;
    bool readinessAccepted = false;
  };

  std::vector<std::string> arguments() const;
  // Launches the child and makes it the current one.
  std::expected<std::shared_ptr<Child>, VadedAppServerFailure> launch(UnexpectedExitHandler onUnexpectedExit);
  // Drains its standard error, watches for its end and readies its control pipe.
  std::expected<void, VadedAppServerFailure> attach(const std::shared_ptr<Child>& child);
  boost::asio::awaitable<std::expected<std::string, VadedAppServerFailure>> awaitReadiness(
      const std::shared_ptr<Child>& child);
  // Ends `child` if it is still the current one: SIGTERM, a wait, SIGKILL, another wait. Whether it ended.
  boost::asio::awaitable<bool> stop(std::shared_ptr<Child> child);
  // Whether the child has ended (it is reaped then), waiting up to the time-out for it.
  boost::asio::awaitable<bool> waitForEnd(Child& child, std::int32_t timeoutMilliseconds);
  // The child's end as the watcher saw it: release it, then tell the owner if nobody asked for it.
  void handleTermination(const std::shared_ptr<Child>& child);
  void release(const std::shared_ptr<Child>& child);

  static boost::asio::awaitable<void> watchForEnd(std::weak_ptr<MacOSResponsesRelayProcess> supervisor,
                                                  std::weak_ptr<Child> child,
                                                  boost::asio::posix::stream_descriptor pidDescriptor);

  foundation::Clock& clock_;
  const MacOSResponsesRelayProcessConfiguration configuration_;
  const std::optional<std::filesystem::path> recoveryMediaDirectory_;
  // Kept for the diagnostics reader; nothing reports to it yet.
  const DiagnosticHandler diagnosticHandler_;
  std::shared_ptr<Child> process_;
};

}  // namespace wayfern
