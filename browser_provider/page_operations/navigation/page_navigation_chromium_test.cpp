// Approved navigations in chromium: a new document settles on its first DOM-content or load event even
// while a slow image holds the load back, a fragment of the main frame ends as a same-document move, and
// neither a sub-frame's hash change or push nor a push of the page left ends a pending navigation; a
// download is reported as one.
#include "browser_provider/page_operations/navigation/page_navigation.hpp"

#include <gtest/gtest.h>

#include "browser_provider/page_operations/navigation/testing/document_replacement_page_bed.hpp"

namespace browser_provider {
namespace {

using foundation::Json;

class PageNavigationInChromium : public testing::DocumentReplacementPageBed {
 protected:
  void SetUp() override { openPage("navigation_start.html"); }

  static std::string member(const BrowserProgramJSONValue& result, std::string_view name) {
    const auto* navigation = result.find("navigation");
    const auto* text = navigation != nullptr ? navigation->findString(name) : nullptr;
    return text != nullptr ? *text : "";
  }
};

TEST_F(PageNavigationInChromium, LandsOnTheNewDocumentWithoutWaitingForASlowImage) {
  const auto before = mainFrame();
  const auto url = siteURL("/pages/navigation_slow.html");
  const auto started = clock_.now();
  auto result = navigate(url);
  ASSERT_TRUE(result) << result.error().code();
  // The image answers after 1.5 s; the DOM content event comes first and ends the wait.
  EXPECT_LT(clock_.now() - started, std::chrono::milliseconds(1400));
  EXPECT_EQ(member(*result, "kind"), "newDocument");
  EXPECT_EQ(member(*result, "triggeringEvent"), "Page.domContentEventFired");
  EXPECT_EQ(*result->find("requestedUrl"), Json(url));
  EXPECT_EQ(*result->find("navigation")->find("previousDocument"), before.jsonValue());
  const auto after = currentDocument(*result);
  EXPECT_EQ(after.url, url);
  EXPECT_EQ(after.frameID, before.frameID);
  EXPECT_NE(after.loaderID, before.loaderID);
  EXPECT_EQ(*result->find("status"), Json("succeeded"));
  EXPECT_EQ(*result->find("target"), target().jsonValue());
  EXPECT_GE(*result->find("elapsedMilliseconds")->ifInteger(), 0);
  EXPECT_EQ(*result->find("decisionRequired"), Json(false));
  EXPECT_EQ(chromium_->subscriptions.size(), chromium_->endedSubscriptions.size());
}

TEST_F(PageNavigationInChromium, TheURLAlreadyShownLoadsANewDocument) {
  const auto before = mainFrame();
  // Written without the browser's canonical form: the same URL still.
  auto result = navigate(siteURL("/pages/navigation_start.html"));
  ASSERT_TRUE(result) << result.error().code();
  EXPECT_EQ(member(*result, "kind"), "newDocument");
  EXPECT_NE(currentDocument(*result).loaderID, before.loaderID);
}

TEST_F(PageNavigationInChromium, AFragmentOfTheMainFrameIsASameDocumentMove) {
  const auto before = mainFrame();
  const auto url = siteURL("/pages/navigation_start.html#section");
  auto result = navigate(url);
  ASSERT_TRUE(result) << result.error().code();
  EXPECT_EQ(member(*result, "kind"), "sameDocument");
  EXPECT_EQ(member(*result, "triggeringEvent"), "Page.navigatedWithinDocument");
  EXPECT_EQ(currentDocument(*result).url, url);
  EXPECT_EQ(currentDocument(*result).loaderID, before.loaderID);
}

TEST_F(PageNavigationInChromium, AHistoryPushOfThePageLeftDoesNotEndANavigationToANewDocument) {
  // The old page pushes a history entry while the new page is still on its way.
  evaluateInPage("setTimeout(() => document.getElementById('push-state').click(), 300); true");
  const auto url = siteURL("/slow/1500/done.html");
  auto result = navigate(url);
  ASSERT_TRUE(result) << result.error().code();
  EXPECT_EQ(member(*result, "kind"), "newDocument");
  EXPECT_EQ(currentDocument(*result).url, url);
}

TEST_F(PageNavigationInChromium, ASubFrameMovingWithinItsDocumentDoesNotEndTheNavigation) {
  const auto before = mainFrame();
  evaluateInPage(
      "setTimeout(() => { const inner = document.getElementById('inner').contentWindow;"
      " inner.location.hash = 'frame-section'; inner.history.pushState({}, '', '?pushed=1'); }, 300); true");
  const auto url = siteURL("/slow/1500/done.html");
  auto result = navigate(url);
  ASSERT_TRUE(result) << result.error().code();
  EXPECT_EQ(member(*result, "kind"), "newDocument");
  EXPECT_EQ(currentDocument(*result).url, url);
  EXPECT_NE(currentDocument(*result).loaderID, before.loaderID);
}

TEST_F(PageNavigationInChromium, ADownloadIsReportedAsOneAndLeavesTheTab) {
  // Chromium answers a download with both "isDownload" and an error text.
  const auto before = mainFrame();
  const auto url = siteURL("/download/attachment/report.zip");
  auto result = navigate(url);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), BrowserProgramFailure::pageNavigationBecameDownload(url));
  EXPECT_EQ(chromium_->subscriptions.size(), chromium_->endedSubscriptions.size());
  EXPECT_EQ(mainFrame(), before);
}

}  // namespace
}  // namespace browser_provider
