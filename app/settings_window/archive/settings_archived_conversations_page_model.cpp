#include "app/settings_window/archive/settings_archived_conversations_page_model.hpp"

#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

namespace {

foundation::Clock& requiredArchivedPageClock(foundation::Clock* clock) {
  if (!clock) foundation::contractViolation("SettingsArchivedConversationsPageModel needs a clock");
  return *clock;
}

}  // namespace

SettingsArchivedConversationsPageModel::SettingsArchivedConversationsPageModel(Dependencies dependencies)
    : mainExecutor_(dependencies.history.mainExecutor),
      clock_(requiredArchivedPageClock(dependencies.clock)),
      model_(std::make_shared<HomeViewModel>(std::move(dependencies.history))),
      activeHomeModel_(std::move(dependencies.activeHomeModel)) {}

void SettingsArchivedConversationsPageModel::appear() {
  isShown_ = true;
  startLoadTask();
}

void SettingsArchivedConversationsPageModel::disappear() {
  isShown_ = false;
  loadTask_.reset();
  model_->stopHistoryChangeObservation();
  model_->closeHistory();
}

void SettingsArchivedConversationsPageModel::setSearchTerm(std::string term) {
  if (term == searchTerm_) return;
  searchTerm_ = std::move(term);
  if (isShown_) startLoadTask();
}

void SettingsArchivedConversationsPageModel::startLoadTask() {
  loadTask_.reset();  // an edit within the pause ends the wait of the text before it
  loadTask_.emplace(mainExecutor_, loadAfterPause(model_, clock_, searchTerm_));
}

boost::asio::awaitable<void> SettingsArchivedConversationsPageModel::loadAfterPause(std::shared_ptr<HomeViewModel> model,
                                                                                    foundation::Clock& clock,
                                                                                    std::string term) {
  model->startHistoryChangeObservation();
  co_await clock.sleepUntilContinuous(clock.continuousNow() + kSearchPause);
  co_await model->loadHistoryPage(std::move(term), true, false, false);
}

SettingsArchivedConversationsOverlay SettingsArchivedConversationsPageModel::overlay() const {
  return settingsArchivedConversationsOverlay(model_->historyState(), model_->historyThreads().empty());
}

SettingsArchivedConversationsFooter SettingsArchivedConversationsPageModel::footer() const {
  return settingsArchivedConversationsFooter(model_->historyHasMore(), model_->isLoadingMoreHistory());
}

std::vector<SettingsArchivedConversationRow> SettingsArchivedConversationsPageModel::rows(WayfernLanguage language) const {
  return settingsArchivedConversationRows(*model_, language);
}

std::optional<SettingsArchivedConversationsAlert> SettingsArchivedConversationsPageModel::alert(
    WayfernLanguage language) const {
  if (!model_->threadOperationFailure()) return std::nullopt;
  return settingsArchivedConversationsAlert(model_->threadOperationFailure(), language);
}

void SettingsArchivedConversationsPageModel::loadMore() {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::archivedThreadsLoadMoreClicked, Surface::settings);
  model_->spawn(model_->loadMoreHistory(searchTerm_, true), "archived conversations next page");
}

void SettingsArchivedConversationsPageModel::retry() {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::archivedThreadsRetryClicked, Surface::settings);
  model_->spawn(model_->loadHistoryPage(searchTerm_, true, false, false), "archived conversations retry");
}

void SettingsArchivedConversationsPageModel::restore(ConversationHistorySummary summary) {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::restoreThread, Surface::settings);
  model_->spawn(restoreThenRefreshHome(model_, activeHomeModel_, std::move(summary), searchTerm_),
                "archived conversation restore");
}

boost::asio::awaitable<void> SettingsArchivedConversationsPageModel::restoreThenRefreshHome(
    std::shared_ptr<HomeViewModel> model, std::weak_ptr<HomeViewModel> activeHomeModel,
    ConversationHistorySummary summary, std::string term) {
  // A refusal or failure is in the model's thread operation failure, which the alert shows.
  if (!co_await model->restoreHistoryThread(std::move(summary), std::move(term))) co_return;
  if (const auto home = activeHomeModel.lock()) co_await home->refreshThreadCollections();
}

void SettingsArchivedConversationsPageModel::confirmAlert() {
  const auto code = settingsArchivedConversationsFailureCode(model_->threadOperationFailure());
  logTelemetryInteraction(
      CorvaneTalvoTelemetryInteraction::threadOperationErrorDismissed, Surface::settings,
      {{"operation", "restore"},
       {"failure_category", std::string(telemetryFailureCategoryValue(classifyTelemetryFailure(code)))}});
  model_->setThreadOperationFailure(std::nullopt);
}

void SettingsArchivedConversationsPageModel::setAlertPresented(bool presented) {
  if (!presented) model_->setThreadOperationFailure(std::nullopt);
}

}  // namespace wayfern
