#pragma once
// The home window's card of recent conversations: a header with "home.recent.viewAll" while there are
// threads, then the rows (a button each, opening its thread), or the loading, empty or failed view. While
// the runtime is unavailable, failed or stopped the known rows stay, disabled, whatever the list's state.
// Rebuilt from its inputs on every change; it loads, sorts and trims nothing. Main context.
#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "app/agent_runtime/history_projection/conversation_history_summary.hpp"
#include "app/conversation/history_list/home_thread_collection_state.hpp"
#include "app/conversation/history_list/home_thread_timestamp_text.hpp"
#include "app/runtime_composition/agent_runtime_launch_state.hpp"

namespace wayfern {

struct HomeRecentThreadsSectionInputs {
  HomeThreadCollectionState state;
  AgentRuntimeLaunchState runtimeLaunchState;
  std::vector<ConversationHistorySummary> threads;
  friend bool operator==(const HomeRecentThreadsSectionInputs&, const HomeRecentThreadsSectionInputs&) = default;
};

class HomeRecentThreadsSection {
 public:
  enum class Content { rows, disabledRows, loading, empty, failed };

  struct Actions {
    std::function<void(const ThreadID&)> openThread;
    std::function<void()> viewAll;
    std::function<void()> retry;
  };

  static GtkWidget* make(HomeRecentThreadsSectionInputs inputs, Actions actions, HomeThreadTimestampLocale locale);
  static HomeRecentThreadsSection* of(GtkWidget* widget);
  // Which content the inputs show.
  static Content contentFor(const HomeRecentThreadsSectionInputs& inputs);

  void update(HomeRecentThreadsSectionInputs inputs);
  // The texts and times in another language.
  void setLocale(HomeThreadTimestampLocale locale);
  Content content() const { return contentFor(inputs_); }
  GtkWidget* viewAllLink() const { return viewAll_; }
  // The row buttons, in order; none unless rows show.
  const std::vector<GtkWidget*>& rowButtons() const { return rows_; }
  GtkWidget* retryButton() const { return retry_; }

 private:
  HomeRecentThreadsSection(HomeRecentThreadsSectionInputs inputs, Actions actions, HomeThreadTimestampLocale locale);
  void rebuild();
  GtkWidget* rowFor(const ConversationHistorySummary& thread);
  GtkWidget* stateView(const char* icon, const char* title, const char* titleClass, const char* detail);

  GtkWidget* root_;
  GtkWidget* title_;
  GtkWidget* viewAll_;
  GtkWidget* contentBox_;
  GtkWidget* retry_ = nullptr;
  std::vector<GtkWidget*> rows_;
  HomeRecentThreadsSectionInputs inputs_;
  Actions actions_;
  HomeThreadTimestampLocale locale_;
};

}  // namespace wayfern
