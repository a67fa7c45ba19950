#pragma once
// The home window's recent conversations: the card the home view places, fed from the home view model.
// It hands the card the first threads `visibleRecentThreadCount` allows, follows the runtime's launch
// state (reloading the recent threads once the runtime is ready) and turns the card's actions into the
// model's selection and the application's windows. Main thread only; the model runs its operations there.
#include <cstddef>
#include <functional>
#include <memory>

#include "app/conversation/history_list/home_view_model.hpp"
#include "app/conversation/history_list/home_thread_timestamp_text.hpp"
#include "app/conversation/history_list/views/home_recent_threads_section.hpp"
#include "app/home/gates/home_permission_model.hpp"
#include "app/runtime_composition/agent_runtime_launch_state.hpp"

namespace wayfern {

class HomeRecentConversations {
 public:
  struct Actions {
    // Opens the conversation window; with a thread, showing that thread.
    std::function<void(const ConversationHistorySummary* thread)> openConversationWindow;
    std::function<void()> startAgentRuntimeIfIdle;
  };

  HomeRecentConversations(std::shared_ptr<HomeViewModel> model, HomePermissionModel& permissions, Actions actions,
                          HomeThreadTimestampLocale locale);
  ~HomeRecentConversations();
  HomeRecentConversations(const HomeRecentConversations&) = delete;
  HomeRecentConversations& operator=(const HomeRecentConversations&) = delete;

  GtkWidget* widget() const { return widget_; }
  // Called whenever the number of recent threads changes (the home view decides from it whether the
  // card shows).
  void setThreadCountObserver(std::function<void(std::size_t)> observer);
  std::size_t threadCount() const { return model_->recentThreads().size(); }
  // Each new launch state refreshes the card and reloads the recent threads once the runtime is ready.
  void setLaunchState(const AgentRuntimeLaunchState& state);
  // The card's texts and times follow the interface language, as far as the home window reads it
  // (`homeWindowLanguage`).
  void setLocale(HomeThreadTimestampLocale locale);

 private:
  void refresh();
  void openThread(const ThreadID& thread);
  void viewAll();
  void retry();

  const std::shared_ptr<HomeViewModel> model_;
  HomePermissionModel& permissions_;
  Actions actions_;
  AgentRuntimeLaunchState launchState_ = AgentRuntimeLaunchState::notStarted();
  HomeRecentThreadsSectionInputs shown_;
  std::function<void(std::size_t)> countObserver_;
  std::size_t reportedCount_ = 0;
  std::uint64_t modelObserver_ = 0;
  std::uint64_t permissionObserver_ = 0;
  GtkWidget* widget_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace wayfern
