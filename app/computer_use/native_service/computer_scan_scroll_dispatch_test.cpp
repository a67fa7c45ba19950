#include "app/computer_use/native_service/computer_scan_scroll_dispatch.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "app/computer_use/native_service/computer_failure_projection.hpp"
#include "app/computer_use/request_model/computer_scan_scroll_reference_slots.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

ComputerToolCallScope scanTurnScope() {
  return ComputerToolCallScope::runtime(AgentRuntimeGeneration{*foundation::Uuid::parse("00000000-0000-0000-0000-000000000044")},
                                        *ThreadID::initValidatingAppServerValue("thread-scan"),
                                        *AgentTurnID::initValidatingAppServerValue("turn-scan"));
}

// The user's answers, one per prompt, as the prompt coordinator gives them.
class ScriptedScreenCapturePrompt final : public ScreenCapturePermissionPrompting {
 public:
  explicit ScriptedScreenCapturePrompt(ScreenCapturePermissionPromptOutcome outcome) : outcome_(outcome) {}
  boost::asio::awaitable<ScreenCapturePermissionPromptOutcome> awaitPromptOutcome(ScreenCapturePermissionPromptScope scope) override {
    prompted.push_back(scope);
    co_return outcome_;
  }
  boost::asio::awaitable<void> withdrawPrompt(ScreenCapturePermissionPromptScope) override { co_return; }
  boost::asio::awaitable<void> cancelAllPrompts() override { co_return; }
  std::vector<ScreenCapturePermissionPromptScope> prompted;

 private:
  ScreenCapturePermissionPromptOutcome outcome_;
};

// Answers one outcome and notes the arguments and the references it saw bound while it ran.
class ScriptedScanScroll final : public ComputerScanScrollExecuting {
 public:
  explicit ScriptedScanScroll(ComputerScanScrollOutcome outcome) : outcome_(std::move(outcome)) {}
  boost::asio::awaitable<ComputerScanScrollOutcome> execute(foundation::Json arguments, ComputerToolCallScope) override {
    calls.push_back(std::move(arguments));
    const auto region = co_await currentScanScrollReference(scanScrollOuterReferenceDescriptor);
    regionSeen = region;
    co_return outcome_;
  }
  std::vector<foundation::Json> calls;
  std::optional<ComputerElementReferenceDescriptor> regionSeen;

 private:
  ComputerScanScrollOutcome outcome_;
};

ComputerScanScrollFailure refusedCapture(std::optional<std::string> reason) {
  foundation::JsonObject refusal{{"error", "screenCapturePermissionDenied"}, {"windowId", 7}};
  if (reason) refusal.emplace("reason", *reason);
  ComputerScanScrollFailure failure;
  failure.kind = ComputerScanScrollFailure::Case::interrupted;
  failure.progress = foundation::Json(std::move(refusal));
  return failure;
}

class ScanScrollDispatch : public ::testing::Test {
 protected:
  ComputerNativeCallAnswer dispatch(ScriptedScanScroll& executor, ScreenCapturePermissionPrompting* prompter,
                                    ComputerToolCallScope scope = scanTurnScope()) {
    const ComputerScreenCapturePermissionRequest permission(prompter);
    ComputerScanScrollAliasResolution resolution{
        foundation::Json(foundation::JsonObject{{"windowId", 7}, {"region", foundation::JsonObject{{"kind", "accessibility"}, {"elementId", "0.3"}}}}),
        {}, std::string("e4")};
    return run(std::move(resolution), std::move(scope), executor, permission);
  }

  // The call is made apart from its await (g++ 12 destroys a co_await expression's temporaries twice).
  ComputerNativeCallAnswer run(std::expected<ComputerScanScrollAliasResolution, ComputerElementIDAliasFailure> resolution,
                               ComputerToolCallScope scope, ScriptedScanScroll& executor,
                               const ComputerScreenCapturePermissionRequest& permission) {
    auto dispatching = dispatchScanScroll(std::move(resolution), std::move(scope), executor, permission);
    return foundation::testing::runToEnd(io, std::move(dispatching));
  }

  boost::asio::io_context io;
};

TEST_F(ScanScrollDispatch, AnAliasThatNoLongerResolvesIsAnsweredWithoutScrolling) {
  ScriptedScanScroll executor(ComputerScanScrollResult{});
  const auto failure = ComputerElementIDAliasFailure::unavailable("e9", 7);
  const ComputerScreenCapturePermissionRequest permission(nullptr);
  const auto answer = run(std::unexpected(failure), scanTurnScope(), executor, permission);
  EXPECT_EQ(answer, (ComputerNativeCallAnswer{failure.jsonValue(), false}));
  EXPECT_TRUE(executor.calls.empty());
}

