#include "app/feedback_telemetry/updates/macos_application_updater.hpp"

#include <boost/asio/post.hpp>

#include <map>
#include <utility>

#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"
#include "app/feedback_telemetry/telemetry/reportable_error.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_field_schema.hpp"
#include "app/feedback_telemetry/updates/update_feed_format.hpp"
#include "app/feedback_telemetry/updates/update_version_comparison.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/text/uuid.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

using Trigger = MacOSApplicationUpdater::CheckTrigger;

bool isThrottled(Trigger trigger) {
  return trigger == Trigger::timer || trigger == Trigger::foreground || trigger == Trigger::wake;
}

std::optional<MacOSUpdateFeed> feedOf(const UpdaterConfiguration& configuration) {
  if (!configuration.feedURL || !configuration.publicKeyBase64 || !configuration.build || configuration.build->empty())
    return std::nullopt;
  // The scheme as written: "HTTPS" or a missing scheme is refused like "http".
  if (!configuration.feedURL->starts_with("https://") || configuration.feedURL->size() == 8) return std::nullopt;
  const auto key = foundation::base64Decode(*configuration.publicKeyBase64);
  if (!key || key->size() != 32) return std::nullopt;
  return MacOSUpdateFeed{.url = *configuration.feedURL,
                         .publicKey = std::vector<std::uint8_t>(key->begin(), key->end()),
                         .hostBuild = *configuration.build,
                         .systemVersion = configuration.systemVersion,
                         .transport = configuration.transport};
}

ReportableError reportableOf(const UpdateFeedError& error) {
  ReportableError reportable;
  reportable.code = error.code();
  reportable.localizedDescription = error.message();
  reportable.description = error.message();
  reportable.isExpectedOutcome = error.isCancellation();
  if (std::holds_alternative<MacOSUpdateFeedHTTPStatusFailure>(error.value)) {
    reportable.domain = std::string(MacOSUpdateFeedHTTPStatusFailure::kDomain);
  } else if (std::holds_alternative<UpdateFeedTransferFailure>(error.value)) {
    reportable.domain = "ai.corvane.talvo.update_feed.transfer";
  } else if (std::holds_alternative<UpdateFeedXMLFailure>(error.value)) {
    reportable.domain = "ai.corvane.talvo.update_feed.xml";
  } else {
    reportable.domain = "Wayfern.MacOSUpdateFeed.Failure";
  }
  reportable.debugDescription = reportable.domain + "(" + std::to_string(reportable.code) + ")";
  return reportable;
}

ReportableError reportableOf(const UpdateEngineError& error) {
  ReportableError reportable;
  reportable.domain = error.domain;
  reportable.code = error.code;
  reportable.localizedDescription = error.message;
  reportable.description = error.message;
  reportable.debugDescription = error.domain + "(" + std::to_string(error.code) + ")";
  return reportable;
}

// The feed's refusal of a find, in the form the cycle's failures take.
UpdateEngineError unconfirmedUpdate() {
  const UpdateFeedError failure = UpdateFeedError::feed(MacOSUpdateFeedFailure::Case::unsupportedFeed);
  return {.domain = "Wayfern.MacOSUpdateFeed.Failure", .code = failure.code(), .message = failure.message()};
}

WayfernUpdateFailure checkFailed(std::int64_t code, std::string message) {
  return {WayfernUpdateFailure::checkFailed{code, std::move(message)}};
}

}  // namespace

std::string_view checkTriggerText(Trigger trigger) {
  switch (trigger) {
    case Trigger::startup:
      return "startup";
    case Trigger::install:
      return "install";
    case Trigger::timer:
      return "timer";
    case Trigger::foreground:
      return "foreground";
    case Trigger::wake:
      return "wake";
  }
  return "startup";
}

std::shared_ptr<MacOSApplicationUpdater> MacOSApplicationUpdater::create(UpdaterConfiguration configuration,
                                                                         Dependencies dependencies) {
  return std::shared_ptr<MacOSApplicationUpdater>(
      new MacOSApplicationUpdater(std::move(configuration), std::move(dependencies)));
}

MacOSApplicationUpdater::MacOSApplicationUpdater(UpdaterConfiguration configuration, Dependencies dependencies)
    : configuration_(std::move(configuration)), dependencies_(std::move(dependencies)) {}

void MacOSApplicationUpdater::emit(WayfernUpdateEvent event) {
  if (eventHandler_) eventHandler_(event);
}

