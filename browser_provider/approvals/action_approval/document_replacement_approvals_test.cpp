#include <gtest/gtest.h>

#include "browser_provider/approvals/action_approval/approval_test_values.hpp"
#include "browser_provider/approvals/action_approval/browser_page_history_transition.hpp"
#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"

namespace browser_provider {
namespace {

using Request = BrowserProgramActionApprovalRequest;
using namespace approval_testing;

BrowserPageHistoryTransition backTransition(std::string destinationURL = "https://example.test/one") {
  return {.sourceDocument = testDocument(),
          .currentIndex = 1,
          .entryCount = 3,
          .currentEntry = {1, 11, "https://example.test/two"},
          .destinationEntry = {0, 10, std::move(destinationURL)}};
}

foundation::Json navigateArguments() { return targetArguments({{"url", "https://example.test/a/b?q=1"}}); }

TEST(DocumentReplacementApprovals, DigestsAreTheCanonicalTextsOfTheirMembers) {
  // The hashed texts (target {"browserInstanceId":"browser-1","connectionId":"connection-1","tabId":7}):
  //   {"arguments":{"target":…,"url":"https://example.test/a/b?q=1"},"method":"browser.page.navigate"}
  //   {"arguments":{"target":…},"historyTransition":{"currentEntry":{"entryId":11,"index":1,"url":"https://example.test/two"},
  //    "currentIndex":1,"destinationEntry":{"entryId":10,"index":0,"url":"https://example.test/one"},"entryCount":3,
  //    "sourceDocument":{"frameId":"frame-1","loaderId":"loader-1","url":"https://example.test/two"}},"method":"browser.page.back"}
  //   {"arguments":{"target":…},"method":"browser.page.reload","programSubcallId":"call-1",
  //    "sourceDocument":{"frameId":"frame-1","loaderId":"loader-1","url":"https://example.test/two"}}
  // A writer that orders, escapes or spaces them otherwise changes these digests.
  EXPECT_EQ(Request::makeNavigate(testTarget(), "https://example.test/a/b?q=1", navigateArguments(), "call-1")
                ->operationDigest,
            "fd18777956d89354e1f39903c0bc07955a47c28bb5e8e72b0fbad06476bd95b6");
  EXPECT_EQ(Request::makeHistoryMove(testTarget(), false, backTransition(), targetArguments(), "call-1")
                ->operationDigest,
            "834dda391cb9dcb4933ba02d099cd10e87db34d0df5932a0d522d9f59c00ba6f");
  EXPECT_EQ(Request::makeReload(testTarget(), testDocument(), targetArguments(), "call-1")->operationDigest,
            "e8c4da14c16be3b49d0abe254f7b1bc66f1c94691fb8e05080379b75fc161bf7");
}

TEST(DocumentReplacementApprovals, MessagesShowTheURLsUnchanged) {
  struct Case {
    const char* name;
    Request request;
    const char* method;
    const char* message;
    BrowserProgramJSONValue presentation;
  };
  BrowserPageHistoryTransition forward = backTransition("https://example.test/three\tnext");
  forward.destinationEntry.index = 2;
  const Case cases[] = {
      {"navigation",
       *Request::makeNavigate(testTarget(), "https://example.test/a/b?q=1", navigateArguments(), "call-1"),
       "browser.page.navigate",
       "Corvane Talvo will open this URL in the selected Chrome tab:\n\nURL: https://example.test/a/b?q=1",
       json(R"({"destination_url": "https://example.test/a/b?q=1"})")},
      {"back", *Request::makeHistoryMove(testTarget(), false, backTransition(), targetArguments(), "call-1"),
       "browser.page.back",
       "Corvane Talvo will go back to the exact previous history entry in the selected Chrome tab.\n\n"
       "Current URL: https://example.test/two\nPrevious URL: https://example.test/one",
       json(R"({"current_url": "https://example.test/two", "destination_url": "https://example.test/one"})")},
      {"forward", *Request::makeHistoryMove(testTarget(), true, forward, targetArguments(), "call-1"),
       "browser.page.forward",
       "Corvane Talvo will go forward to the exact next history entry in the selected Chrome tab.\n\n"
       "Current URL: https://example.test/two\nNext URL: https://example.test/three\tnext",
       json(R"({"current_url": "https://example.test/two", "destination_url": "https://example.test/three next"})")},
      {"reload", *Request::makeReload(testTarget(), testDocument(), targetArguments(), "call-1"), "browser.page.reload",
       "Corvane Talvo will reload the selected Chrome tab.\n\nCurrent URL: https://example.test/two",
       json(R"({"current_url": "https://example.test/two"})")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.request.method, c.method) << c.name;
    EXPECT_EQ(c.request.message, c.message) << c.name;
    EXPECT_EQ(c.request.presentation, c.presentation) << c.name;
    EXPECT_EQ(c.request.target, testTarget()) << c.name;
    EXPECT_EQ(c.request.programSubcallID, "call-1") << c.name;
    EXPECT_FALSE(c.request.requiresConfirmation) << c.name;
  }
}

TEST(DocumentReplacementApprovals, EachCarriesItsOwnBinding) {
  const auto navigation = *Request::makeNavigate(testTarget(), "https://example.test/", navigateArguments(), "call-1");
  EXPECT_EQ(navigation.historyTransition(), nullptr);
  EXPECT_EQ(navigation.reloadSourceDocument(), nullptr);
  const auto back = *Request::makeHistoryMove(testTarget(), false, backTransition(), targetArguments(), "call-1");
  ASSERT_NE(back.historyTransition(), nullptr);
  EXPECT_EQ(*back.historyTransition(), backTransition());
  EXPECT_EQ(back.reloadSourceDocument(), nullptr);
  const auto reload = *Request::makeReload(testTarget(), testDocument(), targetArguments(), "call-1");
  ASSERT_NE(reload.reloadSourceDocument(), nullptr);
  EXPECT_EQ(*reload.reloadSourceDocument(), testDocument());
  EXPECT_EQ(reload.historyTransition(), nullptr);
}

TEST(DocumentReplacementApprovals, WhichCallAsksMattersOnlyToReloads) {
  const auto navigation = [](const char* call) {
    return *Request::makeNavigate(testTarget(), "https://example.test/", navigateArguments(), call);
  };
  const auto back = [](const char* call) {
    return *Request::makeHistoryMove(testTarget(), false, backTransition(), targetArguments(), call);
  };
  const auto reload = [](const char* call) {
    return *Request::makeReload(testTarget(), testDocument(), targetArguments(), call);
  };
  EXPECT_EQ(navigation("call-1").operationDigest, navigation("call-2").operationDigest);
  EXPECT_EQ(back("call-1").operationDigest, back("call-2").operationDigest);
  EXPECT_NE(reload("call-1").operationDigest, reload("call-2").operationDigest);
}

TEST(DocumentReplacementApprovals, ChangesOfTheCallOrThePageMakeAnotherRequest) {
  const auto approvedReload = *Request::makeReload(testTarget(), testDocument(), targetArguments(), "call-1");
  // The page reloaded meanwhile: a new loader id.
  const auto reloadedPage = *Request::makeReload(testTarget(), testDocument("loader-2"), targetArguments(), "call-1");
  EXPECT_NE(approvedReload.operationDigest, reloadedPage.operationDigest);
  EXPECT_NE(approvedReload, reloadedPage);
  EXPECT_EQ(approvedReload, *Request::makeReload(testTarget(), testDocument(), targetArguments(), "call-1"));

  const auto approvedNavigation =
      *Request::makeNavigate(testTarget(), "https://example.test/a", targetArguments({{"url", "https://example.test/a"}}),
                             "call-1");
  const auto otherArguments =
      *Request::makeNavigate(testTarget(), "https://example.test/a", targetArguments({{"url", "https://example.test/b"}}),
                             "call-1");
  EXPECT_NE(approvedNavigation.operationDigest, otherArguments.operationDigest);
}

TEST(DocumentReplacementApprovals, LongURLsAreWholeInTheMessageAndBoundedInThePresentation) {
  const std::string longURL = "https://example.test/" + std::string(400 - 21, 'p');
  const auto back = *Request::makeHistoryMove(testTarget(), false, backTransition(longURL), targetArguments(), "call-1");
  EXPECT_TRUE(back.message.ends_with("Previous URL: " + longURL));
  EXPECT_EQ(*back.presentation.findString("destination_url"), longURL.substr(0, 255) + "\u2026");
}

TEST(DocumentReplacementApprovals, ANumberJSONCannotWriteFailsTheBuild) {
  const auto built = Request::makeNavigate(testTarget(), "https://example.test/",
                                           targetArguments({{"pages", std::numeric_limits<double>::infinity()}}),
                                           "call-1");
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().code(), "browserProgram.workerProtocolViolation");
}

}  // namespace
}  // namespace browser_provider
