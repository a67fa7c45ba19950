// The conversation web item as the home view model shows it, in a real web view under a virtual display:
// what the model reads of it, its release in order and once, and the page's handlers it forwards.
#include "app/conversation/conversation_item/conversation_web_item_history_conversation.hpp"

#include <webkit/webkit.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/conversation/desktop_services/url_opening/macos_conversation_external_url_opener.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "app/conversation/page_bridge/web_view/testing/web_view_test_support.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

ThreadID threadCalled(std::string_view id) { return ThreadID::initValidatingAppServerValue(id).value(); }

class ConversationWebItemHistoryConversationTest : public ::testing::Test {
 protected:
  ConversationWebItemHistoryConversationTest() {
    testing::startGtkOnce();
    foundation::testing::writeTestFile(directory_.path() / "WayfernConversation.html",
                                       "<!doctype html><html><body>conversation</body></html>");
  }

  // Items of the factory: each made with a page of its own, its retirements and adoption callbacks kept.
  ConversationWebItemHistoryConversations factory() {
    return ConversationWebItemHistoryConversations(
        [this](const std::optional<ThreadID>& thread, const std::optional<std::filesystem::path>& workspace,
               std::function<void(const ThreadID&)> threadAdopted,
               std::function<CompanionConversationNewTaskRequestOutcome()> requestNewConversation)
            -> ConversationWebItemHistoryConversation::Parts {
          auto item = ConversationWebItem::make({directory_.path(), thread ? std::optional(thread->rawValue()) : std::nullopt,
                                                 workspace, [] { return WayfernLanguage::english; },
                                                 std::make_shared<MacOSConversationExternalURLOpener>()});
          views_.push_back(item->makeWebView());
          items_.push_back(item);
          adopters_.push_back(std::move(threadAdopted));
          requesters_.push_back(std::move(requestNewConversation));
          return {item, nullptr, [this, item] { retired_.push_back(item->threadID().value_or("new")); }};
        });
  }

  ~ConversationWebItemHistoryConversationTest() override {
    for (auto* view : views_) g_object_unref(view);
  }

  foundation::testing::TemporaryDirectory directory_;
  std::vector<std::shared_ptr<ConversationWebItem>> items_;
  std::vector<WebKitWebView*> views_;
  std::vector<std::function<void(const ThreadID&)>> adopters_;
  std::vector<std::function<CompanionConversationNewTaskRequestOutcome()>> requesters_;  // as the item's page asks
  std::vector<std::string> retired_;
};

TEST_F(ConversationWebItemHistoryConversationTest, AThreadsItemIsReleasedOnceWithItsReasonAndGivenBack) {
  auto made = factory();
  const auto conversation = made.conversationFor(threadCalled("thread-7"));
  ASSERT_NE(conversation, nullptr);
  EXPECT_EQ(conversation->webItem(), items_.back());
  EXPECT_EQ(conversation->threadID(), threadCalled("thread-7"));
  EXPECT_EQ(conversation->workspaceURL(), std::nullopt);
  // Without its assembly the item runs no commands: no first message, no mutation, no created thread.
  EXPECT_FALSE(conversation->hasFirstMessageCoordinator());
  EXPECT_FALSE(conversation->hasConversationMutationInFlight());
  EXPECT_FALSE(conversation->hasPendingCreatedThread());

  conversation->release("home-history-selection-changed");
  const auto& item = *items_.back();
  ASSERT_TRUE(item.newTaskReplacementReadinessOutcome());
  EXPECT_EQ(*item.newTaskReplacementReadinessOutcome(),
            ConversationDocumentReadinessOutcome::failed(
                ConversationWebItemFailure(ConversationWebItemFailure::Case::documentNotCurrent)));
  EXPECT_EQ(item.lastDocumentEndReason(), std::optional<std::string>("home-history-selection-changed"));
  EXPECT_EQ(item.generation(), std::nullopt) << "the document ended";
  EXPECT_EQ(retired_, std::vector<std::string>{"thread-7"});

  conversation->release("home-history-closed");
  EXPECT_EQ(item.lastDocumentEndReason(), std::optional<std::string>("home-history-selection-changed")) << "once";
  EXPECT_EQ(retired_, std::vector<std::string>{"thread-7"});
}

TEST_F(ConversationWebItemHistoryConversationTest, ANewTasksItemForwardsItsAdoptionAndNewConversationRequests) {
  auto made = factory();
  const auto conversation = std::dynamic_pointer_cast<ConversationWebItemHistoryConversation>(
      made.newTaskConversation(std::filesystem::path("/work/space")));
  ASSERT_NE(conversation, nullptr);
  EXPECT_EQ(conversation->threadID(), std::nullopt);
  EXPECT_EQ(conversation->workspaceURL(), std::optional<std::filesystem::path>("/work/space"));

  EXPECT_EQ(conversation->requestNewConversation(), CompanionConversationNewTaskRequestOutcome::blocked) << "no handler";
  std::vector<std::string> adopted;
  conversation->setThreadAdoptionHandler([&](const ThreadID& thread) { adopted.push_back(thread.rawValue()); });
  conversation->setRequestNewConversationHandler([] { return CompanionConversationNewTaskRequestOutcome::alreadyUnbound; });
  EXPECT_EQ(conversation->requestNewConversation(), CompanionConversationNewTaskRequestOutcome::alreadyUnbound);
  EXPECT_EQ(requesters_.back()(), CompanionConversationNewTaskRequestOutcome::alreadyUnbound) << "the page's request";
  adopters_.back()(threadCalled("thread-new"));  // the item's owner: its first message made its thread
  EXPECT_EQ(adopted, std::vector<std::string>{"thread-new"});

  // Released, it forwards nothing more.
  conversation->release("current-item-replaced");
  EXPECT_EQ(conversation->requestNewConversation(), CompanionConversationNewTaskRequestOutcome::blocked);
  EXPECT_EQ(requesters_.back()(), CompanionConversationNewTaskRequestOutcome::blocked);
  adopters_.back()(threadCalled("thread-later"));
  EXPECT_EQ(adopted, std::vector<std::string>{"thread-new"});
  EXPECT_EQ(retired_, std::vector<std::string>{"new"});
}

TEST_F(ConversationWebItemHistoryConversationTest, AnItemThatCannotBeMadeIsNone) {
  ConversationWebItemHistoryConversations none(
      [](const std::optional<ThreadID>&, const std::optional<std::filesystem::path>&, std::function<void(const ThreadID&)>,
         std::function<CompanionConversationNewTaskRequestOutcome()>) { return ConversationWebItemHistoryConversation::Parts{}; });
  EXPECT_EQ(none.conversationFor(threadCalled("thread-1")), nullptr);
  EXPECT_EQ(none.newTaskConversation(std::nullopt), nullptr);
}

}  // namespace
}  // namespace wayfern
