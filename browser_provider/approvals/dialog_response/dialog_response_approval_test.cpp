#include "browser_provider/approvals/dialog_response/dialog_response_approval.hpp"

#include <gtest/gtest.h>

#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace dialog_response_approval_test {

BrowserDialogBinding dialog(std::string message = "Delete the draft?",
                            BrowserJavaScriptDialogType type = BrowserJavaScriptDialogType::prompt) {
  return BrowserDialogBinding{.identifier = "dialog-1",
                              .generationID = "generation-1",
                              .invocationID = "invocation-1",
                              .target = {"instance-1", "connection-1", 7},
                              .sourceDocument = {"frame-1", "loader-1", "https://mail.example/compose"},
                              .type = type,
                              .message = std::move(message),
                              .defaultPrompt = "",
                              .url = "https://mail.example/compose"};
}

BrowserDialogResponseRequest response(BrowserDialogResponseAction action, std::optional<std::string> promptText) {
  return {.target = {"instance-1", "connection-1", 7}, .dialogID = "dialog-1", .action = action, .promptText = std::move(promptText)};
}

const BrowserProgramJSONValue kArguments = foundation::JsonObject{{"dialogId", "dialog-1"}, {"action", "accept"}};

BrowserProgramActionApprovalRequest made(const BrowserDialogResponseRequest& request,
                                         const BrowserDialogBinding& binding = dialog(),
                                         std::string_view subcall = "subcall-1") {
  return makeDialogResponseApprovalRequest(request, binding, kArguments, subcall).value();
}

TEST(DialogResponseApproval, AcceptingIsConfirmedAndDismissingIsNotButBothCarryTheWholeRequest) {
  struct Case {
    BrowserDialogResponseAction action;
    bool requiresConfirmation;
    const char* verb;
  };
  for (const auto& [action, requiresConfirmation, verb] :
       {Case{BrowserDialogResponseAction::accept, true, "accept"}, Case{BrowserDialogResponseAction::dismiss, false, "dismiss"}}) {
    const auto request = made(response(action, std::nullopt));
    EXPECT_EQ(request.method, "browser.dialog.respond");
    EXPECT_EQ(request.programSubcallID, "subcall-1");
    EXPECT_EQ(request.target, (BrowserPageTarget{"instance-1", "connection-1", 7}));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(request.binding));
    EXPECT_EQ(request.requiresConfirmation, requiresConfirmation);
    EXPECT_EQ(request.message, std::string("Corvane Talvo will ") + verb +
                                   " the exact JavaScript dialog below in the selected Chrome tab.\n\n"
                                   "Current URL: https://mail.example/compose\nDialog type: prompt\n"
                                   "Dialog message (untrusted page content): Delete the draft?");
    EXPECT_EQ(*request.presentation.findString("response_action"), verb);
    EXPECT_TRUE(foundation::isSha256Hex(request.operationDigest));
  }
}

TEST(DialogResponseApproval, DigestIsOfTheCanonicalCallSubcallAndDialog) {
  const auto request = made(response(BrowserDialogResponseAction::accept, "yes"));
  const std::string digested =
      R"({"arguments":{"action":"accept","dialogId":"dialog-1"},"dialog":{"defaultValue":"","dialogId":"dialog-1",)"
      R"("message":"Delete the draft?","sourceDocument":{"frameId":"frame-1","loaderId":"loader-1",)"
      R"("url":"https://mail.example/compose"},"target":{"browserInstanceId":"instance-1","connectionId":"connection-1",)"
      R"("tabId":7},"type":"prompt","url":"https://mail.example/compose"},"method":"browser.dialog.respond",)"
      R"("programSubcallId":"subcall-1"})";

  EXPECT_EQ(request.operationDigest, foundation::sha256Hex(digested));
  EXPECT_EQ(made(response(BrowserDialogResponseAction::accept, "yes")).operationDigest, request.operationDigest);
  EXPECT_NE(made(response(BrowserDialogResponseAction::accept, "yes"), dialog(), "subcall-2").operationDigest,
            request.operationDigest);
  EXPECT_NE(made(response(BrowserDialogResponseAction::accept, "yes"), dialog("Other?")).operationDigest,
            request.operationDigest);
}

