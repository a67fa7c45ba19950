// The document and transcript exports over the whole road: the locator engine's owner handing the document
// export on, the export calls on the provider's broker client, the provider in broker mode, the native host
// and the stand-in extension in chromium, against the fixture sites over HTTPS. The tab title is the
// extension's tabs.get answer; the Base64 download and the caption track come back through the debugger.
#include <gtest/gtest.h>

#include "browser_provider/export/calls/content_export_calls.hpp"
#include "browser_provider/export/testing/export_fixture_site.hpp"
#include "browser_provider/export/testing/export_test_values.hpp"
#include "browser_provider/page_actions/locator_query/locator_query_call.hpp"
#include "browser_provider/tests/live_road/live_road_broker_tab.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

class LiveRoadExport : public LiveRoadBrokerTab {
 protected:
  LiveRoadExport() {
    // The fixture sites present the test authority's certificate and live under names of their own.
    extraChromiumArguments_ = {"--ignore-certificate-errors", "--host-resolver-rules=MAP *.test 127.0.0.1"};
  }
  void SetUp() override {
    LiveRoadBrokerTab::SetUp();
    if (HasFatalFailure()) return;
    site_ = std::make_unique<testing::ExportFixtureSite>(buildPath("STAND_IN_FIXTURE_PAGES"));
    openBrokerTab("/pages/done.html");
    if (HasFatalFailure()) return;
    const platform::ApplicationLocations locations(
        platform::Environment::of({{"XDG_RUNTIME_DIR", runtime_.path().string()}}));
    exports_ = std::make_shared<ContentExportCalls>(clock_, ContentExportPlaces{site_->sites(), locations});
  }

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> run(BrowserCallOwner& owner, std::string_view method,
                                                                    const Json& arguments) {
    const BrowserProgramJSONValue value(arguments);
    return owner.execute(BrowserOwnedCall{method, value, nullptr, nullptr, nullptr, nullptr, nullptr, *connections_});
  }

  std::shared_ptr<foundation::SystemClock> clock_ = std::make_shared<foundation::SystemClock>();
  foundation::testing::TemporaryDirectory runtime_;
  std::unique_ptr<testing::ExportFixtureSite> site_;
  std::shared_ptr<ContentExportCalls> exports_;
};

TEST_F(LiveRoadExport, ADocumentAndATranscriptAreSavedThroughTheExtension) {
  const auto document = site_->url(testing::kExportDocumentsHost, "/document/d/ROAD1/edit");
  showInNewTab(document);
  if (HasFatalFailure()) return;
  LocatorQueryCall locatorEngine(clock_, exports_);
  const auto exported = run(locatorEngine, kWorkspaceExportMethod,
                            JsonObject{{"target", pageTarget().jsonValue()}, {"format", "md"}});
  ASSERT_TRUE(exported) << exported.error().code();
  EXPECT_EQ(*exported->find("document"),
            Json(JsonObject{{"url", document}, {"title", "Plan - Budget - Fixture Docs"}}));
  const auto markdown = testing::fileText(*exported->findString("path"));
  EXPECT_EQ(*exported->find("bytes"), Json(static_cast<std::int64_t>(markdown.size())));
  EXPECT_TRUE(markdown.starts_with("# Plan\n")) << markdown;
  EXPECT_EQ(markdown.find("data:"), std::string::npos);
  EXPECT_EQ(testing::fileMode(*exported->findString("path")), 0600u);

  const auto watch = site_->url("www." + std::string(testing::kExportVideoHost), "/watch?v=abcdefghijk");
  showInNewTab(watch);
  if (HasFatalFailure()) return;
  const auto transcript = run(*exports_, kTranscriptExportMethod, JsonObject{{"target", pageTarget().jsonValue()}});
  ASSERT_TRUE(transcript) << transcript.error().code();
  EXPECT_EQ(*transcript->find("videoID"), Json("abcdefghijk"));
  EXPECT_TRUE(testing::fileText(*transcript->findString("path"))
                  .starts_with("YouTube transcript\nVideo ID: abcdefghijk\nLanguage: en\nCaptions: auto-generated\n\n"
                               "[0:05] Hello world\n"));
  EXPECT_EQ(pageValue("player.isSubtitlesOn()"), Json(false));
}

TEST_F(LiveRoadExport, TheLargestDocumentAnExportTakesFitsTheRoadsMessages) {
  // 45 MiB are 60 MiB of Base64 inside the evaluation's answer, through the extension, the host and the broker.
  showInNewTab(site_->url(testing::kExportDocumentsHost, "/document/d/largest/edit"));
  if (HasFatalFailure()) return;
  const auto exported =
      run(*exports_, kWorkspaceExportMethod, JsonObject{{"target", pageTarget().jsonValue()}, {"format", "pdf"}});
  ASSERT_TRUE(exported) << exported.error().code();
  EXPECT_EQ(*exported->find("bytes"), Json(static_cast<std::int64_t>(testing::kOversizedExportBytes - 1)));
  EXPECT_EQ(std::filesystem::file_size(*exported->findString("path")), testing::kOversizedExportBytes - 1);
}

}  // namespace
}  // namespace browser_provider
