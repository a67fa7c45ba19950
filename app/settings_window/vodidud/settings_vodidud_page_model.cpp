#include "app/settings_window/vodidud/settings_vodidud_page_model.hpp"

#include <exception>
#include <utility>

#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"
#include "app/feedback_telemetry/telemetry/reportable_error.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_error_identifier.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

namespace {

using VodiDUDOperationOutcome = CorvaneTalvoTelemetryModelServiceOperation;

TelemetryTextParameters vodidudFailureParameters(const std::string& mode, const VodiDUDPageOperationFailure& failure) {
  const std::string description = failure.description();
  const std::string debugDescription = failure.debugDescription();
  const auto reportable = reportableErrorFromTextForms(description, debugDescription, 0);
  return {{"mode", mode},
          {"failure_category", std::string(telemetryFailureCategoryValue(classifyTelemetryFailure(description)))},
          {"failure_code", telemetryErrorIdentifier(reportable)},
          {"failure_message", debugDescription}};
}

std::expected<void, VodiDUDPageOperationFailure> pageOutcome(const VodiDUDModelServiceActor::Result& result) {
  if (result) return {};
  return std::unexpected(VodiDUDPageOperationFailure{result.error()});
}

}  // namespace

std::shared_ptr<SettingsVodiDUDPageModel> SettingsVodiDUDPageModel::create(Dependencies dependencies) {
  return std::make_shared<SettingsVodiDUDPageModel>(ConstructionToken{}, std::move(dependencies));
}

SettingsVodiDUDPageModel::SettingsVodiDUDPageModel(ConstructionToken, Dependencies dependencies)
    : mainExecutor_(std::move(dependencies.mainExecutor)),
      service_(std::move(dependencies.service)),
      corvaneAccounts_(std::move(dependencies.corvaneAccounts)),
      presentBugReport_(std::move(dependencies.presentBugReport)),
      missingServiceCode_(dependencies.missingServiceCode),
      locale_(std::move(dependencies.locale)) {}

SettingsVodiDUDPageContent SettingsVodiDUDPageModel::content() const {
  return settingsVodiDUDPageContent({snapshot_, operationID_.has_value(), failure_, service_ != nullptr}, locale_);
}

void SettingsVodiDUDPageModel::setLocale(SettingsLocale locale) { observers_.assign(locale_, std::move(locale)); }

void SettingsVodiDUDPageModel::appear() {
  if (isPresent_) return;
  isPresent_ = true;
  if (!service_) {
    observers_.assign(failure_, std::optional<std::string>(missingServiceCode_));
    return;
  }
  observation_.emplace(mainExecutor_, observeServiceSnapshots(weak_from_this(), service_));
  startStatusRefresh();
}

void SettingsVodiDUDPageModel::disappear() {
  isPresent_ = false;
  observation_.reset();
  statusRefresh_.reset();
}

boost::asio::awaitable<void> SettingsVodiDUDPageModel::observeServiceSnapshots(
    std::weak_ptr<SettingsVodiDUDPageModel> model, std::shared_ptr<VodiDUDModelServiceActor> service) {
  // The service keeps only the newest snapshot the page has not taken yet.
  const auto snapshots = co_await service->snapshotUpdates();
  while (auto snapshot = co_await snapshots->next()) {
    const auto self = model.lock();
    if (!self || !self->isPresent_) co_return;
    self->applySnapshot(std::move(*snapshot));
  }
}

void SettingsVodiDUDPageModel::applySnapshot(VodiDUDServiceSnapshot snapshot) {
  const bool phaseChanged = snapshot.phase != snapshot_.phase;
  observers_.assign(snapshot_, std::move(snapshot));
  if (phaseChanged && isPresent_) startStatusRefresh();
}

void SettingsVodiDUDPageModel::startStatusRefresh() {
  statusRefresh_.reset();
  if (!service_ || snapshot_.phase != "connected") return;
  statusRefresh_.emplace(mainExecutor_, [](std::shared_ptr<VodiDUDModelServiceActor> service) -> boost::asio::awaitable<void> {
    co_await service->refreshStatus();
  }(service_));
}