TEST_F(ScanScrollDispatch, AResultIsAnsweredWithTheRegionReferenceBoundWhileItRan) {
  ComputerScanScrollResult result;
  result.text = "page one";
  ScriptedScanScroll executor(result);
  const ComputerScreenCapturePermissionRequest permission(nullptr);
  const ComputerElementReferenceDescriptor region{7, 100, *ComputerAccessibilityElementID::parse("0/3"), "state",
                                                 ComputerElementReferenceAnchor{"list", "AXList", {}, {}, {}}, std::nullopt};
  ComputerScanScrollAliasResolution resolution{foundation::Json(foundation::JsonObject{{"windowId", 7}}), {region, std::nullopt}, std::nullopt};
  const auto answer = run(std::move(resolution), scanTurnScope(), executor, permission);
  EXPECT_EQ(answer, (ComputerNativeCallAnswer{result.jsonValue(), true}));
  ASSERT_TRUE(executor.regionSeen.has_value());
  EXPECT_EQ(*executor.regionSeen, region);
}

TEST_F(ScanScrollDispatch, ARefusedCaptureAsksTheUserAndAnswersWithTheirChoice) {
  const auto text = [](ScreenCapturePermissionPromptOutcome outcome) { return std::string(screenCapturePermissionOutcomeText(outcome)); };
  const struct {
    const char* name;
    std::optional<std::string> reason;
    ScreenCapturePermissionPromptOutcome outcome;
    std::string description;
  } cases[] = {
      {"declined, with a reason", "The capture was refused.", ScreenCapturePermissionPromptOutcome::declined,
       "The capture was refused.\n" + text(ScreenCapturePermissionPromptOutcome::declined)},
      {"the turn ended first", std::nullopt, ScreenCapturePermissionPromptOutcome::cancelled,
       "The Screen Recording authorization choice was cancelled. Do not retry this visual method without a new user request."},
      {"an empty reason still heads the text", "", ScreenCapturePermissionPromptOutcome::authorizationRequested,
       "\n" + text(ScreenCapturePermissionPromptOutcome::authorizationRequested)},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ScriptedScanScroll executor(refusedCapture(test.reason));
    ScriptedScreenCapturePrompt prompter(test.outcome);
    const auto answer = dispatch(executor, &prompter);
    EXPECT_FALSE(answer.success);
    EXPECT_EQ(*foundation::writeJson(answer.value),
              *foundation::writeJson(foundation::Json(foundation::JsonObject{{"description", test.description}, {"error", "screenCapturePermissionDenied"}})));
    ASSERT_EQ(prompter.prompted.size(), 1u);
    const auto scanScope = scanTurnScope();
    EXPECT_EQ(prompter.prompted[0].turnID, scanScope.runtimeTurn()->turnID);
  }
  EXPECT_TRUE(text(ScreenCapturePermissionPromptOutcome::declined).starts_with("The user chose not to grant Screen Recording access for now"));
}

TEST_F(ScanScrollDispatch, TheDebugConsoleAndOtherFailuresGetTheProjectedFailureWithoutAPrompt) {
  ScriptedScreenCapturePrompt prompter(ScreenCapturePermissionPromptOutcome::declined);
  ScriptedScanScroll refused(refusedCapture("No access."));
  const auto debugAnswer = dispatch(refused, &prompter, ComputerToolCallScope::debug());
  EXPECT_EQ(*foundation::writeJson(debugAnswer.value),
            R"({"error":"screenCapturePermissionDenied","reason":"No access.","windowId":7})");
  EXPECT_FALSE(debugAnswer.success);

  ComputerScanScrollFailure other;
  other.kind = ComputerScanScrollFailure::Case::observationFailed;
  other.code = "regionUnreadable";
  ScriptedScanScroll failing(other);
  const auto otherAnswer = dispatch(failing, &prompter);
  EXPECT_EQ(otherAnswer, (ComputerNativeCallAnswer{projectScanScrollFailure(other.jsonValue(), std::string("e4")), false}));
  EXPECT_TRUE(prompter.prompted.empty());

  ScriptedScanScroll withoutPrompter(refusedCapture(std::nullopt));
  EXPECT_EQ(*foundation::writeJson(dispatch(withoutPrompter, nullptr).value),
            R"({"error":"screenCapturePermissionDenied","windowId":7})");
}

TEST(AccessibilityRegionElementID, OnlyTheTextIdOfAnAccessibilityRegion) {
  const auto arguments = [](foundation::Json region) { return foundation::Json(foundation::JsonObject{{"region", std::move(region)}}); };
  EXPECT_EQ(accessibilityRegionElementID(arguments(foundation::JsonObject{{"kind", "accessibility"}, {"elementId", "e3"}})), "e3");
  EXPECT_EQ(accessibilityRegionElementID(arguments(foundation::JsonObject{{"kind", "visual"}, {"elementId", "e3"}})), std::nullopt);
  EXPECT_EQ(accessibilityRegionElementID(arguments(foundation::JsonObject{{"kind", "accessibility"}})), std::nullopt);
  EXPECT_EQ(accessibilityRegionElementID(arguments(foundation::JsonObject{{"kind", "accessibility"}, {"elementId", 3}})), std::nullopt);
  EXPECT_EQ(accessibilityRegionElementID(arguments("e3")), std::nullopt);
  EXPECT_EQ(accessibilityRegionElementID(foundation::Json("e3")), std::nullopt);
}

}  // namespace
}  // namespace wayfern
