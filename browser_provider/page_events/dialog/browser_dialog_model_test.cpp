#include "browser_provider/page_events/dialog/browser_dialog_model.hpp"

#include <gtest/gtest.h>

#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
// Named, so its helpers stay apart from other test files compiled in one batch.
namespace dialog_model_test {

BrowserDialogBinding promptBinding() {
  return {.identifier = "0f8e4b7a-3c2d-4e1f-9a8b-7c6d5e4f3a2b",
          .generationID = "6b1d2c3e-4f5a-4b6c-8d7e-9f0a1b2c3d4e",
          .invocationID = "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d",
          .target = {.browserInstanceID = "b", .connectionID = "c", .tabID = 7},
          .sourceDocument = {.frameID = "F", .loaderID = "L", .url = "https://a.test/"},
          .type = BrowserJavaScriptDialogType::prompt,
          .message = "Your name?",
          .defaultPrompt = "",
          .url = "https://a.test/"};
}

TEST(BrowserDialogModel, TypesAndActionsAreReadExactly) {
  struct Case {
    std::string_view text;
    std::optional<BrowserJavaScriptDialogType> type;
  };
  const Case cases[] = {
      {"alert", BrowserJavaScriptDialogType::alert},
      {"confirm", BrowserJavaScriptDialogType::confirm},
      {"prompt", BrowserJavaScriptDialogType::prompt},
      {"beforeunload", BrowserJavaScriptDialogType::beforeunload},
      {"Alert", std::nullopt},
      {"confirm ", std::nullopt},
      {"beforeUnload", std::nullopt},
  };
  for (const auto& [text, type] : cases) EXPECT_EQ(foundation::caseFromName<BrowserJavaScriptDialogType>(text), type) << text;
  EXPECT_EQ(foundation::caseFromName<BrowserDialogResponseAction>("accept"), BrowserDialogResponseAction::accept);
  EXPECT_EQ(foundation::caseFromName<BrowserDialogResponseAction>("dismiss"), BrowserDialogResponseAction::dismiss);
  EXPECT_EQ(foundation::caseFromName<BrowserDialogResponseAction>("Accept"), std::nullopt);
}

TEST(BrowserDialogModel, TheProgramAndTheApprovalEachSeeTheirForm) {
  const BrowserDialogBinding binding = promptBinding();
  EXPECT_EQ(encodedData(binding.programDialogJSONValue()),
            std::optional<std::string>(R"({"defaultValue":"","dialogGenerationId":"6b1d2c3e-4f5a-4b6c-8d7e-9f0a1b2c3d4e",)"
                                       R"("dialogId":"0f8e4b7a-3c2d-4e1f-9a8b-7c6d5e4f3a2b","message":"Your name?","type":"prompt"})"));
  EXPECT_EQ(encodedData(binding.jsonValue()),
            std::optional<std::string>(
                R"({"defaultValue":"","dialogId":"0f8e4b7a-3c2d-4e1f-9a8b-7c6d5e4f3a2b","message":"Your name?",)"
                R"("sourceDocument":{"frameId":"F","loaderId":"L","url":"https://a.test/"},)"
                R"("target":{"browserInstanceId":"b","connectionId":"c","tabId":7},"type":"prompt","url":"https://a.test/"})"));
}

TEST(BrowserDialogModel, BindingsDifferInAnyField) {
  const auto changed = [](auto change) {
    BrowserDialogBinding binding = promptBinding();
    change(binding);
    return binding;
  };
  struct Case {
    std::string_view name;
    BrowserDialogBinding other;
    bool equal;
    bool sameApprovalForm;
  };
  const Case cases[] = {
      {"same", promptBinding(), true, true},
      {"another invocation", changed([](auto& b) { b.invocationID = "x"; }), false, true},
      {"another generation", changed([](auto& b) { b.generationID = "x"; }), false, true},
      {"another tab", changed([](auto& b) { b.target.tabID = 8; }), false, false},
      {"another loader", changed([](auto& b) { b.sourceDocument.loaderID = "L2"; }), false, false},
      {"another type", changed([](auto& b) { b.type = BrowserJavaScriptDialogType::confirm; }), false, false},
      {"another default", changed([](auto& b) { b.defaultPrompt = "Ann"; }), false, false},
      {"another message", changed([](auto& b) { b.message = "Caf\xc3\xa9?"; }), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.other == promptBinding(), c.equal) << c.name;
    EXPECT_EQ(c.other.jsonValue() == promptBinding().jsonValue(), c.sameApprovalForm) << c.name;
  }
  // "é" precomposed and decomposed are one text.
  BrowserDialogBinding precomposed = promptBinding();
  precomposed.message = "Caf\xc3\xa9?";
  BrowserDialogBinding decomposed = promptBinding();
  decomposed.message = "Cafe\xcc\x81?";
  EXPECT_EQ(precomposed, decomposed);
  const BrowserPersistentDialogState state{.generationID = "g", .sourceDocument = {}, .type = BrowserJavaScriptDialogType::alert,
                                           .message = "Caf\xc3\xa9", .defaultPrompt = "", .url = "u"};
  BrowserPersistentDialogState equivalent = state;
  equivalent.message = "Cafe\xcc\x81";
  EXPECT_EQ(state, equivalent);
  equivalent.generationID = "h";
  EXPECT_NE(state, equivalent);
}

}  // namespace dialog_model_test
}  // namespace browser_provider