void SettingsVodiDUDPageModel::connect() {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::connectVodiDUD, Surface::settings,
                          {{"mode", std::string(connectionTelemetryMode(snapshot_.phase))}});
  runConnectionOperation(VodiDUDOperationOutcome::connectSucceeded, VodiDUDOperationOutcome::connectFailed,
                         connectOperation());
}

void SettingsVodiDUDPageModel::disconnect() {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::disconnectVodiDUD, Surface::settings);
  runConnectionOperation(VodiDUDOperationOutcome::disconnectSucceeded, VodiDUDOperationOutcome::disconnectFailed,
                         [service = service_]() -> boost::asio::awaitable<OperationResult> {
                           co_return pageOutcome(co_await service->disconnect());
                         });
}

void SettingsVodiDUDPageModel::cancelConnection() {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::cancelVodiDUDConnection, Surface::settings);
  runConnectionOperation(VodiDUDOperationOutcome::connectCancelled, VodiDUDOperationOutcome::connectCancelFailed,
                         [service = service_]() -> boost::asio::awaitable<OperationResult> {
                           co_return pageOutcome(co_await service->cancelConnect());
                         });
}

SettingsVodiDUDPageModel::Operation SettingsVodiDUDPageModel::connectOperation() const {
  return [service = service_, accounts = corvaneAccounts_.service()]() -> boost::asio::awaitable<OperationResult> {
    if (!accounts) {
      co_return std::unexpected(
          VodiDUDPageOperationFailure{VodiDUDConnectionFailure::of(VodiDUDConnectionFailure::Case::credentialUnavailable)});
    }
    // No VodiDUD sign-in without a maker account, nor while it signs out.
    const auto active = co_await accounts->requireActiveAccount();
    if (!active) co_return std::unexpected(VodiDUDPageOperationFailure{active.error()});
    co_return pageOutcome(co_await service->connect());
  };
}

void SettingsVodiDUDPageModel::runConnectionOperation(CorvaneTalvoTelemetryModelServiceOperation success,
                                                      CorvaneTalvoTelemetryModelServiceOperation failure,
                                                      Operation operation) {
  if (!service_) return;
  const auto operationID = foundation::Uuid::random();
  observers_.assign(operationID_, std::optional(operationID));
  std::string mode(connectionTelemetryMode(snapshot_.phase));
  observers_.assign(failure_, std::optional<std::string>());
  // Not tied to the page: leaving it does not stop the operation.
  foundation::spawnTask(mainExecutor_,
                        performOperation(shared_from_this(), operationID, std::move(mode), success, failure,
                                         std::move(operation)),
                        "vodidud settings operation");
}

boost::asio::awaitable<void> SettingsVodiDUDPageModel::performOperation(
    std::shared_ptr<SettingsVodiDUDPageModel> model, foundation::Uuid operationID, std::string mode,
    CorvaneTalvoTelemetryModelServiceOperation success, CorvaneTalvoTelemetryModelServiceOperation failure,
    Operation operation) {
  OperationResult result;
  try {
    result = co_await operation();
  } catch (const std::exception& escaped) {
    result = std::unexpected(VodiDUDPageOperationFailure{VodiDUDPageOperationFailure::Unexpected{escaped.what()}});
  }
  if (result) {
    logTelemetryModelServiceOperation(success, Surface::settings, ModelService::vodidud, {{"mode", mode}});
  } else if (model->operationID_ == operationID) {
    // A newer operation of the page replaced this one: its outcome is neither logged nor shown.
    logTelemetryModelServiceOperation(failure, Surface::settings, ModelService::vodidud,
                                      vodidudFailureParameters(mode, result.error()));
    model->observers_.assign(model->failure_, std::optional(connectionFailureCode(result.error())));
  }
  model->finishConnectionOperation(operationID);
}

void SettingsVodiDUDPageModel::finishConnectionOperation(const foundation::Uuid& operationID) {
  if (operationID_ == operationID) observers_.assign(operationID_, std::optional<foundation::Uuid>());
}

void SettingsVodiDUDPageModel::reportFailure() const {
  const auto shown = content().failureRows.shownFailureCode;
  if (!shown || !presentBugReport_) return;
  presentBugReport_(connectionFailureReport(snapshot_, *shown, corvaneAccounts_, locale_.localeIdentifier));
}

}  // namespace wayfern
