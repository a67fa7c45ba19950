#include "app/settings_window/browser_integration/settings_browser_integration_section.hpp"

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>

#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_field_schema.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

namespace {

using SetupFailure = ConversationBrowserConnectionSetupFailure;
using Interaction = CorvaneTalvoTelemetryInteraction;

const char* intentText(SettingsBrowserIntegrationSection::StoreIntent intent) {
  return intent == SettingsBrowserIntegrationSection::StoreIntent::install ? "install" : "update";
}

// Runs `start()` on `executor` until it ends or the returned keeper goes, which cancels it.
template <class Start>
std::shared_ptr<void> spawnCancellable(const boost::asio::any_io_executor& executor, Start start,
                                       foundation::SpawnedTaskName name) {
  auto cancellation = std::make_shared<boost::asio::cancellation_signal>();
  foundation::spawnTask(executor, std::move(start), name, cancellation->slot());
  // The cancellation reaches the coroutine by a handler queued on the executor, which reaches into the
  // signal: the signal stays until a keeper queued after that handler has run.
  return std::shared_ptr<void>(nullptr, [cancellation, executor](void*) {
    cancellation->emit(boost::asio::cancellation_type::terminal);
    boost::asio::post(executor, [cancellation] {});
  });
}

// Asks only whether the opening's own task has been cancelled.
boost::asio::awaitable<std::optional<SetupFailure>> openingStillWanted() {
  const boost::asio::cancellation_state task = co_await boost::asio::this_coro::cancellation_state;
  if (foundation::isCancelled(task)) {
    co_return SetupFailure::of(SetupFailure::Case::cancelled);
  }
  co_return std::nullopt;
}

}  // namespace

SettingsBrowserIntegrationSection::SettingsBrowserIntegrationSection(Dependencies dependencies)
    : handle_(std::move(dependencies.handle)),
      mainExecutor_(std::move(dependencies.mainExecutor)),
      openStore_(std::move(dependencies.openStore)),
      clock_(*dependencies.clock) {
  handleObservation_ = handle_->addObserver([this] { changed(); });
}

SettingsBrowserIntegrationSection::~SettingsBrowserIntegrationSection() { handle_->removeObserver(handleObservation_); }

SettingsBrowserIntegrationContent SettingsBrowserIntegrationSection::content() const {
  return SettingsBrowserIntegrationContent::make({.phase = handle_->phase(),
                                                  .snapshot = handle_->snapshot(),
                                                  .operationRuns = handle_->operation().has_value(),
                                                  .showsDiagnostics = showsDiagnostics_,
                                                  .openingStore = openingStore_,
                                                  .storeOpenFailed = storeOpenFailed_});
}

void SettingsBrowserIntegrationSection::toggleDiagnostics() {
  logTelemetryInteraction(Interaction::browserDiagnosticsToggled, Surface::settings,
                          {{"expanded", showsDiagnostics_ ? "false" : "true"}});
  showsDiagnostics_ = !showsDiagnostics_;
  changed();
}

void SettingsBrowserIntegrationSection::refresh() {
  logTelemetryInteraction(Interaction::browserStatusRefreshClicked, Surface::settings);
  foundation::spawnTask(
      mainExecutor_, [handle = handle_] { return handle->refresh(); }, "browser integration refresh");
}

void SettingsBrowserIntegrationSection::registrationClicked(const SettingsBrowserRegistrationControl& control) {
  using Action = SettingsBrowserRegistrationControl::Action;
  const bool reregister = control.action == Action::reregisterManifest;
  logTelemetryInteraction(reregister ? Interaction::browserReregisterClicked : Interaction::browserRegisterClicked,
                          Surface::settings);
  // The handle ignores the call while another operation runs; the outcome shows through its members.
  foundation::spawnTask(
      mainExecutor_,
      [handle = handle_, distribution = control.distribution, reregister] {
        return reregister ? handle->reregister(distribution) : handle->registerDistribution(distribution);
      },
      "browser integration registration");
}

void SettingsBrowserIntegrationSection::openStore(StoreIntent intent) {
  logTelemetryInteraction(
      intent == StoreIntent::install ? Interaction::browserInstallClicked : Interaction::browserUpdateClicked,
      Surface::settings);
  if (openingStore_) return;
  openingStore_ = true;
  storeOpenFailed_ = false;
  changed();
  storeOpenTask_ = std::make_shared<boost::asio::cancellation_signal>();
  foundation::spawnTask(
      mainExecutor_, [self = shared_from_this(), intent] { return self->runStoreOpening(intent); },
      "browser store opening", storeOpenTask_->slot());
}

boost::asio::awaitable<void> SettingsBrowserIntegrationSection::runStoreOpening(StoreIntent intent) {
  ConversationBrowserStoreOpenContext context{.deadline = clock_.continuousNow() + kStoreOpenDeadline,
                                              .livenessCheck = openingStillWanted};
  auto opening = openStore_(std::move(context));
  const auto result = co_await std::move(opening);
  if (!result && result.error().kind != SetupFailure::Case::cancelled) storeOpenFailed_ = true;
  logStoreOutcome(intent, result);
  // The signal stays until the next opening replaces it: the task listens on it until it has ended.
  openingStore_ = false;
  changed();
}

void SettingsBrowserIntegrationSection::logStoreOutcome(StoreIntent intent,
                                                        const std::expected<void, SetupFailure>& result) {
  auto parameters = validateTelemetryParameters({{"intent", intentText(intent)}});
  parameters["surface"] = "settings";
  std::string_view event = "browser_store_open_succeeded";
  if (!result && result.error().kind == SetupFailure::Case::cancelled) {
    event = "browser_store_open_cancelled";
  } else if (!result) {
    event = "browser_store_open_failed";
    const auto rendering = settingsBrowserStoreFailureRendering(result.error());
    parameters["failure_category"] = std::string(telemetryFailureCategoryValue(classifyTelemetryFailure(rendering)));
    parameters["failure_code"] = rendering;
  }
  TelemetryParameters fields;
  for (const auto& [name, value] : parameters) fields.emplace(name, value);
  logTelemetryEvent(event, std::move(fields));
}

std::shared_ptr<void> SettingsBrowserIntegrationSection::startShown() {
  auto refresh = spawnCancellable(
      mainExecutor_, [handle = handle_] { return handle->refresh(); }, "browser integration section refresh");
  // Going away cancels the refresh and a running store opening; the opening's own end resets its flags.
  return std::shared_ptr<void>(nullptr, [refresh, self = weak_from_this()](void*) mutable {
    refresh.reset();
    if (const auto section = self.lock()) section->cancelStoreOpening();
  });
}

void SettingsBrowserIntegrationSection::cancelStoreOpening() {
  if (!openingStore_) return;
  storeOpenTask_->emit(boost::asio::cancellation_type::terminal);
  // The signal stays until the handler the emission queued has run.
  boost::asio::post(mainExecutor_, [signal = storeOpenTask_] {});
}

std::string settingsBrowserStoreFailureRendering(const SetupFailure& failure) {
  std::string rendering =
      "Wayfern.ConversationBrowserConnectionSetupFailure." + std::string(foundation::caseName(failure.kind));
  if (failure.kind == SetupFailure::Case::storeOpen && failure.storeOpenFailure) {
    const auto& nested = *failure.storeOpenFailure;
    rendering += "(Wayfern.ConversationBrowserStoreOpenFailure." + std::string(foundation::caseName(nested.kind));
    if (nested.errorNumber) rendering += "(code: " + std::to_string(*nested.errorNumber) + ")";
    rendering += ")";
  }
  return rendering;
}

}  // namespace wayfern
