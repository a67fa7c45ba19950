#pragma once
// OfficeToolsInstallationHandle: the one place that knows whether the office document tools are usable.
// It runs one preparation at a time (the installer, then the plugin's registration with the agent
// runtime) and publishes its `phase`. Started once at launch after the agent runtime has started, and on
// request from the settings page; stopped at termination. A main-thread object: every member is read
// and written on `mainExecutor`, where every operation runs. The installer's progress may come from any
// thread and reaches the phase newest first: values the main thread had no time for are dropped.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include "app/agent_tools/office_tools/handle/office_tools_installation_phase.hpp"
#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_installation.hpp"
#include "foundation/concurrency/observer_list.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class AgentExtensionSettingsHandle;

class OfficeToolsInstallationHandle : public std::enable_shared_from_this<OfficeToolsInstallationHandle> {
 public:
  // Called from any thread, never blocks.
  using ProgressSink = std::function<void(MacOSOfficeToolsProgress)>;
  using InstallResult = std::expected<MacOSOfficeToolsInstallation, MacOSOfficeToolsFailure>;
  // One installer run; cancelled through the awaiting task's cancellation.
  using Installer = std::function<boost::asio::awaitable<InstallResult>(ProgressSink)>;
  // The installer, made on first use and kept; fails with the reason none can be made.
  using MakeInstaller = std::function<std::expected<Installer, std::string>()>;
  using RegisterPlugin = std::function<boost::asio::awaitable<std::expected<void, OfficeToolsInstallationFailure>>(
      MacOSOfficeToolsInstallation, std::shared_ptr<AgentExtensionSettingsHandle>)>;
  // A run's failure other than a cancellation, once, before the phase shows it.
  using ReportFailure = std::function<void(const OfficeToolsInstallationFailure&)>;

  struct Dependencies {
    boost::asio::any_io_executor mainExecutor;
    MakeInstaller makeInstaller;     // required
    RegisterPlugin registerPlugin;   // required
    ReportFailure reportFailure;     // none: nothing reported
  };

  explicit OfficeToolsInstallationHandle(Dependencies dependencies);
  OfficeToolsInstallationHandle(const OfficeToolsInstallationHandle&) = delete;
  OfficeToolsInstallationHandle& operator=(const OfficeToolsInstallationHandle&) = delete;

  const boost::asio::any_io_executor& mainExecutor() const { return mainExecutor_; }
  // Observed: a change tells the observers.
  const OfficeToolsInstallationPhase& phase() const { return phase_; }
  std::uint64_t addObserver(std::function<void()> observer) { return observers_.add(std::move(observer)); }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

  bool hasTask() const { return run_.has_value(); }
  std::optional<foundation::Uuid> operationID() const {
    return run_ ? std::optional(run_->operationID) : std::nullopt;
  }
  // The runtime and plugin of the last successful install; never cleared.
  const std::optional<MacOSOfficeToolsInstallation>& installation() const { return installation_; }
  bool isStopping() const { return isStopping_; }
  bool startupAttempted() const { return startupAttempted_; }

  // "startup" from the launch step, "settings" from the settings page; the run does not depend on it.
  void startInstallation(std::shared_ptr<AgentExtensionSettingsHandle> extensions, std::string_view trigger);
  // The launch step, each time the agent runtime has started: the first time only (and not while
  // stopping) it starts a run with the trigger "startup".
  void agentRuntimeStarted(std::shared_ptr<AgentExtensionSettingsHandle> extensions);
  // The settings page's cancel: only a run that is still preparing.
  void cancel();
  // Termination: no later run starts; a run that is still preparing is cancelled, a registration is left
  // to finish.
  void beginStopping();
  // `beginStopping`, then the end of the running task; the failure of its final phase, if any.
  boost::asio::awaitable<std::optional<OfficeToolsInstallationFailure>> stop();

 private:
  struct LatestProgress;
  // The running preparation: present from `startInstallation` until the run's last step.
  struct Run {
    foundation::Uuid operationID;
    std::shared_ptr<boost::asio::cancellation_signal> cancellation;
    std::shared_ptr<foundation::SharedOutcome<bool>> ended;
    bool cancelRequested = false;
  };

  // Ends in the run's final phase; throws nothing.
  static boost::asio::awaitable<void> runPreparation(std::shared_ptr<OfficeToolsInstallationHandle> self,
                                                     foundation::Uuid operation,
                                                     std::shared_ptr<AgentExtensionSettingsHandle> extensions);
  // Fails with the run's failure, or with none when the run was cancelled.
  boost::asio::awaitable<std::expected<void, std::optional<OfficeToolsInstallationFailure>>> prepare(
      foundation::Uuid operation, std::shared_ptr<AgentExtensionSettingsHandle> extensions,
      std::shared_ptr<LatestProgress> progress);
  std::expected<Installer, std::string> installer();
  void publishProgress(const foundation::Uuid& operation, MacOSOfficeToolsProgress progress);
  void setPhase(OfficeToolsInstallationPhase phase);
  void endRun();

  const boost::asio::any_io_executor mainExecutor_;
  const MakeInstaller makeInstaller_;
  const RegisterPlugin registerPlugin_;
  const ReportFailure reportFailure_;

  OfficeToolsInstallationPhase phase_;
  std::optional<Run> run_;
  std::optional<Installer> installer_;
  std::optional<MacOSOfficeToolsInstallation> installation_;
  bool isStopping_ = false;
  bool startupAttempted_ = false;
  foundation::ObserverList observers_;
};

}  // namespace wayfern
