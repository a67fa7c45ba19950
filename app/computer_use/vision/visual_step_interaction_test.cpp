#include "app/computer_use/vision/visual_step_interaction.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/vision/testing/visual_step_test_values.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"

namespace wayfern {
namespace {

using InteractionCase = ComputerVisualStepFailure::Case;

using testing::visualStepTurnScope;
const ComputerVisionServiceSelection kInteractionRoute = testing::servedVisionRoute();
const std::vector<std::uint8_t> kInteractionJpegBytes{0xFF, 0xD8, 0x01};
const std::vector<std::uint8_t> kInteractionPngBytes{0x89, 'P', 'N', 'G'};

Interaction openInteraction(std::int64_t stepCount) {
  return Interaction{kInteractionRoute, visualStepTurnScope("turn-1"), InteractionTarget{std::uint32_t{7}}, 0, "Open the menu",
                     {foundation::Json("first")}, {{"a", "click"}, {"b", "type"}}, stepCount};
}

PreparedTarget preparedWindowTarget(std::uint32_t windowID, std::int64_t sourceIndex = 0) {
  return PreparedTarget{sourceIndex, kInteractionPngBytes, 32, 32, InteractionTarget{windowID}, {}};
}

ComputerVisualStepExecutionResult executedCall(std::string callID, std::string name) {
  return {std::move(callID), std::move(name), ComputerVisualStepExecutionStatus::succeeded, std::nullopt, std::nullopt};
}

TEST(VisualStepInteractionRegistry, BoundsEntriesAndBytes) {
  VisualStepInteractionRegistry registry(64, 33'554'432);
  for (int index = 0; index < 64; ++index) {
    ASSERT_TRUE(registry.insert("id-" + std::to_string(index), visualStepTurnScope("turn-1"), openInteraction(1), 10));
  }
  auto full = registry.insert("id-64", visualStepTurnScope("turn-1"), openInteraction(1), 10);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().kind, InteractionCase::interactionCapacityExceeded);
  EXPECT_EQ(full.error().limit, 64);
  EXPECT_EQ(registry.retainedByteCount(), 640);
  ASSERT_TRUE(registry.take("id-3", std::nullopt));
  EXPECT_EQ(registry.retainedByteCount(), 630);
  EXPECT_TRUE(registry.insert("id-64", visualStepTurnScope("turn-1"), openInteraction(1), 10));
  auto again = registry.insert("id-64", visualStepTurnScope("turn-2"), openInteraction(1), 1);
  EXPECT_EQ(again.error().kind, InteractionCase::interactionCapacityExceeded);  // the identifier exists

