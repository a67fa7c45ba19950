#include <gtest/gtest.h>

#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/element_calls/dom_element_calls.hpp"
#include "browser_provider/service/element_calls/set_checked_call.hpp"
#include "browser_provider/service/element_calls/text_typing_call.hpp"
#include "browser_provider/service/testing/single_connection.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;

const BrowserPageMainFrame kTypingDocument{"F1", "L1", "https://a.test/form"};

// Keeps what the service handed over; the page itself is never reached.
class RecordingElementActions final : public BrowserElementActions {
 public:
  std::expected<BrowserProgramJSONValue, Failure> performDOMPointerAction(BrowserConnectionAcquiring&,
                                                                          const BrowserDOMPointerAction& action,
                                                                          const Json&,
                                                                          BrowserProgramInvocationContext&) override {
    pointerActions.push_back(action);
    return BrowserProgramJSONValue(JsonObject{{"status", "succeeded"}});
  }
  std::expected<BrowserProgramJSONValue, Failure> readDOMState(const Connection&, const BrowserPageTarget& target,
                                                               BrowserProgramInvocationContext&) override {
    stateReads.push_back(target);
    return BrowserProgramJSONValue(JsonObject{{"status", "succeeded"}});
  }
  std::expected<BrowserPageTextInputBinding, Failure> readTextInputBinding(
      const Connection&, const BrowserPageTextInputRequest& request) override {
    return BrowserPageTextInputBinding{request.target, kTypingDocument, request.text};
  }
  std::expected<BrowserProgramJSONValue, Failure> typeTextIntoFocus(const Connection&,
                                                                    const BrowserPageTextInputRequest& request,
                                                                    const BrowserProgramActionApprovalRequest&,
                                                                    BrowserProgramInvocationContext&) override {
    typed.push_back(request.text);
    return BrowserProgramJSONValue(JsonObject{{"status", "succeeded"}});
  }
  std::expected<void, Failure> validateLocatorPlan(const Json& plan) override {
    if (plan.ifObject() == nullptr) return std::unexpected(Failure::workerProtocolViolation("locator plan invalid"));
    return {};
  }
  std::expected<BrowserPageSetCheckedBinding, Failure> observeCheckedControl(const Connection&,
                                                                            const BrowserPageSetCheckedRequest& request,
                                                                            Deadline deadline) override {
    sessionTimes.push_back(deadline - std::chrono::steady_clock::now());
    BrowserPageSetCheckedBinding binding;
    binding.target = request.target;
    binding.locator = request.locator;
    binding.mainFrame = kTypingDocument;
    binding.matchedRole = "checkbox";
    binding.matchedName = "Subscribe";
    binding.control.checked = controlChecked;
    binding.control.rawChecked = controlChecked ? "true" : "false";
    binding.control.visible = true;
    binding.checked = request.checked;
    binding.force = request.force;
    binding.timeoutMilliseconds = request.timeoutMilliseconds;
    return binding;
  }
  std::expected<BrowserProgramJSONValue, Failure> performSetChecked(const Connection&,
                                                                    const BrowserPageSetCheckedRequest& request,
                                                                    const BrowserProgramActionApprovalRequest&,
                                                                    BrowserProgramInvocationContext&) override {
    checkedActions.push_back(request.checked ? "set checked" : "set unchecked");
    return BrowserProgramJSONValue(JsonObject{{"performed", true}});
  }
  std::expected<BrowserProgramJSONValue, Failure> confirmCheckedControl(const Connection&,
                                                                        const BrowserPageSetCheckedBinding&,
                                                                        Deadline) override {
    checkedActions.push_back("confirmed");
    return BrowserProgramJSONValue(JsonObject{{"performed", false}});
  }
  bool controlChecked = false;
  std::vector<std::chrono::steady_clock::duration> sessionTimes;
  std::vector<std::string> checkedActions;
  std::vector<BrowserDOMPointerAction> pointerActions;
  std::vector<BrowserPageTarget> stateReads;
  std::vector<std::string> typed;
};

