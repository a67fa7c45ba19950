// Locator queries in chromium through their own page session: counts, records with credentials left out,
// waits that poll, strict errors that do not, a wait that follows a navigation while it polls, and frame plans across sites.
#include "browser_provider/locator/queries/locator_request_evaluation.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/page_operations/pointer_input/testing/forwarding_page_connection.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using namespace std::chrono_literals;
using Failure = BrowserProgramFailure;
using Operation = BrowserLocatorOperation;

BrowserProgramJSONValue queryJson(std::string_view text) {
  auto value = decodeBrowserProgramJSON(text);
  EXPECT_TRUE(value) << text;
  return value.value_or(BrowserProgramJSONValue());
}

class LocatorQueryBed : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("locator_resolution.html"); }

  BrowserLocatorExecutionRequest request(Operation operation, std::string_view plan,
                                         std::int64_t timeoutMilliseconds = 2000) const {
    BrowserLocatorExecutionRequest made;
    made.target = BrowserPageTarget{"instance", "connection", tabID_};
    made.operation = operation;
    made.plan = BrowserLocatorPlan{queryJson(plan)};
    made.timeoutMilliseconds = timeoutMilliseconds;
    return made;
  }
  BrowserLocatorExecutionRequest waitFor(std::string_view plan, std::int64_t timeoutMilliseconds) const {
    auto made = request(Operation::waitFor, plan, timeoutMilliseconds);
    made.state = BrowserLocatorWaitState::attached;
    return made;
  }
  std::expected<BrowserProgramJSONValue, Failure> execute(const BrowserLocatorExecutionRequest& made) {
    return executeLocatorRequest(*chromium_, clock_, made);
  }
};

TEST_F(LocatorQueryBed, QueriesAnswerFromTheLocatorWorldAndRecordsLeaveCredentialValuesOut) {
  EXPECT_EQ(execute(request(Operation::count, R"({"kind":"role","role":"button","name":"Save"})")), queryJson("2"));
  auto records = execute(request(Operation::readAll, R"({"kind":"css","selector":"input"})"));
  ASSERT_TRUE(records) << records.error().code();
  ASSERT_TRUE(records->ifArray() != nullptr && records->ifArray()->size() == 2u);
  const auto& password = *(*records->ifArray())[0].find("attributes");
  const auto& search = *(*records->ifArray())[1].find("attributes");
  EXPECT_EQ(password.find("value"), nullptr);
  EXPECT_EQ(*password.findString("name"), "password");
  EXPECT_EQ(*search.findString("value"), "cats");
  // A role plan into the shadow tree, inside a frame plan with no frames.
  EXPECT_EQ(execute(request(Operation::textContent,
                            R"({"kind":"frame","frames":[],)"
                            R"("inner":{"kind":"role","role":"button","name":"Shadow action"}})")),
            queryJson(R"("Shadow action")"));
}

