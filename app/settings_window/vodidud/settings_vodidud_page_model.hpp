#pragma once
// The model of the VodiDUD settings page: it mirrors the snapshots the VodiDUD model service
// publishes, runs the page's operations (connect or re-authorise, cancel, disconnect) against the
// service with their analytics, keeps the failure of the last one and turns a shown failure into a
// problem report. The connection itself belongs to the service.
//
// Main thread only: every member is read and written on `mainExecutor`. While the page is on screen
// (`appear` to `disappear`) it follows the service's snapshots and refreshes the usage of a connected
// account whenever the phase changes. An operation runs in a task of its own that outlives the page;
// only the newest operation is tracked, so a Cancel during a connect voids the connect's outcome.
// Observers hear of every change of `snapshot`, `operationID` or `failure`.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/account/account_services/vodidud_model_service_actor.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_interaction.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_vocabulary.hpp"
#include "app/settings_window/vodidud/settings_vodidud_page_content.hpp"
#include "foundation/concurrency/observer_list.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class SettingsVodiDUDPageModel : public std::enable_shared_from_this<SettingsVodiDUDPageModel> {
  struct ConstructionToken {};

 public:
  struct Dependencies {
    boost::asio::any_io_executor mainExecutor;
    // None while the agent runtime is unavailable.
    std::shared_ptr<VodiDUDModelServiceActor> service;
    CorvaneAccountAccess corvaneAccounts;
    // Shows the bug-report window with the request.
    std::function<void(SettingsBugReportRequest)> presentBugReport;
    SettingsLocale locale;
    // Without a service: the failure code the page shows for its absence.
    std::string_view missingServiceCode = kVodiDUDRuntimeUnavailableCode;
  };

  static std::shared_ptr<SettingsVodiDUDPageModel> create(Dependencies dependencies);
  SettingsVodiDUDPageModel(ConstructionToken, Dependencies dependencies);
  SettingsVodiDUDPageModel(const SettingsVodiDUDPageModel&) = delete;
  SettingsVodiDUDPageModel& operator=(const SettingsVodiDUDPageModel&) = delete;

  // ---- Observed members ----
  const VodiDUDServiceSnapshot& snapshot() const { return snapshot_; }
  const std::optional<foundation::Uuid>& operationID() const { return operationID_; }
  const std::optional<std::string>& failure() const { return failure_; }
  SettingsVodiDUDPageContent content() const;

  const SettingsLocale& locale() const { return locale_; }
  void setLocale(SettingsLocale locale);

  std::uint64_t addObserver(std::function<void()> observer) { return observers_.add(std::move(observer)); }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

  // The page came on screen: without a service the failure becomes `missingServiceCode`; otherwise
  // the snapshot observation and the status refresh start.
  void appear();
  // The page left the screen: the observation and the refresh end; running operations go on.
  void disappear();

  // The buttons: each logs its interaction, then starts its operation (nothing without a service).
  void connect();
  void disconnect();
  void cancelConnection();
  // The report button: the problem report of the failure the block shows; nothing without one.
  void reportFailure() const;

 private:
  using OperationResult = std::expected<void, VodiDUDPageOperationFailure>;
  using Operation = std::function<boost::asio::awaitable<OperationResult>()>;

  void runConnectionOperation(CorvaneTalvoTelemetryModelServiceOperation success,
                              CorvaneTalvoTelemetryModelServiceOperation failure, Operation operation);
  static boost::asio::awaitable<void> performOperation(std::shared_ptr<SettingsVodiDUDPageModel> model,
                                                       foundation::Uuid operationID, std::string mode,
                                                       CorvaneTalvoTelemetryModelServiceOperation success,
                                                       CorvaneTalvoTelemetryModelServiceOperation failure,
                                                       Operation operation);
  void finishConnectionOperation(const foundation::Uuid& operationID);
  static boost::asio::awaitable<void> observeServiceSnapshots(std::weak_ptr<SettingsVodiDUDPageModel> model,
                                                             std::shared_ptr<VodiDUDModelServiceActor> service);
  void applySnapshot(VodiDUDServiceSnapshot snapshot);
  void startStatusRefresh();

  Operation connectOperation() const;

  const boost::asio::any_io_executor mainExecutor_;
  const std::shared_ptr<VodiDUDModelServiceActor> service_;
  const CorvaneAccountAccess corvaneAccounts_;
  const std::function<void(SettingsBugReportRequest)> presentBugReport_;
  const std::string_view missingServiceCode_;
  SettingsLocale locale_;

  VodiDUDServiceSnapshot snapshot_;
  std::optional<foundation::Uuid> operationID_;
  std::optional<std::string> failure_;

  bool isPresent_ = false;
  std::optional<foundation::OwnedTask<void>> observation_;
  std::optional<foundation::OwnedTask<void>> statusRefresh_;

  foundation::ObserverList observers_;
};

}  // namespace wayfern
