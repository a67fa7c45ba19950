#pragma once
// The conversation window as the application composes it, for tests and figures: the window view over the
// history catalog, its items made through the application's item composition over the real bus (the
// stand-in runtime), the real account service against the account service stand-in over HTTPS, real
// settings and workspace folders in a temporary home. The stand-in makes thread-1 in the new
// conversation's workspace and answers every turn with a streamed reply.
//
// Compiled once in its own library: the composition it sets up is large, and each program using it
// would otherwise compile all of it again.
#include <gtk/gtk.h>

#include <cstddef>
#include <future>
#include <memory>
#include <string>

#include "app/account/account_services/corvane_account_state.hpp"
#include "app/shared_values/agent_workspace_id.hpp"
#include "app/conversation/page_bridge/item_bridge/testing/conversation_page_fixture.hpp"
#include "app/conversation/window/conversation_window_view.hpp"
#include "app/conversation/history_list/home_view_model.hpp"
#include "platform/application_locations.hpp"
#include "platform/in_memory_user_defaults.hpp"
#include "stand_ins/account_service/account_service_stand_in.hpp"

namespace wayfern {
class ConversationItemComposition;
class CorvaneAccountService;
struct CorvaneAccountAccess;
class DesktopURLOpening;
class MacOSCorvaneNativeAuthenticator;
class MacOSResponseFeedback;
}  // namespace wayfern

namespace wayfern::testing {

class ConversationWindowFixture : public ConversationPageFixture {
 protected:
  ConversationWindowFixture();
  ~ConversationWindowFixture() override;

  // The folder the new conversation's workspace gets, which the stand-in reports as the thread's.
  std::string workspace() const;

  // Makes thread-1 in the workspace, answers every turn with a streamed reply, and lists no thread until
  // the first history load has been answered.
  virtual std::string scenario() const;

  // The window as the application shows it, with the runtime ready; signed in when `signedIn`, with the
  // credential the stand-in issued. A sign-in opens its page with `urlOpener_` (none unless a test sets one).
  void showWindow(bool signedIn);

  // New Task: the window shows a new conversation, whose page the helpers of the fixture then reach.
  void startNewTask();

  // For screenshots of the held conversation: CT_WINDOW_TEST_HOLD_MS keeps the window as it is that long.
  static void holdForScreenshot();

  std::string agentAnswers();
  bool historyLists(const std::string& threadID);
  std::size_t openItemCount() const;
  bool retireAll();

  // The account service's sign-in in English, waited for; whether it gave a profile.
  bool signIn();
  CorvaneAccountState::Case accountState();
  // Hands a link the browser was sent to on to the native sign-in; whether it took it as its callback.
  std::future<bool> handleSignInCallback(std::string url);

  stand_ins::AccountServiceStandIn accountService_;
  std::shared_ptr<DesktopURLOpening> urlOpener_;
  std::shared_ptr<MacOSCorvaneNativeAuthenticator> authenticator_;
  // The ratings and bug reports of the conversations, sent to the account service stand-in.
  platform::InMemoryUserDefaults feedbackDefaults_;
  std::shared_ptr<MacOSResponseFeedback> feedback_;
  int homeOpenings_ = 0;  // how often the window asked for the home window
  std::shared_ptr<CorvaneAccountService> account_;
  platform::ApplicationLocations locations_;
  AgentWorkspaceID workspaceID_;
  std::unique_ptr<ConversationItemComposition> items_;
  std::shared_ptr<HomeViewModel> history_;  // goes before the items it shows
  std::unique_ptr<ConversationWindowView> conversationView_;
  GtkWindow* window_ = nullptr;

 private:
  CorvaneAccountAccess composeAccount(bool signedIn);
};

}  // namespace wayfern::testing
