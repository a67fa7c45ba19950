#include "app/computer_use/program_native/computer_program_element_requests.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/program_native/testing/native_router_fixture.hpp"

namespace wayfern {
namespace {

using testing::routerJSON;

// The input subsystem as the element requests see it: the activation each element declares, and every
// request it was given, delivered.
class ScriptedPointer final : public MacOSComputerPointerExecutor {
 public:
  std::expected<std::optional<ComputerPointerElementActivation>, ComputerPointerRoutingFailure> activation = std::nullopt;
  std::expected<void, ComputerPointerFailure> delivery;
  mutable std::vector<ComputerPointerRequest> requests;
  mutable int lookups = 0;

  std::expected<void, ComputerPointerFailure> execute(const ComputerPointerRequest& request, const std::stop_token&) const override {
    requests.push_back(request);
    return delivery;
  }
  std::expected<std::optional<ComputerPointerElementActivation>, ComputerPointerRoutingFailure> elementActivation(
      const ComputerPointerElementTarget&, const std::stop_token&) const override {
    ++lookups;
    return activation;
  }
};

class ElementRequestTest : public ::testing::Test {
 protected:
  ElementRequestTest() {
    world_.addWindow(5, 500);
    world_.router().parts().aliases = &aliases_;
    world_.router().parts().pointer = &pointer_;
    EXPECT_EQ(aliases_.assign({{"0/1", descriptor_}}, ComputerToolCallScope::debug(), 5), (ComputerElementAliasesByID{{"0/1", "e1"}}));
  }

