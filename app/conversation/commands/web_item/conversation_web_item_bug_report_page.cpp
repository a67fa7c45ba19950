#include "app/conversation/commands/web_item/conversation_web_item_bug_report_page.hpp"

#include "app/conversation/page_bridge/web_view/conversation_page_call.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {
namespace {

class WebItemBugReportPage final : public ConversationBugReportPage {
 public:
  explicit WebItemBugReportPage(std::weak_ptr<ConversationWebItem> item) : item_(std::move(item)) {}

  std::optional<ConversationDocumentGeneration> generation() const override {
    const auto item = item_.lock();
    return item ? item->generation() : std::nullopt;
  }
  std::optional<std::string> threadID() const override {
    const auto item = item_.lock();
    return item ? item->threadID() : std::nullopt;
  }
  const void* view() const override {
    const auto item = item_.lock();
    return item ? item->webView() : nullptr;
  }
  void setLastFailure(ConversationWebItemFailure failure) override {
    if (const auto item = item_.lock()) item->setLastFailure(std::move(failure));
  }

  boost::asio::awaitable<ScriptResult> callPageFunction(std::string body, std::string generation,
                                                        std::string reportID) override {
    const auto item = item_.lock();
    WebKitWebView* view = item ? item->webView() : nullptr;
    if (view == nullptr) co_return std::unexpected(std::int64_t{0});
    auto settled = std::make_shared<foundation::OneShot<ConversationPageCallOutcome>>();
    callConversationPageFunction(
        view, body, {{"generation", std::move(generation)}, {"reportID", std::move(reportID)}},
        [settled](ConversationPageCallOutcome outcome) { settled->resume(std::move(outcome)); });
    const auto outcome = co_await settled->wait();
    if (outcome.kind == ConversationPageCallOutcome::Kind::failed) co_return std::unexpected(outcome.errorCode);
    co_return outcome.text;
  }

 private:
  std::weak_ptr<ConversationWebItem> item_;
};

}  // namespace

std::shared_ptr<ConversationBugReportPage> conversationWebItemBugReportPage(std::weak_ptr<ConversationWebItem> item) {
  return std::make_shared<WebItemBugReportPage>(std::move(item));
}

}  // namespace wayfern
