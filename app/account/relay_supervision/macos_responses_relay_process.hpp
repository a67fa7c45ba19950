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
// The control channel: one command at a time on the child's standard input, one acknowledgement per
// command on its standard output. Ids and the maker credential's epoch start again with each launch.
// An exchange that wrote bytes and then failed without a known outcome leaves the channel uncertain
// for the rest of that child's life. Waits are event-driven (readiness of the non-blocking pipe ends)
// with a 5-second deadline each for the channel and for the exchange.
//
// Standard error carries the relay's diagnostic lines: the diagnostics reader takes them from the first
// byte, and takes a final drain once the child has ended.
//
// Before each launch the program is proven by the bundle verifier (when the configuration has one) and
// asked for its version ("--version"), which must be exactly the relay's version line; the version
// probe and the launch run the file the verifier opened.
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

#include "app/account/relay_supervision/macos_responses_relay_diagnostics.hpp"
#include "app/account/relay_supervision/macos_responses_relay_process_configuration.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_responses_relay.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "libs/relay_control/responses_relay_control_command.hpp"
#include "platform/child_process.hpp"

namespace wayfern {

class MacOSResponsesRelayProcess final : public VadedResponsesRelay,
                                         public foundation::Actor,
                                         public std::enable_shared_from_this<MacOSResponsesRelayProcess> {
 public:
  // Receives every diagnostic record and channel failure, on any thread.
  using DiagnosticHandler = MacOSResponsesRelayDiagnostics::Handler;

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

  using ControlResult = std::expected<void, ResponsesRelayControlChannelFailure>;
  template <typename T>
  using ControlValue = std::expected<T, ResponsesRelayControlChannelFailure>;

  // One exchange with whichever child is current and ready.
  boost::asio::awaitable<ControlResult> sendControlCommand(ResponsesRelayControlRequest request);
  // The maker credential's two-step rotation: prepare gives the epoch that commit or abort names.
  boost::asio::awaitable<ControlValue<std::uint64_t>> prepareCorvaneCredential(std::string accessToken);
  boost::asio::awaitable<ControlResult> commitCorvaneCredential(std::uint64_t epoch);
  boost::asio::awaitable<ControlResult> clearCorvaneCredential();
  // The epoch the recovery began under, which its end names again.
  boost::asio::awaitable<ControlValue<std::uint64_t>> beginMediaRecovery(ResponsesRelayMediaRecovery recovery);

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
    // Waitable duplicates of the control pipe ends; the readiness line arrives on `output` too.
    std::optional<boost::asio::posix::stream_descriptor> input;
    std::optional<boost::asio::posix::stream_descriptor> output;
    // The reader of standard error, and the watch that hands it each readable moment.
    std::shared_ptr<MacOSResponsesRelayDiagnostics> diagnostics;
    std::shared_ptr<boost::asio::posix::stream_descriptor> diagnosticsWatch;
  };

  std::vector<std::string> arguments() const;
  // The program to run: the verified file, or the configured path when there is no verifier.
  boost::asio::awaitable<std::expected<platform::ExecutableFile, VadedAppServerFailure>> verifiedExecutable() const;
  // Runs the program with "--version" and checks its line.
  boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> probeVersion(platform::ExecutableFile executable);
  // Launches the child and makes it the current one.
  std::expected<std::shared_ptr<Child>, VadedAppServerFailure> launch(const platform::ExecutableFile& executable,
                                                                     UnexpectedExitHandler onUnexpectedExit);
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

  // One exchange with `expected` (the current child when null), on the strand.
  boost::asio::awaitable<ControlResult> exchange(ResponsesRelayControlRequest request, std::shared_ptr<Child> expected);
  // Writes the line and reads the acknowledgement, counting what was written.
  void wakeControlWaiters();
  boost::asio::awaitable<ControlValue<ResponsesRelayControlAcknowledgement>> transfer(const std::shared_ptr<Child>& child,
                                                                                     const std::string& line,
                                                                                     std::size_t& written);
  // Runs `request` as an exchange with the current child and then `onApplied` if it is still current.
  template <typename Applied>
  boost::asio::awaitable<ControlResult> exchangeWithCurrent(ResponsesRelayControlRequest request, Applied onApplied);

  static boost::asio::awaitable<void> watchDiagnostics(std::shared_ptr<MacOSResponsesRelayDiagnostics> diagnostics,
                                                       std::shared_ptr<boost::asio::posix::stream_descriptor> watch,
                                                       int descriptor);
  static boost::asio::awaitable<void> watchForEnd(std::weak_ptr<MacOSResponsesRelayProcess> supervisor,
                                                  std::weak_ptr<Child> child,
                                                  boost::asio::posix::stream_descriptor pidDescriptor);

  foundation::Clock& clock_;
  const MacOSResponsesRelayProcessConfiguration configuration_;
  const std::optional<std::filesystem::path> recoveryMediaDirectory_;
  const DiagnosticHandler diagnosticHandler_;
  std::shared_ptr<Child> process_;
  // The control channel of the current launch.
  bool controlBusy_ = false;
  // Exchanges waiting for the channel; woken to look again when an exchange ends or a child launches.
  std::vector<std::shared_ptr<foundation::OneShot<bool>>> controlWaiters_;
  bool controlUncertain_ = false;
  std::uint64_t controlSequence_ = 0;
  std::uint64_t corvaneEpoch_ = 0;
};

}  // namespace wayfern