void MacOSApplicationUpdater::start() {
  if (flags_.hasStarted) return;
  flags_.hasStarted = true;
  auto feed = feedOf(configuration_);
  if (!feed || !dependencies_.engine || !dependencies_.transfers || !dependencies_.standardUserDriver) {
    emit({WayfernUpdateEvent::failed{{WayfernUpdateFailure::configuration{std::string(kInvalidUpdateConfiguration)}}}});
    return;
  }
  feed_ = std::move(feed);
  makeSession();
  scheduleTimer();
  check(Trigger::startup);
}

void MacOSApplicationUpdater::makeSession() {
  const std::weak_ptr<MacOSApplicationUpdater> weak = weak_from_this();
  userDriver_ = std::make_shared<MacOSImmediateUpdateUserDriver>(
      dependencies_.standardUserDriver,
      MacOSImmediateUpdateUserDriver::Callbacks{
          .choose = [weak](const FoundUpdateItem& item) {
            auto self = weak.lock();
            return self ? self->chooseUpdateAction(item) : Choice::discard;
          },
          .failed = [weak](const UpdateEngineError& error) {
            if (auto self = weak.lock()) self->handleCycleFailure(error);
          },
          .immediateUpdateRejected = [weak](const FoundUpdateItem& item) {
            if (auto self = weak.lock()) self->rejectInformationOnlyUpdate(item);
          }});
  session_ = LinuxUpdateSession::create(dependencies_.mainExecutor, dependencies_.engine, userDriver_,
                                        {.validUpdateFound = [weak](const FoundUpdateItem& item) {
                                           if (auto self = weak.lock()) self->handleValidUpdateFound(item);
                                         },
                                         .cycleFinished = [weak] {
                                           if (auto self = weak.lock()) self->handleCycleFinished();
                                         }},
                                        dependencies_.quitForRelaunch);
}

void MacOSApplicationUpdater::scheduleTimer() {
  timer_ = std::make_unique<boost::asio::steady_timer>(dependencies_.mainExecutor, kUpdateCheckInterval);
  timer_->async_wait([weak = weak_from_this()](const boost::system::error_code& error) {
    auto self = weak.lock();
    if (error || !self) return;
    self->timerFired();
    self->scheduleTimer();
  });
}

void MacOSApplicationUpdater::check(Trigger trigger) {
  if (!feed_ || flags_.checkRunning || flags_.replacementPending || userDriver_->isPerformingImmediateUpdate) return;
  if (flags_.releaseWithdrawn && session_->sessionInProgress()) return;
  const auto now = dependencies_.now();
  if (isThrottled(trigger) && lastCheck_ && now - *lastCheck_ < kUpdateCheckThrottle) return;
  lastCheck_ = now;
  if (!availableUpdate_) emit({WayfernUpdateEvent::checking{}});
  flags_.checkRunning = true;
  foundation::spawnTask(dependencies_.mainExecutor, runFeedCheck(trigger), "update feed check");
}

boost::asio::awaitable<void> MacOSApplicationUpdater::runFeedCheck(Trigger trigger) {
  // Only weak while suspended: an updater that goes away meanwhile is not revived.
  std::weak_ptr<MacOSApplicationUpdater> weak = weak_from_this();
  const MacOSUpdateFeed feed = *feed_;
  platform::http::HttpMulti& transfers = *dependencies_.transfers;
  auto release = co_await feed.fetchRelease(transfers);
  auto self = weak.lock();
  if (!self) co_return;
  if (!release) {
    self->handleFeedFailure(release.error(), trigger);
  } else if (!self->applyFeedRelease(std::move(*release))) {
    self->handleFeedFailure(UpdateFeedError::feed(MacOSUpdateFeedFailure::Case::unsupportedFeed), trigger);
  } else {
    self->logRecovery(trigger);
  }
  self->flags_.checkRunning = false;
}