  testing::NativeRouterWorld world_;
  ComputerElementIDAliasStore aliases_{world_.clock};
  ScriptedPointer pointer_;
  ComputerElementReferenceDescriptor descriptor_{5, 500, *ComputerAccessibilityElementID::parse("0/1"), "state", {}, {}};
};

struct ActivationCase {
  const char* name;
  const char* arguments;
  std::optional<ComputerPointerElementActivation> declared;
  bool looksUp;
  // The action of the "accessibility" batch; none: the pointer delivers the click.
  const char* action;
  const char* executionMethod;
};

class ElementClickTest : public ElementRequestTest, public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(ElementClickTest, TakesTheElementsActivationOnlyForADefaultClick) {
  pointer_.activation = GetParam().declared;
  const auto result = world_.dispatch("clickElement", GetParam().arguments);
  EXPECT_EQ(pointer_.lookups, GetParam().looksUp ? 1 : 0);
  EXPECT_EQ(*result.value.findString("executionMethod"), GetParam().executionMethod);
  if (GetParam().action != nullptr) {
    EXPECT_TRUE(pointer_.requests.empty());
    EXPECT_EQ(world_.services.batches,
              std::vector{routerJSON(std::string(R"({"windowId":5,"interActionDelayMs":0,"actions":[{"elementId":"e1","operation":"performAction","action":")") +
                                     GetParam().action + "\"}]}")});
    return;
  }
  EXPECT_TRUE(world_.services.batches.empty());
  ASSERT_EQ(pointer_.requests.size(), 1U);
  const auto& action = pointer_.requests.front().actions.at(0);
  EXPECT_EQ(action.elementTarget, (ComputerPointerElementTarget{"e1", descriptor_}));
  EXPECT_TRUE(result.success);
  EXPECT_TRUE(result.isAction);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ElementClickTest,
    ::testing::Values(
        ActivationCase{"pressDeclared", R"({"windowId":5,"elementId":"e1","button":"left","count":1})",
                       ComputerPointerElementActivation::press, true, "press", "accessibilityPress"},
        ActivationCase{"pickDeclared", R"({"windowId":5,"elementId":"e1","button":"left","count":1,"delivery":"backgroundOnly"})",
                       ComputerPointerElementActivation::pick, true, "pick", "accessibilityPick"},
        ActivationCase{"noneDeclared", R"({"windowId":5,"elementId":"e1","button":"left","count":1})", std::nullopt, true,
                       nullptr, "pointer"},
        ActivationCase{"rightClick", R"({"windowId":5,"elementId":"e1","button":"right","count":1})",
                       ComputerPointerElementActivation::press, false, nullptr, "pointer"},
        ActivationCase{"doubleClick", R"({"windowId":5,"elementId":"e1","button":"left","count":2})",
                       ComputerPointerElementActivation::press, false, nullptr, "pointer"},
        ActivationCase{"foregroundOnly",
                       R"({"windowId":5,"elementId":"e1","button":"left","count":1,"delivery":"foregroundOnly"})",
                       ComputerPointerElementActivation::press, false, nullptr, "pointer"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct ClickRefusalCase {
  const char* name;
  const char* click;
  // The pointer request of the same click: its refusal is the click's.
  const char* pointer;
};

class ElementClickRefusalTest : public ElementRequestTest, public ::testing::WithParamInterface<ClickRefusalCase> {};

TEST_P(ElementClickRefusalTest, RefusesTheClickAsThePointerRequestOfTheSameClick) {
  const auto result = world_.dispatch("clickElement", GetParam().click);
  const auto pointer = ComputerPointerRequest::decode(routerJSON(GetParam().pointer));
  ASSERT_FALSE(pointer);
  EXPECT_EQ(result.value, ComputerProgramNativeResult::failureWithValue(pointer.error().jsonValue()).value)
      << ComputerProgramNativeResult::renderText(result.value);
  EXPECT_FALSE(result.success);
  EXPECT_FALSE(result.isAction);
  EXPECT_TRUE(pointer_.requests.empty());
  EXPECT_EQ(pointer_.lookups, 0);
}

#define CT_CLICK_ACTION(button, count) \
  R"("actions":[{"operation":"repeatClick","point":{"x":0,"y":0},"button":)" button R"(,"count":)" count "}]"

INSTANTIATE_TEST_SUITE_P(
    Cases, ElementClickRefusalTest,
    ::testing::Values(
        ClickRefusalCase{"missing_window", R"({"elementId":"e1","button":"left","count":1})",
                         "{" CT_CLICK_ACTION(R"("left")", "1") "}"},
        ClickRefusalCase{"window_as_text", R"({"windowId":"5","elementId":"e1","button":"left","count":1})",
                         R"({"windowId":"5",)" CT_CLICK_ACTION(R"("left")", "1") "}"},
        ClickRefusalCase{"window_zero", R"({"windowId":0,"elementId":"e1","button":"left","count":1})",
                         R"({"windowId":0,)" CT_CLICK_ACTION(R"("left")", "1") "}"},
        ClickRefusalCase{"unknown_delivery", R"({"windowId":5,"elementId":"e1","button":"left","count":1,"delivery":"sideways"})",
                         R"({"windowId":5,"delivery":"sideways",)" CT_CLICK_ACTION(R"("left")", "1") "}"},
        ClickRefusalCase{"delivery_not_text", R"({"windowId":5,"elementId":"e1","button":"left","count":1,"delivery":1})",
                         R"({"windowId":5,"delivery":1,)" CT_CLICK_ACTION(R"("left")", "1") "}"},
        ClickRefusalCase{"missing_button", R"({"windowId":5,"elementId":"e1","count":1})",
                         R"({"windowId":5,)" CT_CLICK_ACTION("null", "1") "}"},
        ClickRefusalCase{"unknown_button", R"({"windowId":5,"elementId":"e1","button":"sideways","count":1})",
                         R"({"windowId":5,)" CT_CLICK_ACTION(R"("sideways")", "1") "}"},
        ClickRefusalCase{"missing_count", R"({"windowId":5,"elementId":"e1","button":"right"})",
                         R"({"windowId":5,)" CT_CLICK_ACTION(R"("right")", "null") "}"},
        ClickRefusalCase{"count_zero", R"({"windowId":5,"elementId":"e1","button":"left","count":0})",
                         R"({"windowId":5,)" CT_CLICK_ACTION(R"("left")", "0") "}"},
        ClickRefusalCase{"count_four", R"({"windowId":5,"elementId":"e1","button":"middle","count":4})",
                         R"({"windowId":5,)" CT_CLICK_ACTION(R"("middle")", "4") "}"},
        ClickRefusalCase{"count_fraction", R"({"windowId":5,"elementId":"e1","button":"left","count":1.5})",
                         R"({"windowId":5,)" CT_CLICK_ACTION(R"("left")", "1.5") "}"},
        ClickRefusalCase{"window_and_count_both_bad", R"({"windowId":-1,"elementId":"e1","button":"left","count":9})",
                         R"({"windowId":-1,)" CT_CLICK_ACTION(R"("left")", "9") "}"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

#undef CT_CLICK_ACTION

TEST_F(ElementRequestTest, AFailedLookUpAnswersThePointerFailureBeforeAnyInput) {
  ComputerPointerRoutingFailure unreadable(ComputerPointerRoutingFailure::Case::elementReference);
  unreadable.elementReference =
      ComputerElementReferenceResolutionFailure::of(ComputerElementReferenceResolutionFailure::Case::unavailable, 5, "e1");
  pointer_.activation = std::unexpected(unreadable);
  const auto result = world_.dispatch("clickElement", R"({"windowId":5,"elementId":"e1","button":"left","count":1})");
  ComputerPointerFailure expected;
  expected.windowID = 5;
  expected.reason = unreadable;
  EXPECT_EQ(result.value, expected.jsonValue());
  EXPECT_FALSE(result.success);
  EXPECT_FALSE(result.isAction);
  EXPECT_TRUE(pointer_.requests.empty());
  EXPECT_TRUE(world_.services.batches.empty());
}

TEST_F(ElementRequestTest, AScrollIsABackgroundPointerRequestWithTheElementsScroll) {
  const auto result = world_.dispatch("scrollElement", R"({"windowId":5,"elementId":"e1","direction":"left","pages":0.5})");
  EXPECT_TRUE(result.success);
  EXPECT_TRUE(result.isAction);
  EXPECT_EQ(result.value, routerJSON(R"({"delivery":"background","inputEventDelivery":"posted"})"));
  ASSERT_EQ(pointer_.requests.size(), 1U);
  const auto& request = pointer_.requests.front();
  EXPECT_EQ(request.windowID, 5U);
  EXPECT_EQ(request.delivery, ComputerPointerDelivery::backgroundOnly);
  EXPECT_EQ(request.elementScroll, (ComputerPointerElementScroll{ComputerAccessibilityPageScrollDirection::left, 0.5}));
  ASSERT_EQ(request.actions.size(), 1U);
  EXPECT_EQ(request.actions[0].kind, ComputerPointerAction::Case::scroll);
  EXPECT_EQ(request.actions[0].elementTarget, (ComputerPointerElementTarget{"e1", descriptor_}));

  ComputerPointerFailure refused;
  refused.windowID = 5;
  refused.operation = ComputerPointerOperation::scroll;
  pointer_.delivery = std::unexpected(refused);
  const auto failed = world_.dispatch("scrollElement", R"({"windowId":5,"elementId":"e1","direction":"down","pages":1})");
  EXPECT_FALSE(failed.success);
  EXPECT_TRUE(failed.isAction);
  EXPECT_EQ(failed.value, refused.jsonValue());
}

}  // namespace
}  // namespace wayfern