TEST_F(LocatorQueryBed, WaitsPollUntilTheStateOrTheDeadlineAndStrictErrorsEndThemAtOnce) {
  EXPECT_EQ(execute(waitFor(R"({"kind":"css","selector":"#late"})", 1)),
            std::unexpected(Failure::locatorResolutionFailed(
                "browser.locator.waitFor", BrowserLocatorResolutionFailureKind::notFound,
                "locator did not reach requested state attached", waitFor("{}", 1).target.jsonValue())));
  // Timed from before the page's timer is set, so a slow machine cannot make the button come first.
  const auto started = clock_.now();
  evaluateInPage(
      "setTimeout(() => { const b = document.createElement('button'); b.id = 'late';"
      " document.getElementById('later').append(b); }, 300); true");
  EXPECT_EQ(execute(waitFor(R"({"kind":"css","selector":"#late"})", 5000)), queryJson("{}"));
  EXPECT_GE(clock_.now() - started, 300ms);

  const auto strictStarted = clock_.now();
  EXPECT_EQ(execute(waitFor(R"({"kind":"role","role":"button","name":"Save"})", 20000)),
            std::unexpected(Failure::pageWaitObservationInvalid(
                "Uncaught (in promise) Error: strict locator resolved to 2 elements")));
  EXPECT_LT(clock_.now() - strictStarted, 10s);
}

// The browser, but the main frame read that starts a wait's second attempt first takes the tab to another
// page and waits until it has loaded: a navigation that happens while the wait sleeps.
class NavigatingBetweenAttempts final : public testing::ForwardingPageConnection {
 public:
  using ForwardingPageConnection::ForwardingPageConnection;
  int evaluations = 0;

  std::expected<BrowserProgramJSONValue, Failure> call(const foundation::JsonObject& arguments) override {
    const std::string method = commandMethod(arguments);
    if (method == "Runtime.evaluate") ++evaluations;
    if (method == "Page.getFrameTree" && evaluations == 1 && ++treesAfterFirstEvaluation_ == 2) {
      (void)ForwardingPageConnection::call(evaluation(arguments, "location.href = '/pages/done.html'; true"));
      EXPECT_TRUE(foundation::testing::eventually([&] {
        auto loaded = ForwardingPageConnection::call(
            evaluation(arguments, "document.readyState === 'complete' && location.pathname"));
        const auto* result = loaded ? loaded->find("result") : nullptr;
        const auto* value = result != nullptr ? result->find("value") : nullptr;
        return value != nullptr && *value == foundation::Json("/pages/done.html");
      }));
    }
    return ForwardingPageConnection::call(arguments);
  }

 private:
  static std::string commandMethod(const foundation::JsonObject& arguments) {
    const auto* list = foundation::findMember(arguments, "arguments");
    const auto* values = list != nullptr ? list->ifArray() : nullptr;
    const auto* method = values != nullptr && values->size() == 3 ? (*values)[1].ifString() : nullptr;
    return method != nullptr ? *method : "";
  }
  // The same debugger command, on the same tab and session, evaluating `expression` in the page instead.
  static foundation::JsonObject evaluation(foundation::JsonObject arguments, const std::string& expression) {
    auto& values = *arguments["arguments"].ifArray();
    values[1] = foundation::Json("Runtime.evaluate");
    values[2] = foundation::Json(foundation::JsonObject{{"expression", expression}, {"returnByValue", true}});
    return arguments;
  }
  int treesAfterFirstEvaluation_ = 0;
};

TEST_F(LocatorQueryBed, AWaitGoesOnInTheDocumentANavigationBringsWhileItPolls) {
  // The heading exists only on the page the tab goes to while the wait sleeps after its first attempt.
  NavigatingBetweenAttempts connection(*chromium_);
  EXPECT_EQ(executeLocatorRequest(connection, clock_, waitFor(R"({"kind":"css","selector":"#done"})", 30000)),
            queryJson("{}"));
  EXPECT_EQ(connection.evaluations, 2) << "one attempt in each document";
}

class LocatorFrameQueryBed : public LocatorQueryBed {
 protected:
  void SetUp() override { openPage("locator_frames.html"); }
};

TEST_F(LocatorFrameQueryBed, FramePlansQueryTheFrameTheyReachInEveryProcess) {
  struct Case {
    const char* plan;
    const char* path;
  };
  const Case cases[] = {
      {R"({"kind":"frame","frames":[{"kind":"css","selector":"#same"}],)"
       R"("inner":{"kind":"css","selector":"#child-button"}})",
       "/pages/locator_frame_child.html"},
      {R"({"kind":"frame","frames":[{"kind":"css","selector":"#rotated"}],)"
       R"("inner":{"kind":"css","selector":"#child-button"}})",
       "/pages/locator_frame_child.html"},
      {R"({"kind":"frame","frames":[{"kind":"css","selector":"#cross"},{"kind":"css","selector":"#nested-cross"}],)"
       R"("inner":{"kind":"css","selector":"#child-input"}})",
       "/pages/locator_frame_child.html"},
  };
  for (const Case& test : cases) {
    auto made = request(Operation::evaluate, test.plan);
    made.script = "(element) => [element.ownerDocument.location.host.split(':')[0], location.pathname]";
    auto answer = execute(made);
    ASSERT_TRUE(answer) << test.plan << ": " << answer.error().code();
    EXPECT_EQ((*answer->ifArray())[1], foundation::Json(test.path)) << test.plan;
  }
  auto made = request(Operation::evaluate, cases[1].plan);
  made.script = "() => location.host.split(':')[0]";
  EXPECT_EQ(execute(made), queryJson(R"("site-b.test")"));
}

}  // namespace
}  // namespace browser_provider
