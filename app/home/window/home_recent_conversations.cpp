#include "app/home/window/home_recent_conversations.hpp"

#include <gtk/gtk.h>

#include "app/conversation/history_list/views/home_recent_threads_section.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/home/widgets/home_window_language.hpp"
#include "app/home/window/home_view.hpp"

namespace wayfern {

namespace {

// The card reads the home window's language, its times written as that language writes them.
HomeThreadTimestampLocale homeRecentLocale(HomeThreadTimestampLocale locale) {
  const WayfernLanguage language = homeWindowLanguage(locale.language);
  if (language != locale.language) {
    locale.language = language;
    locale.localeIdentifier = std::string(localeIdentifier(language));
  }
  return locale;
}

}  // namespace

HomeRecentConversations::HomeRecentConversations(std::shared_ptr<HomeViewModel> model, HomePermissionModel& permissions,
                                                 Actions actions, HomeThreadTimestampLocale locale)
    : model_(std::move(model)), permissions_(permissions), actions_(std::move(actions)) {
  const std::weak_ptr<bool> alive = alive_;
  shown_ = {model_->recentState(), launchState_, {}};
  widget_ = HomeRecentThreadsSection::make(
      shown_,
      HomeRecentThreadsSection::Actions{.openThread = [this, alive](const ThreadID& thread) {
                                          if (alive.lock()) openThread(thread);
                                        },
                                        .viewAll = [this, alive] {
                                          if (alive.lock()) viewAll();
                                        },
                                        .retry = [this, alive] {
                                          if (alive.lock()) retry();
                                        }},
      homeRecentLocale(std::move(locale)));
  g_object_ref_sink(widget_);
  modelObserver_ = model_->addObserver([this] { refresh(); });
  permissionObserver_ = permissions_.addPermissionObserver([this] { refresh(); });
  reportedCount_ = threadCount();
  refresh();
}

HomeRecentConversations::~HomeRecentConversations() {
  alive_.reset();
  model_->removeObserver(modelObserver_);
  permissions_.removePermissionObserver(permissionObserver_);
  g_object_unref(widget_);
}

void HomeRecentConversations::setThreadCountObserver(std::function<void(std::size_t)> observer) {
  countObserver_ = std::move(observer);
}

void HomeRecentConversations::setLaunchState(const AgentRuntimeLaunchState& state) {
  const bool changed = !(state == launchState_);
  launchState_ = state;
  refresh();
  // The first reading, and every change after it: a list never loaded, or one that failed while the
  // runtime was away, loads once the runtime is ready.
  if (changed || model_->recentState().kind == HomeThreadCollectionState::Case::idle) {
    model_->spawn(model_->recoverRecentThreads(state), "home recent threads for the launch state");
  }
}

void HomeRecentConversations::setLocale(HomeThreadTimestampLocale locale) {
  HomeRecentThreadsSection::of(widget_)->setLocale(homeRecentLocale(std::move(locale)));
}

void HomeRecentConversations::refresh() {
  const auto& threads = model_->recentThreads();
  const std::size_t visible = visibleRecentThreadCount(threads.size(), permissions_.permissionState().snapshot);
  HomeRecentThreadsSectionInputs inputs{model_->recentState(), launchState_,
                                        {threads.begin(), threads.begin() + static_cast<std::ptrdiff_t>(visible)}};
  // The model also announces its history's changes: the card is rebuilt only when what it shows changed.
  if (inputs != shown_) {
    shown_ = inputs;
    HomeRecentThreadsSection::of(widget_)->update(std::move(inputs));
  }
  if (threads.size() != reportedCount_) {
    reportedCount_ = threads.size();
    if (countObserver_) countObserver_(reportedCount_);
  }
}

void HomeRecentConversations::openThread(const ThreadID& thread) {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::openThread, Surface::home);
  // The row as the card listed it: the window shows that thread even before its history lists it.
  std::optional<ConversationHistorySummary> summary;
  for (const auto& row : model_->recentThreads()) {
    if (row.id == thread) summary = row;
  }
  model_->selectHistoryThread(thread);
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::openHistory, Surface::home);
  if (actions_.openConversationWindow) actions_.openConversationWindow(summary ? &*summary : nullptr);
}

void HomeRecentConversations::viewAll() {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::openHistory, Surface::home);
  if (actions_.openConversationWindow) actions_.openConversationWindow(nullptr);
}

void HomeRecentConversations::retry() {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::recentThreadsRetryClicked, Surface::home);
  if (launchState_.kind() == AgentRuntimeLaunchState::Case::ready) {
    model_->spawn(model_->loadRecentThreads(false, false), "home recent threads retry");
  } else if (actions_.startAgentRuntimeIfIdle) {
    actions_.startAgentRuntimeIfIdle();
  }
}

}  // namespace wayfern
