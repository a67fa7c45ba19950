#pragma once
// Everything the home window holds: the gates with their polling over the application's permission state
// and reading, and the root view. The window's activity drives the gates: the polling starts when the
// window first comes on screen, and each later activation reads the permissions again. Main thread only;
// the clock, the permission state and the reading outlive this object.
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>

#include "app/home/gates/home_permission_gates.hpp"
#include "app/home/gates/home_permission_store.hpp"
#include "app/home/window/home_recent_conversations.hpp"
#include "app/home/window/home_view.hpp"

typedef struct _GtkWindow GtkWindow;

namespace wayfern {

// The recent conversations the window lists, from the model the application shares.
struct HomeRecentConversationsSource {
  std::shared_ptr<HomeViewModel> model;
  HomeRecentConversations::Actions actions;
  HomeThreadTimestampLocale locale;
};

class HomeWindowContent {
 public:
  // Without `recent` the window has no recent card.
  HomeWindowContent(boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
                    HomePermissionStore& permissions, SystemPermissionProbe& probe, HomeViewActions actions,
                    HomeViewParts parts, std::optional<HomeRecentConversationsSource> recent = std::nullopt);
  ~HomeWindowContent();
  HomeWindowContent(const HomeWindowContent&) = delete;
  HomeWindowContent& operator=(const HomeWindowContent&) = delete;

  GtkWidget* widget() const { return view_->widget(); }
  // Follows `window`'s mapping and activity; once, after the content is placed in it.
  void attach(GtkWindow* window);
  HomeView& view() { return *view_; }
  HomePermissionStore& permissions() { return store_; }
  HomePermissionGates& gates() { return *gates_; }
  HomeRecentConversations* recentConversations() const { return recent_.get(); }
  // The runtime's launch state, which the recent card follows.
  void setAgentRuntimeLaunchState(const AgentRuntimeLaunchState& state);

 private:
  HomeViewActions gatedActions(HomeViewActions actions);
  void windowMapped();
  void activityChanged(bool active);

  HomePermissionStore& store_;
  SystemPermissionProbe& probe_;
  std::unique_ptr<HomePermissionGates> gates_;
  std::unique_ptr<HomeRecentConversations> recent_;  // outlives the view, which places its card
  std::unique_ptr<HomeView> view_;
  bool hasBeenOnScreen_ = false;
  GtkWindow* window_ = nullptr;
};

}  // namespace wayfern