bool MacOSApplicationUpdater::applyFeedRelease(std::optional<UpdateFeedRelease> release) {
  if (!release) {
    // No eligible release newer than the running build: whatever is held or staged goes.
    flags_.releaseWithdrawn = true;
    feedFailure_.reset();
    availableUpdate_.reset();
    flags_.installationRequested = false;
    flags_.replacementPending = false;
    userDriver_->isPerformingImmediateUpdate = false;
    userDriver_->discardActiveUpdate();
    emit({WayfernUpdateEvent::upToDate{std::chrono::system_clock::now()}});
    return true;
  }
  if (flags_.cycleFailed && session_->sessionInProgress()) return true;
  // The session holds a build newer than the feed confirms.
  if (availableUpdate_ && isNewerVersion(availableUpdate_->build, release->build)) return false;
  flags_.releaseWithdrawn = false;
  feedFailure_.reset();
  flags_.cycleFailed = false;
  flags_.replacementRestarted = false;
  minimumBuild_ = release->build;
  confirmedRelease_ = std::move(*release);
  if (availableUpdate_ && isNewerVersion(confirmedRelease_->build, availableUpdate_->build)) {
    // The held build is replaced: its cycle ends and a new one looks for the confirmed build.
    flags_.replacementPending = true;
    emit({WayfernUpdateEvent::checking{}});
    if (!userDriver_->discardActiveUpdate() && !session_->sessionInProgress())
      session_->checkForUpdates(*confirmedRelease_);
    return true;
  }
  if (!flags_.installationRequested && availableUpdate_) publishAvailableUpdate();
  continueWithFrameworkCheck();
  return true;
}

void MacOSApplicationUpdater::continueWithFrameworkCheck() {
  if (flags_.requiresApplicationsFolder || flags_.releaseWithdrawn || !confirmedRelease_) return;
  // Takes over an update already found, downloading or staged.
  if (flags_.installationRequested && userDriver_->performImmediateUpdate()) return;
  if (session_->sessionInProgress()) return;
  flags_.cycleFailed = false;
  session_->checkForUpdates(*confirmedRelease_);
}

MacOSApplicationUpdater::Choice MacOSApplicationUpdater::chooseUpdateAction(const FoundUpdateItem& item) {
  if (flags_.releaseWithdrawn) return Choice::discard;
  if (flags_.requiresApplicationsFolder) return Choice::deferUpdate;
  if (!item.majorUpgrade) {
    if (!minimumBuild_ || !isNewerVersion(*minimumBuild_, item.release.build)) {
      flags_.replacementPending = false;
      return flags_.installationRequested ? Choice::install : Choice::prepare;
    }
    if (!flags_.replacementRestarted) {
      flags_.replacementPending = true;
      return Choice::discard;
    }
  }
  handleCycleFailure(unconfirmedUpdate());
  return Choice::deferUpdate;
}

void MacOSApplicationUpdater::handleValidUpdateFound(const FoundUpdateItem& item) {
  if (flags_.requiresApplicationsFolder || flags_.releaseWithdrawn || item.informationOnly) return;
  if (minimumBuild_ && isNewerVersion(*minimumBuild_, item.release.build)) return;
  availableUpdate_ = item.release;
  if (!flags_.installationRequested) publishAvailableUpdate();
}

void MacOSApplicationUpdater::handleCycleFinished() {
  if (flags_.releaseWithdrawn) {
    flags_.installationRequested = false;
    flags_.replacementPending = false;
    userDriver_->isPerformingImmediateUpdate = false;
    return;
  }
  if (flags_.cycleFailed) return;
  if (flags_.replacementPending) {
    flags_.replacementPending = false;
    flags_.replacementRestarted = true;
    availableUpdate_.reset();
    boost::asio::post(dependencies_.mainExecutor, [weak = weak_from_this()] {
      if (auto self = weak.lock()) self->continueWithFrameworkCheck();
    });
    return;
  }
  flags_.installationRequested = false;
  userDriver_->isPerformingImmediateUpdate = false;
  if (availableUpdate_) publishAvailableUpdate();
}

void MacOSApplicationUpdater::handleCycleFailure(const UpdateEngineError& error) {
  if (handleInstallLocationError(error)) return;
  if (flags_.releaseWithdrawn) return;
  flags_.cycleFailed = true;
  flags_.installationRequested = false;
  flags_.replacementPending = false;
  userDriver_->isPerformingImmediateUpdate = false;
  if (error.domain != UpdateEngineError::kDomain || error.code != UpdateEngineError::kInstallationCancelled)
    recordNonFatalError(reportableOf(error), kUpdaterOperation);
  const WayfernUpdateFailure failure = checkFailed(error.code, error.message);
  if (availableUpdate_) {
    emit({WayfernUpdateEvent::retryableFailure{{availableUpdate_->displayVersion, availableUpdate_->build}, failure}});
  } else {
    emit({WayfernUpdateEvent::failed{failure}});
  }
}

