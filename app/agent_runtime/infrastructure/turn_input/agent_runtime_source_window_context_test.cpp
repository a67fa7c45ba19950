#include "app/agent_runtime/infrastructure/turn_input/agent_runtime_source_window_context.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "app/agent_runtime/infrastructure/turn_input/agent_runtime_source_window_description.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Catalog = AgentApplicationDescriptionCatalog;
using Argument = AgentRuntimeSourceWindowArgument;

using testing::json;

const AgentTurnSourceWindow kFiles{4294967295u, "Files / Browse", "org.example.Files"};
const Catalog kCatalog{{{"org.example.Files", "Type a path like ~/Documents after Ctrl+L."},
                        {"org.example.Editor", "Saves with Ctrl+S."}}};

TEST(SourceWindowDescriptionText, ExactBytesInKeyOrderWithEscapedSlashes) {
  const struct {
    const char* name;
    std::optional<AgentTurnSourceWindow> window;
    std::optional<Catalog> catalog;
    std::optional<std::string> expected;
  } cases[] = {
      {"no window", std::nullopt, kCatalog, R"({"available":false})"},
      {"window the catalog describes", kFiles, kCatalog,
       R"({"application":"Files \/ Browse","applicationDescription":"Type a path like ~\/Documents after Ctrl+L.",)"
       R"("available":true,"bundleIdentifier":"org.example.Files","windowId":4294967295})"},
      {"bundle identifier absent from the catalog", AgentTurnSourceWindow{7, "Editor", "org.example.editor"}, kCatalog,
       R"({"application":"Editor","available":true,"bundleIdentifier":"org.example.editor","windowId":7})"},
      {"empty catalog", kFiles, Catalog{},
       R"({"application":"Files \/ Browse","available":true,"bundleIdentifier":"org.example.Files","windowId":4294967295})"},
      {"no catalog", kFiles, std::nullopt,
       R"({"application":"Files \/ Browse","available":true,"bundleIdentifier":"org.example.Files","windowId":4294967295})"},
      {"quotes and control characters", AgentTurnSourceWindow{0, "say \"hi\"\n", "a\\b"}, std::nullopt,
       R"({"application":"say \"hi\"\n","available":true,"bundleIdentifier":"a\\b","windowId":0})"},
      {"name that is not UTF-8", AgentTurnSourceWindow{1, "\xc3(", "org.example.Files"}, std::nullopt, std::nullopt},
      {"description that is not UTF-8", kFiles, Catalog{{{"org.example.Files", "\xff"}}}, std::nullopt},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(sourceWindowDescriptionText(testCase.window, testCase.catalog), testCase.expected) << testCase.name;
  }
}

TEST(AppendSourceWindowContext, AddsTheHostOwnedContextOrRefuses) {
  const auto contextWith = [](std::string_view text) {
    foundation::JsonObject sourceWindow{{"kind", "application"}, {"value", std::string(text)}};
    return VadedJSONValue(foundation::JsonObject{{"corvane_talvo_source_window", std::move(sourceWindow)}});
  };
  const auto refused = [](AgentRuntimePayloadFailure failure) {
    return std::unexpected(AgentRuntimeBusFailure::invalidPayload(AgentRuntimeMethod::turnStart, std::move(failure)));
  };
  const std::string turnParams = R"({"threadId":"t","input":[{"type":"text","text":"hi"}],"clientUserMessageId":"c1"})";
  const auto withContext = [&](std::string_view text) {
    VadedJSONValue params = json(turnParams);
    params.ifObject()->emplace("additionalContext", contextWith(text));
    return params;
  };
  const struct {
    const char* name;
    std::string params;
    Argument sourceWindow;
    std::expected<VadedJSONValue, AgentRuntimeBusFailure> expected;
  } cases[] = {
      {"not given leaves the params unchanged", turnParams, Argument::notGiven(), json(turnParams)},
      {"given without a window", turnParams, Argument::withoutWindow(), withContext(R"({"available":false})")},
      {"given with a window", turnParams, Argument::window(kFiles),
       withContext(*sourceWindowDescriptionText(kFiles, kCatalog))},
      {"params not an object", "[]", Argument::window(kFiles), refused(AgentRuntimePayloadFailure::expectedObject())},
      {"null params", "null", Argument::notGiven(), refused(AgentRuntimePayloadFailure::expectedObject())},
      {"caller's null context", R"({"additionalContext":null})", Argument::window(kFiles),
       refused(AgentRuntimePayloadFailure::additionalContextMustBeHostOwned())},
      {"caller's context even without a source window", R"({"additionalContext":{}})", Argument::notGiven(),
       refused(AgentRuntimePayloadFailure::additionalContextMustBeHostOwned())},
      {"description that cannot be encoded", turnParams, Argument::window({1, "\xc3(", "org.example.Files"}),
       refused(AgentRuntimePayloadFailure::encodingFailed())},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(appendSourceWindowContext(json(testCase.params), testCase.sourceWindow, kCatalog), testCase.expected)
        << testCase.name;
  }
}

// The context as it goes out in the request line, with the description nested as a string.
TEST(AppendSourceWindowContext, WireFormOfTheContext) {
  const auto params = appendSourceWindowContext(json(R"({"threadId":"t"})"), Argument::withoutWindow(), std::nullopt);
  ASSERT_TRUE(params.has_value());
  EXPECT_EQ(foundation::writeJson(*params).value(),
            R"({"additionalContext":{"corvane_talvo_source_window":{"kind":"application",)"
            R"("value":"{\"available\":false}"}},"threadId":"t"})");
}

}  // namespace
}  // namespace wayfern