TEST(DialogResponseApproval, PromptTextIsOneBoundedLineInTheMessageAndEscapedInThePresentation) {
  struct Case {
    const char* name;
    std::optional<std::string> prompt;
    std::string messageEnd;
    std::string presented;
    bool truncated;
    std::int64_t utf16Length;
  };
  const std::string letters300(300, 'a');
  for (const auto& [name, prompt, messageEnd, presented, truncated, utf16Length] : {
           Case{"none", std::nullopt, "Delete the draft?", "", false, 0},
           Case{"empty", "", "Delete the draft?\nPrompt response: ", "", false, 0},
           Case{"line feed", "two\nlines", "\nPrompt response: two lines", "two\\nlines", false, 9},
           Case{"controls", "a\tb\\c\x01\x7F", "\nPrompt response: a b\\c  ", "a\\tb\\\\c\\x01\\x7F", false, 7},
           Case{"300 letters", letters300, "\nPrompt response: " + letters300.substr(0, 256),
                letters300.substr(0, 255) + "…", true, 300},
           Case{"astral", "😀", "\nPrompt response: 😀", "😀", false, 2},
       }) {
    SCOPED_TRACE(name);
    const auto request = made(response(BrowserDialogResponseAction::accept, prompt));
    EXPECT_TRUE(request.message.ends_with(messageEnd)) << request.message;
    EXPECT_EQ(prompt.has_value(), request.message.find("Prompt response: ") != std::string::npos);
    EXPECT_EQ(*request.presentation.findString("prompt_response"), presented);
    EXPECT_EQ(*request.presentation.find("prompt_response_truncated"), truncated);
    EXPECT_EQ(*request.presentation.find("prompt_response_utf16_length"), utf16Length);
  }
}

TEST(DialogResponseApproval, PageTextsShowFormatCharactersAsBlanksInTheMessageAndMarkedInThePresentation) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  const auto request =
      made(response(BrowserDialogResponseAction::dismiss, std::nullopt), dialog("Pay \u202Enow " + family));

  EXPECT_TRUE(request.message.ends_with("Dialog message (untrusted page content): Pay  now "
                                        "\U0001F468 \U0001F469 \U0001F467"))
      << request.message;
  EXPECT_EQ(*request.presentation.findString("dialog_message"), "Pay \uFFFDnow " + family);
  EXPECT_EQ(request.presentation,
            BrowserProgramJSONValue(foundation::JsonObject{{"current_url", "https://mail.example/compose"},
                                                           {"dialog_type", "prompt"},
                                                           {"dialog_message", "Pay \uFFFDnow " + family},
                                                           {"response_action", "dismiss"},
                                                           {"prompt_response", ""},
                                                           {"prompt_response_truncated", false},
                                                           {"prompt_response_utf16_length", 0}}));
}

TEST(DialogResponseApproval, EachDialogTypeIsNamedByItsCase) {
  for (const auto& [type, name] : {std::pair{BrowserJavaScriptDialogType::alert, "alert"},
                                   std::pair{BrowserJavaScriptDialogType::confirm, "confirm"},
                                   std::pair{BrowserJavaScriptDialogType::beforeunload, "beforeunload"}}) {
    const auto request = made(response(BrowserDialogResponseAction::accept, std::nullopt), dialog("m", type));
    EXPECT_NE(request.message.find(std::string("\nDialog type: ") + name + "\n"), std::string::npos);
    EXPECT_EQ(*request.presentation.findString("dialog_type"), name);
  }
}

TEST(DialogResponseApproval, ArgumentsJSONCannotHoldGiveNoRequest) {
  const BrowserProgramJSONValue arguments = foundation::JsonObject{{"x", std::numeric_limits<double>::quiet_NaN()}};

  const auto built = makeDialogResponseApprovalRequest(response(BrowserDialogResponseAction::accept, std::nullopt),
                                                       dialog(), arguments, "subcall-1");

  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().code(), "browserProgram.workerProtocolViolation");
}

}  // namespace dialog_response_approval_test
}  // namespace browser_provider