void MacOSApplicationUpdater::rejectInformationOnlyUpdate(const FoundUpdateItem& item) {
  if (flags_.releaseWithdrawn) return;
  availableUpdate_.reset();
  flags_.installationRequested = false;
  flags_.cycleFailed = true;
  userDriver_->isPerformingImmediateUpdate = false;
  emit({WayfernUpdateEvent::failed{{WayfernUpdateFailure::updateIsInformationOnly{item.release.displayVersion}}}});
}

void MacOSApplicationUpdater::logRecovery(Trigger trigger) {
  if (!lastFeedFailureID_) return;
  TelemetryTextParameters parameters{{"previous_feed_failure_id", *lastFeedFailureID_},
                                     {"trigger", std::string(checkTriggerText(trigger))}};
  foundation::JsonObject event;
  for (auto& [name, value] : validateTelemetryParameters(parameters)) event[name] = value;
  logTelemetryEvent("update_feed_recovered", std::move(event));
  lastFeedFailureID_.reset();
}

void MacOSApplicationUpdater::handleFeedFailure(const UpdateFeedError& error, Trigger trigger) {
  flags_.installationRequested = false;
  userDriver_->isPerformingImmediateUpdate = false;
  if (!error.isCancellation()) {
    const std::string identifier = foundation::Uuid::random().text();
    std::map<std::string, std::string> parameters{{"feed_failure_id", identifier},
                                                  {"trigger", std::string(checkTriggerText(trigger))}};
    if (lastFeedFailureID_) parameters["previous_feed_failure_id"] = *lastFeedFailureID_;
    if (const auto* status = std::get_if<MacOSUpdateFeedHTTPStatusFailure>(&error.value)) {
      parameters["http_status"] = std::to_string(status->status);
    } else if (const auto* transfer = std::get_if<UpdateFeedTransferFailure>(&error.value)) {
      parameters["url_error_code"] = std::to_string(transfer->urlErrorCode);
      parameters["underlying_domain"] = std::string(UpdateFeedTransferFailure::kLibraryDomain);
      parameters["underlying_code"] = std::to_string(transfer->libraryCode);
    }
    lastFeedFailureID_ = identifier;
    recordNonFatalError(reportableOf(error), kUpdaterOperation, std::move(parameters));
  }
  feedFailure_ = checkFailed(error.code(), error.message());
  if (availableUpdate_) {
    publishAvailableUpdate();
  } else {
    emit({WayfernUpdateEvent::failed{*feedFailure_}});
  }
}

bool MacOSApplicationUpdater::handleInstallLocationError(const UpdateEngineError& error) {
  if (error.domain != UpdateEngineError::kDomain ||
      (error.code != UpdateEngineError::kTreeNotWritable && error.code != UpdateEngineError::kTreeManagedByPackages))
    return false;
  if (flags_.requiresApplicationsFolder) return true;
  flags_.requiresApplicationsFolder = true;
  availableUpdate_.reset();
  flags_.installationRequested = false;
  flags_.replacementPending = false;
  userDriver_->isPerformingImmediateUpdate = false;
  recordNonFatalError(reportableOf(error), kUpdaterOperation);
  std::optional<std::string> suggestion;
  if (error.recoverySuggestion) {
    const std::string_view text = foundation::text::trimmedWhiteSpace(*error.recoverySuggestion);
    if (!text.empty()) suggestion = std::string(text);
  }
  emit({WayfernUpdateEvent::requiresApplicationsFolder{std::move(suggestion)}});
  return true;
}

void MacOSApplicationUpdater::publishAvailableUpdate() {
  const WayfernAvailableUpdate update{availableUpdate_->displayVersion, availableUpdate_->build};
  if (feedFailure_) {
    emit({WayfernUpdateEvent::retryableFailure{update, *feedFailure_}});
  } else {
    emit({WayfernUpdateEvent::available{update}});
  }
}

std::expected<void, WayfernUpdateFailure> MacOSApplicationUpdater::installAvailableUpdate() {
  if (flags_.requiresApplicationsFolder || !availableUpdate_)
    return std::unexpected(WayfernUpdateFailure{WayfernUpdateFailure::noAvailableUpdate{}});
  if (flags_.installationRequested) return {};
  if (flags_.cycleFailed && session_->sessionInProgress())
    return std::unexpected(WayfernUpdateFailure{WayfernUpdateFailure::installationSessionInProgress{}});
  flags_.installationRequested = true;
  check(Trigger::install);
  return {};
}

}  // namespace wayfern