class ElementCallBed {
 public:
  ElementCallBed()
      : client_(std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(
            BrokerClientSettings{"/nonexistent/broker.sock", "nonce", std::nullopt, "client"})),
        connections_(
            std::make_shared<CorvaneZurireviBrowserConnection>(CorvaneZurireviBrowserDiscoveryRecord{}, client_),
            client_) {}

  std::expected<BrowserProgramJSONValue, Failure> run(BrowserCallOwner& owner, std::string_view method,
                                                      const Json& arguments,
                                                      const BrowserProgramActionApprovalRequest* approval = nullptr) {
    const BrowserProgramJSONValue value(arguments);
    return owner.execute(
        BrowserOwnedCall{method, value, invocation_.get(), approval, nullptr, nullptr, nullptr, connections_});
  }
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, Failure> prepare(BrowserCallOwner& owner,
                                                                                    std::string_view method,
                                                                                    const Json& arguments) {
    return owner.prepareApproval(method, BrowserProgramJSONValue(arguments), "subcall-1", *invocation_, connections_);
  }
  std::shared_ptr<RecordingElementActions> actions = std::make_shared<RecordingElementActions>();

 private:
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  testing::SingleConnection connections_;
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

Json elementTarget() {
  return JsonObject{{"browserInstanceId", "instance-1"}, {"connectionId", "connection-1"}, {"tabId", 4}};
}

JsonObject withTarget(JsonObject arguments) {
  arguments.emplace("target", elementTarget());
  return arguments;
}

template <class Result>
Failure elementFailureOf(const Result& result) {
  return result ? Failure::workerProtocolViolation("no failure") : result.error();
}

TEST(DOMElementCalls, ArgumentsAreExactAndBounded) {
  const Failure click = Failure::workerProtocolViolation("page.domClick arguments invalid");
  const Failure scroll = Failure::workerProtocolViolation("page.domScroll arguments invalid");
  const Failure state = Failure::workerProtocolViolation("page.domState arguments invalid");
  const struct {
    std::string_view method;
    Json arguments;
    std::optional<Failure> failure;
  } cases[] = {
      {"browser.page.domClick", withTarget({{"nodeID", "n1"}, {"clickCount", 2}}), std::nullopt},
      {"browser.page.domClick", withTarget({{"nodeID", "n1"}, {"clickCount", 3}}), click},
      {"browser.page.domClick", withTarget({{"nodeID", "n1"}, {"clickCount", 0}}), click},
      {"browser.page.domClick", withTarget({{"nodeID", "n1"}, {"clickCount", 1.5}}), click},
      {"browser.page.domClick", withTarget({{"nodeID", "n1"}}), click},
      {"browser.page.domClick", withTarget({{"nodeID", "n1"}, {"clickCount", 1}, {"button", "left"}}), click},
      // An empty reference is refused before the target is looked at.
      {"browser.page.domClick", JsonObject{{"target", 5}, {"nodeID", ""}, {"clickCount", 1}}, click},
      {"browser.page.domClick", JsonObject{{"target", 5}, {"nodeID", "n1"}, {"clickCount", 1}},
       Failure::workerProtocolViolation("page.domClick target arguments invalid")},
      {"browser.page.domScroll", withTarget({{"nodeID", "n1"}, {"scrollX", 1'000'000'000}, {"scrollY", 12.5}}),
       std::nullopt},
      {"browser.page.domScroll", withTarget({{"nodeID", "n1"}, {"scrollX", -1'000'000'000}, {"scrollY", 0}}),
       std::nullopt},
      {"browser.page.domScroll", withTarget({{"nodeID", "n1"}, {"scrollX", 1'000'000'001}, {"scrollY", 0}}), scroll},
      {"browser.page.domScroll", withTarget({{"nodeID", "n1"}, {"scrollX", nullptr}, {"scrollY", 0}}), scroll},
      {"browser.page.domScroll", withTarget({{"nodeID", "n1"}, {"scrollX", "5"}, {"scrollY", 0}}), scroll},
      {"browser.page.domState", withTarget({}), std::nullopt},
      {"browser.page.domState", withTarget({{"nodeID", "n1"}}), state},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(&rule - std::begin(cases));
    ElementCallBed bed;
    DOMElementCalls calls(bed.actions);
    const auto result = bed.run(calls, rule.method, rule.arguments);
    if (rule.failure) {
      EXPECT_EQ(elementFailureOf(result), *rule.failure);
      EXPECT_TRUE(bed.actions->pointerActions.empty() && bed.actions->stateReads.empty());
    } else {
      EXPECT_TRUE(result.has_value()) << result.error().code();
    }
  }
}

TEST(DOMElementCalls, TheDecodedActionReachesTheElementActions) {
  ElementCallBed bed;
  DOMElementCalls calls(bed.actions);
  const BrowserPageTarget target{"instance-1", "connection-1", 4};
  ASSERT_TRUE(bed.run(calls, "browser.page.domClick", withTarget({{"nodeID", "n1"}, {"clickCount", 2}})));
  ASSERT_TRUE(bed.run(calls, "browser.page.domScroll",
                      withTarget({{"nodeID", "n2"}, {"scrollX", -3}, {"scrollY", std::uint64_t{40}}})));
  EXPECT_EQ(bed.actions->pointerActions, (std::vector<BrowserDOMPointerAction>{{target, "n1", 2, 0, 0, true},
                                                                              {target, "n2", 1, -3, 40, false}}));
  // Without the locator engine the call is refused as unavailable, after its arguments passed.
  DOMElementCalls unbuilt(std::make_shared<UnbuiltBrowserElementActions>());
  EXPECT_EQ(elementFailureOf(bed.run(unbuilt, "browser.page.domState", withTarget({}))),
            Failure::browserMethodUnavailable("browser.page.domState"));
}

TEST(TextTypingCall, TextIsBoundedInUTF16UnitsAndKeysAreExact) {
  const Failure invalid = Failure::workerProtocolViolation("browser.page.typeText arguments invalid");
  const std::string astral = "\xF0\x9F\x98\x80";  // two UTF-16 units
  std::string astralOver;
  for (int index = 0; index < 8'192; ++index) astralOver += astral;
  const std::pair<Json, std::optional<Failure>> cases[] = {
      {withTarget({{"text", std::string(16'384, 'a')}}), std::nullopt},
      {withTarget({{"text", ""}}), std::nullopt},
      {withTarget({{"text", astralOver}}), std::nullopt},
      {withTarget({{"text", std::string(16'385, 'a')}}), invalid},
      {withTarget({{"text", astralOver + "a"}}), invalid},
      {withTarget({{"text", "a"}, {"delay", 5}}), invalid},
      {withTarget({{"text", 5}}), invalid},
      {JsonObject{{"text", "a"}, {"target", JsonObject{}}},
       Failure::workerProtocolViolation("page.typeText target arguments invalid")},
  };
  for (const auto& [arguments, failure] : cases) {
    const auto decoded = decodeTypeTextArguments(arguments);
    if (failure) {
      EXPECT_EQ(elementFailureOf(decoded), *failure);
    } else {
      EXPECT_TRUE(decoded.has_value());
    }
  }
}

TEST(TextTypingCall, OnlyTheApprovedTextGoesIntoThePage) {
  ElementCallBed bed;
  TextTypingCall typing(bed.actions);
  const auto approval = bed.prepare(typing, "browser.page.typeText", withTarget({{"text", "a"}}));
  ASSERT_TRUE(approval.has_value() && approval->has_value());
  ASSERT_NE((*approval)->textInputBinding(), nullptr);
  EXPECT_EQ((*approval)->textInputBinding()->sourceDocument, kTypingDocument);
  EXPECT_EQ((*approval)->programSubcallID, "subcall-1");

  EXPECT_EQ(elementFailureOf(bed.run(typing, "browser.page.typeText", withTarget({{"text", "b"}}), &**approval)),
            Failure::workerProtocolViolation("page.typeText approval binding invalid"));
  EXPECT_EQ(elementFailureOf(bed.run(typing, "browser.page.typeText", withTarget({{"text", "a"}}))),
            Failure::workerProtocolViolation("page.typeText approval binding missing"));
  EXPECT_TRUE(bed.actions->typed.empty());
  ASSERT_TRUE(bed.run(typing, "browser.page.typeText", withTarget({{"text", "a"}}), &**approval));
  EXPECT_EQ(bed.actions->typed, std::vector<std::string>{"a"});
}

JsonObject setCheckedArguments(JsonObject extra = {}) {
  extra.emplace("locator", JsonObject{{"kind", "role"}, {"role", "checkbox"}, {"name", "Subscribe"}});
  extra.emplace("checked", true);
  return withTarget(std::move(extra));
}

TEST(SetCheckedCall, ArgumentsAreCheckedInOrder) {
  ElementCallBed bed;
  const auto decode = [&](Json arguments) { return decodeSetCheckedRequest(arguments, *bed.actions); };
  const Failure invalid = Failure::workerProtocolViolation("browser.locator.setChecked arguments invalid");
  const Failure timeout = Failure::workerProtocolViolation("browser.locator.setChecked timeoutMs invalid");
  JsonObject withoutChecked = setCheckedArguments();
  withoutChecked.erase("checked");
  const std::pair<Json, Failure> refusals[] = {
      {withoutChecked, invalid},
      {setCheckedArguments({{"checked", 1}}), invalid},
      {setCheckedArguments({{"button", "left"}}), invalid},
      {setCheckedArguments({{"force", "yes"}}),
       Failure::workerProtocolViolation("browser.locator.setChecked force invalid")},
      {setCheckedArguments({{"timeoutMs", 3'001}}), timeout},
      {setCheckedArguments({{"timeoutMs", -1}}), timeout},
      {setCheckedArguments({{"timeoutMs", 2.5}}), timeout},
      // The plan is looked at before force, the time-out and the target.
      {JsonObject{{"target", 1}, {"locator", "a"}, {"checked", true}, {"force", "yes"}},
       Failure::workerProtocolViolation("locator plan invalid")},
      {JsonObject{{"target", 1}, {"locator", JsonObject{}}, {"checked", true}},
       Failure::workerProtocolViolation("locator.setChecked target arguments invalid")},
  };
  for (const auto& [arguments, failure] : refusals) EXPECT_EQ(elementFailureOf(decode(arguments)), failure);
  const auto defaults = decode(setCheckedArguments());
  ASSERT_TRUE(defaults.has_value());
  EXPECT_FALSE(defaults->force);
  EXPECT_EQ(defaults->timeoutMilliseconds, 3'000);
  EXPECT_EQ(decode(setCheckedArguments({{"timeoutMs", 0}})).value().timeoutMilliseconds, 0);
}

TEST(SetCheckedCall, TheApprovedControlIsChangedOrConfirmedWithoutInput) {
  for (const bool alreadyChecked : {false, true}) {
    SCOPED_TRACE(alreadyChecked);
    ElementCallBed bed;
    bed.actions->controlChecked = alreadyChecked;
    SetCheckedCall setChecked(bed.actions);
    const auto approval = bed.prepare(setChecked, "browser.locator.setChecked", setCheckedArguments());
    ASSERT_TRUE(approval.has_value() && approval->has_value()) << approval.error().code();
    // The observation's session lasts the time-out and ten seconds more.
    ASSERT_EQ(bed.actions->sessionTimes.size(), 1U);
    EXPECT_GT(bed.actions->sessionTimes[0], std::chrono::milliseconds(12'900));
    EXPECT_LE(bed.actions->sessionTimes[0], std::chrono::seconds(13));

    EXPECT_EQ(elementFailureOf(bed.run(setChecked, "browser.locator.setChecked", setCheckedArguments())),
              Failure::workerProtocolViolation("locator.setChecked approval binding missing"));
    EXPECT_EQ(elementFailureOf(bed.run(setChecked, "browser.locator.setChecked",
                                       setCheckedArguments({{"checked", false}}), &**approval)),
              Failure::workerProtocolViolation("locator.setChecked approval binding invalid"));
    EXPECT_TRUE(bed.actions->checkedActions.empty());
    ASSERT_TRUE(bed.run(setChecked, "browser.locator.setChecked", setCheckedArguments(), &**approval));
    EXPECT_EQ(bed.actions->checkedActions,
              std::vector<std::string>{alreadyChecked ? "confirmed" : "set checked"});
  }
}

}  // namespace
}  // namespace browser_provider