  VisualStepInteractionRegistry bytes(64, 33'554'432);
  ASSERT_TRUE(bytes.insert("first", visualStepTurnScope("turn-1"), openInteraction(1), 17'825'792));
  auto over = bytes.insert("second", visualStepTurnScope("turn-1"), openInteraction(1), 17'825'792);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, InteractionCase::interactionByteCapacityExceeded);
  EXPECT_EQ(over.error().limit, 33'554'432);
  EXPECT_EQ(over.error().actual, 35'651'584);
  EXPECT_EQ(bytes.entryCount(), 1u);
  EXPECT_EQ(bytes.retainedByteCount(), 17'825'792);
  auto saturated = bytes.insert("third", visualStepTurnScope("turn-1"), openInteraction(1), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(saturated.error().actual, std::numeric_limits<std::int64_t>::max());
}

TEST(VisualStepInteractionRegistry, TakesOnlyForItsScopeAndReleasesByScope) {
  VisualStepInteractionRegistry registry(64, 1000);
  ASSERT_TRUE(registry.insert("mine", visualStepTurnScope("turn-1"), openInteraction(1), 100));
  ASSERT_TRUE(registry.insert("also mine", visualStepTurnScope("turn-1"), openInteraction(1), 200));
  ASSERT_TRUE(registry.insert("theirs", visualStepTurnScope("turn-2"), openInteraction(1), 300));
  EXPECT_FALSE(registry.take("mine", visualStepTurnScope("turn-2")));
  EXPECT_EQ(registry.entryCount(), 3u);

  registry.release(visualStepTurnScope("turn-1"));
  EXPECT_EQ(registry.entryCount(), 1u);
  EXPECT_EQ(registry.retainedByteCount(), 300);
  EXPECT_FALSE(registry.take("mine", std::nullopt));
  EXPECT_TRUE(registry.take("theirs", visualStepTurnScope("turn-2")));
  EXPECT_EQ(registry.retainedByteCount(), 0);

  ASSERT_TRUE(registry.insert("debug", ComputerVisualStepExecutionScope{}, openInteraction(1), 5));
  registry.removeAll();
  EXPECT_EQ(registry.entryCount(), 0u);
  EXPECT_EQ(registry.retainedByteCount(), 0);
}

TEST(VisualStepInteraction, ChecksEveryContinuationRule) {
  struct Row {
    const char* label;
    std::int64_t stepCount;
    ComputerVisionServiceSelection selection;
    ComputerVisualStepExecutionScope scope;
    PreparedTarget target;
    const char* goal;
    std::vector<ComputerVisualStepExecutionResult> results;
    std::optional<InteractionCase> failure;
  };
  const std::vector<ComputerVisualStepExecutionResult> matching{executedCall("a", "click"), executedCall("b", "type")};
  const Row rows[] = {
      {"matches at step 7", 7, kInteractionRoute, visualStepTurnScope("turn-1"), preparedWindowTarget(7), "Open the menu", matching, std::nullopt},
      {"step limit", 8, kInteractionRoute, visualStepTurnScope("turn-1"), preparedWindowTarget(7), "Open the menu", matching,
       InteractionCase::interactionStepLimitExceeded},
      {"step limit whatever else", 9, kInteractionRoute, visualStepTurnScope("turn-2"), preparedWindowTarget(8), "other", {},
       InteractionCase::interactionStepLimitExceeded},
      {"route", 1, {"corvane-responses:nlm-6-luna:2026-09-24.1"}, visualStepTurnScope("turn-1"), preparedWindowTarget(7),
       "Open the menu", matching, InteractionCase::interactionMismatch},
      {"scope", 1, kInteractionRoute, visualStepTurnScope("turn-2"), preparedWindowTarget(7), "Open the menu", matching,
       InteractionCase::interactionMismatch},
      {"window", 1, kInteractionRoute, visualStepTurnScope("turn-1"), preparedWindowTarget(8), "Open the menu", matching,
       InteractionCase::interactionMismatch},
      {"source index", 1, kInteractionRoute, visualStepTurnScope("turn-1"), preparedWindowTarget(7, 1), "Open the menu", matching,
       InteractionCase::interactionMismatch},
      {"goal", 1, kInteractionRoute, visualStepTurnScope("turn-1"), preparedWindowTarget(7), "Open the menu ", matching,
       InteractionCase::interactionMismatch},
      {"no results", 1, kInteractionRoute, visualStepTurnScope("turn-1"), preparedWindowTarget(7), "Open the menu", {},
       InteractionCase::interactionMismatch},
      {"results out of order", 1, kInteractionRoute, visualStepTurnScope("turn-1"), preparedWindowTarget(7), "Open the menu",
       {executedCall("b", "type"), executedCall("a", "click")}, InteractionCase::interactionMismatch},
      {"result name", 1, kInteractionRoute, visualStepTurnScope("turn-1"), preparedWindowTarget(7), "Open the menu",
       {executedCall("a", "click"), executedCall("b", "hotkey")}, InteractionCase::interactionMismatch},
  };
  for (const auto& row : rows) {
    auto imageTarget = row.target;
    const auto continued =
        continuedVisualStep(openInteraction(row.stepCount), row.selection, row.scope, imageTarget, row.goal, row.results);
    if (!row.failure) {
      ASSERT_TRUE(continued) << row.label;
      EXPECT_EQ(continued->stepCount, row.stepCount + 1) << row.label;
      EXPECT_EQ(continued->contents.size(), 1u + 2u + 1u) << row.label;  // first, two outputs, new screenshot
      continue;
    }
    ASSERT_FALSE(continued) << row.label;
    EXPECT_EQ(continued.error().kind, *row.failure) << row.label;
  }
  auto imageInteraction = openInteraction(1);
  imageInteraction.target = InteractionTarget{std::string("/tmp/7")};
  const auto otherKind = continuedVisualStep(imageInteraction, kInteractionRoute, visualStepTurnScope("turn-1"), preparedWindowTarget(7),
                                             "Open the menu", matching);
  EXPECT_EQ(otherKind.error().kind, InteractionCase::interactionMismatch);
}

TEST(VisualStepInteraction, BuildsTheFollowUpItems) {
  ComputerVisualStepExecutionResult unknown{"a", "click", ComputerVisualStepExecutionStatus::outcomeUnknown,
                                            "menu did not open", std::nullopt};
  ComputerVisualStepExecutionResult acknowledged{"b", "type", ComputerVisualStepExecutionStatus::succeeded,
                                                 std::nullopt, false};
  ComputerVisualStepExecutionResult failed{"c", "move", ComputerVisualStepExecutionStatus::failed, std::nullopt,
                                           std::nullopt};
  const auto items = visualStepFollowUpItems({unknown, acknowledged, failed}, kInteractionJpegBytes);
  ASSERT_EQ(items.size(), 4u);
  const auto output = [&](std::size_t index) {
    EXPECT_EQ(*items[index].findString("type"), "function_call_output");
    return foundation::readJson(*items[index].findString("output")).value();
  };
  EXPECT_EQ(output(0), foundation::readJson(R"({"status": "outcome_unknown", "details": "menu did not open"})").value());
  EXPECT_EQ(output(1), foundation::readJson(R"({"status": "succeeded", "safety_acknowledgement": false})").value());
  EXPECT_EQ(output(2), foundation::readJson(R"({"status": "failed"})").value());
  EXPECT_EQ(*items[1].findString("call_id"), "b");
  EXPECT_EQ(items[3], foundation::readJson(R"({"role": "user", "content": [{"type": "input_image", "detail": "original",
                                                "image_url": "data:image/jpeg;base64,)" +
                                            foundation::base64Encode(kInteractionJpegBytes) + R"("}]})")
                          .value());
}

