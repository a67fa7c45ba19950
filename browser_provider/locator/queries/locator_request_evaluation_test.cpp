// Locator queries in chromium through their own page session: counts, records with credentials left out,
// waits that poll, strict errors that do not, a wait that follows a navigation while it polls, and frame plans across sites.
#include "browser_provider/locator/queries/locator_request_evaluation.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"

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

TEST_F(LocatorQueryBed, AWaitGoesOnInTheDocumentANavigationBringsWhileItPolls) {
  // The heading exists only on the page the tab goes to: the wait finds it there.
  evaluateInPage("setTimeout(() => { location.href = '/pages/done.html'; }, 300); true");
  EXPECT_EQ(execute(waitFor(R"({"kind":"css","selector":"#done"})", 20000)), queryJson("{}"));
  EXPECT_EQ(evaluateInPage("location.pathname"), foundation::Json("/pages/done.html"));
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
