// Type text on the key press page in chromium: the approved text reaches the focused textarea exactly, and
// an approval for another tab or text, or a document that changed, gets no text at all.
#include "browser_provider/page_operations/type_text/type_text_operation.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Scripted = testing::ScriptedPageCommands;

class TypeTextBed : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override {
    openPage("key_press.html");
    evaluateInPage("document.getElementById('notes').focus(); true");
  }

  BrowserPageTextInputRequest request(std::string text) const {
    return {BrowserPageTarget{"instance", "connection", tabID_}, std::move(text)};
  }

  // The approval as its builder makes it, for `approved` bound to the document shown now.
  BrowserProgramActionApprovalRequest approval(const BrowserPageTextInputRequest& approved) {
    auto binding = readTextInputBinding(*chromium_, clock_, approved);
    EXPECT_TRUE(binding) << binding.error().code();
    auto made = BrowserProgramActionApprovalRequest::makeTypeText(binding.value_or(BrowserPageTextInputBinding{}),
                                                                  JsonObject{}, "subcall-1");
    EXPECT_TRUE(made);
    return made.value_or(BrowserProgramActionApprovalRequest{});
  }

  std::expected<BrowserProgramJSONValue, Failure> type(const BrowserPageTextInputRequest& typed,
                                                       const BrowserProgramActionApprovalRequest& approved,
                                                       PageSessionConnection* connection = nullptr) {
    return performTypeText(connection != nullptr ? *connection : *chromium_, clock_, typed, approved, *invocation_);
  }

  std::string notes() {
    const auto value = evaluateInPage("document.getElementById('notes').value");
    return value.ifString() != nullptr ? *value.ifString() : "<no text>";
  }

  // Before the `count`th frame tree read, the page reloads (the tab shows another document).
  Scripted reloadingAtFrameRead(int count) {
    return scripted([this, count, seen = 0](const testing::ScriptedPageCommand& command) mutable {
      if (command.method == "Page.getFrameTree" && ++seen == count) {
        // Beside the operation's own session, which holds the tab's lease.
        auto side = session(*chromium_);
        EXPECT_TRUE(side.sendCommand("Runtime.evaluate", JsonObject{{"expression", "location.reload()"}}));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
      return std::optional<Scripted::Answer>();
    });
  }

  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

std::string typingFailureReason(const std::expected<BrowserProgramJSONValue, Failure>& outcome) {
  if (outcome) return "<typed>";
  const auto& innermost = outcome.error().innermostFailure();
  if (innermost.kind() == Failure::Case::actionApprovalStale ||
      innermost.kind() == Failure::Case::outcomeUnknownAfterDispatch) {
    return innermost.payloadAs<OperationReasonPayload>().reason;
  }
  return innermost.code();
}

TEST_F(TypeTextBed, TheApprovedTextReachesTheFocusedTextareaExactly) {
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80 and two";
  const auto typed = request(text);
  auto result = type(typed, approval(typed));
  ASSERT_TRUE(result) << result.error().code();
  EXPECT_EQ(notes(), text);
  const auto received = evaluateInPage("JSON.stringify(window.received)");
  ASSERT_NE(received.ifString(), nullptr);
  EXPECT_EQ(testJSON(*received.ifString()),
            Json(foundation::JsonArray{JsonObject{{"type", "input"}, {"inputType", "insertText"}, {"data", text}}}));
  // The page received the text as one insertion; its length is in UTF-16 code units, the emoji counting two.
  EXPECT_EQ(*result->find("textLength"), Json(16));
  EXPECT_EQ(*result->find("input"), testJSON(R"({"tabActivation": "notDispatched", "focus": "currentFocus",)"
                                             R"( "dispatch": "Input.insertText", "responseObserved": true})"));
  EXPECT_EQ(result->find("text"), nullptr);
}

TEST_F(TypeTextBed, AnApprovalForAnotherTabOrTextSendsNothing) {
  const auto approved = approval(request("hello"));
  const auto sentBefore = chromium_->commands.size();
  auto otherTab = request("hello");
  otherTab.target.tabID += 1;
  for (const auto& typed : {request("hellO"), otherTab}) {
    auto refused = type(typed, approved);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              Failure::workerProtocolViolation("page.typeText approved binding does not match request"));
  }
  EXPECT_EQ(chromium_->commands.size(), sentBefore);
  EXPECT_EQ(notes(), "");
}

TEST_F(TypeTextBed, AnotherDocumentBeforeEitherCheckIsAStaleApprovalAndNothingIsTyped) {
  const std::pair<int, std::string> cases[] = {
      {1, "page-document-changed-before-text-input"},
      {2, "page-document-changed-before-text-dispatch"},
  };
  for (const auto& [read, reason] : cases) {
    SCOPED_TRACE(reason);
    openPage("key_press.html");
    const auto typed = request("never");
    const auto approved = approval(typed);
    auto reloading = reloadingAtFrameRead(read);
    EXPECT_EQ(typingFailureReason(type(typed, approved, &reloading)), reason);
    EXPECT_EQ(std::ranges::count(reloading.methods(), "Input.insertText"), 0);
    EXPECT_EQ(notes(), "");
  }
}

TEST_F(TypeTextBed, AnInsertionThatMayHaveReachedThePageIsOutcomeUnknownAndAnUnsentOneIsNot) {
  const auto brokerFailure = [](bool written) {
    return Failure::inConnectionBroker(Failure::bridgeDisconnected(), "connection.call", written);
  };
  struct Case {
    const char* name;
    Scripted::Answer answer;
    std::string expected;
  };
  const Case cases[] = {
      {"an answer with members", BrowserProgramJSONValue(JsonObject{{"x", 1}}),
       "Input.insertText: browserProgram.zurireviResponseInvalid"},
      {"a request the broker wrote in full", std::unexpected(brokerFailure(true)),
       "Input.insertText: " + brokerFailure(true).code()},
      {"a request the broker never finished writing", std::unexpected(brokerFailure(false)),
       brokerFailure(false).innermostFailure().code()},
      {"a cancellation", std::unexpected(Failure::programCancelled()), Failure::programCancelled().code()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto typed = request("maybe");
    const auto approved = approval(typed);
    auto answering = scripted([&](const testing::ScriptedPageCommand& command) -> std::optional<Scripted::Answer> {
      if (command.method == "Input.insertText") return c.answer;
      return std::nullopt;
    });
    EXPECT_EQ(typingFailureReason(type(typed, approved, &answering)), c.expected);
  }
  EXPECT_EQ(notes(), "");
}

}  // namespace
}  // namespace browser_provider