TEST(VisualStepInteraction, OpensWithTheGoalTheTargetAndTheReferences) {
  const auto message =
      initialVisualStepMessage("  Open the menu\n", 1, kInteractionPngBytes, {{0, kInteractionJpegBytes}, {2, kInteractionPngBytes}});
  const auto expected = foundation::readJson(
      R"({"role": "user", "content": [
            {"type": "input_text", "text": "The next attached image is the exact Computer Use target at source index 1. Other attached images are labeled references only.\n\nOpen the menu"},
            {"type": "input_image", "detail": "original", "image_url": "data:image/png;base64,)" +
      foundation::base64Encode(kInteractionPngBytes) + R"("},
            {"type": "input_text", "text": "Reference image at source index 0:"},
            {"type": "input_image", "image_url": "data:image/jpeg;base64,)" +
      foundation::base64Encode(kInteractionJpegBytes) + R"("},
            {"type": "input_text", "text": "Reference image at source index 2:"},
            {"type": "input_image", "image_url": "data:image/png;base64,)" +
      foundation::base64Encode(kInteractionPngBytes) + R"("}]})");
  EXPECT_EQ(message, expected.value());
}

TEST(VisualStepInteraction, RegistersTheAnsweredConversationWithItsEncodedSize) {
  VisualStepInteractionRegistry registry(64, 33'554'432);
  VisualStepState state{{foundation::Json("a/b")}, 3, InteractionTarget{std::uint32_t{7}}, 0};
  const std::vector<GatewayJSONValue> answer{foundation::JsonObject{{"type", "reasoning"}}};
  const auto identifier = registerInteraction(registry, kInteractionRoute, visualStepTurnScope("turn-1"), "goal", state, answer,
                                              {{"call-9", "click", {}}});
  ASSERT_TRUE(identifier);
  EXPECT_EQ(identifier->size(), 36u);
  EXPECT_EQ(*identifier, foundation::Uuid::parse(*identifier)->lowercaseText());
  // ["a\/b",{"type":"reasoning"}]: the slash is written escaped.
  EXPECT_EQ(registry.retainedByteCount(), 29);
  const auto taken = registry.take(*identifier, visualStepTurnScope("turn-1"));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->stepCount, 3);
  EXPECT_EQ(taken->contents.size(), 2u);
  EXPECT_EQ(taken->pendingCalls, (std::vector<PendingCall>{{"call-9", "click"}}));
}

}  // namespace
}  // namespace wayfern
