// The transcript export on chromium against the fixture video site over HTTPS: the transcript file, the
// player's subtitle state as it was, and a video without captions given up after the observation time.
#include <gtest/gtest.h>

#include "browser_provider/export/testing/export_page_bed.hpp"
#include "browser_provider/export/testing/export_test_values.hpp"
#include "browser_provider/export/transcript/transcript_export.hpp"

namespace browser_provider {
namespace {

using testing::fileText;

class TranscriptExportChromium : public testing::ExportPageBed {
 protected:
  std::string watchURL(const std::string& query) const {
    return site_->url("www." + std::string(testing::kExportVideoHost), "/watch?" + query);
  }
  bool subtitlesOn() { return evaluateInPage("player.isSubtitlesOn()") == foundation::Json(true); }
};

TEST_F(TranscriptExportChromium, WritesTheTranscriptAndLeavesSubtitlesAsTheyWere) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "subtitles on" : "subtitles off");
    const auto url = watchURL(std::string("v=abcdefghijk") + (on ? "&subs=on" : ""));
    openTab(url);
    auto result = runTranscriptExport(*pages_, clock_, target(), places());
    ASSERT_TRUE(result) << result.error().code();
    EXPECT_EQ(subtitlesOn(), on);
    const auto path = std::filesystem::path(*result->findString("path"));
    const auto text = fileText(path);
    EXPECT_EQ(text,
              "YouTube transcript\nVideo ID: abcdefghijk\nLanguage: en\nCaptions: auto-generated\n\n"
              "[0:05] Hello world\n[12:34] Twelve minutes\n[1:02:03] An hour later");
    EXPECT_EQ(path.parent_path(), exports());
    EXPECT_TRUE(path.filename().string().starts_with("youtube-abcdefghijk-"));
    EXPECT_EQ(*result, (foundation::Json(foundation::JsonObject{
                           {"status", "succeeded"},
                           {"target", target().jsonValue()},
                           {"path", path.string()},
                           {"bytes", static_cast<std::int64_t>(std::filesystem::file_size(path))},
                           {"videoID", "abcdefghijk"},
                           {"truncated", false},
                           {"document", foundation::JsonObject{{"url", url}}},
                           {"contentTrust", "untrustedBrowserContent"},
                           {"uncertainty", foundation::JsonArray{}},
                           {"availableNextSteps", foundation::JsonArray{}},
                           {"decisionRequired", false},
                       })));
  }
  // The track was fetched again in its structured form.
  const auto requested = site_->requestedTargets();
  EXPECT_TRUE(std::ranges::any_of(requested, [](const std::string& target) {
    return target.starts_with("/captions/track?") && target.find("fmt=json3") != std::string::npos;
  }));
}

TEST_F(TranscriptExportChromium, AVideoWithoutCaptionsFailsAfterTheObservationTimeAndRestoresSubtitles) {
  openTab(watchURL("v=nocaptions0&subs=on&silent=yes"));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(runTranscriptExport(*pages_, clock_, target(), places()),
            std::unexpected(transcriptExportFailure(kNoTranscript)));
  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_GE(elapsed, std::chrono::milliseconds(3900));
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  EXPECT_TRUE(subtitlesOn());
  EXPECT_EQ(evaluateInPage("subtitleLog.join()"), foundation::Json("off,on"));
  EXPECT_EQ(exportCount(), 0u);
}

TEST_F(TranscriptExportChromium, AVideoChangedOrADocumentMovedMeanwhileGivesNoTranscript) {
  // The page goes on to another video while the player is asked for captions: its subtitles are not touched
  // again, since the player no longer shows the video the export started on.
  openTab(watchURL("v=abcdefghijk&moves=yes"));
  EXPECT_EQ(runTranscriptExport(*pages_, clock_, target(), places()),
            std::unexpected(transcriptExportFailure(kNoTranscript)));
  EXPECT_EQ(evaluateInPage("subtitleLog.join()"), foundation::Json("on"));
  // The same video, but the page's own fetch of the track moves the document before the second reading.
  openTab(watchURL("v=abcdefghijk"));
  evaluateInPage("const pageFetch = window.fetch; window.fetch = async (...a) => { const r = await pageFetch(...a);"
                 " if (String(a[0]).includes('fmt=json3')) history.pushState({}, '', location.href + '&t=1');"
                 " return r; }; true");
  EXPECT_EQ(runTranscriptExport(*pages_, clock_, target(), places()),
            std::unexpected(BrowserProgramFailure::documentChanged()));
  EXPECT_EQ(exportCount(), 0u);
}

TEST_F(TranscriptExportChromium, RefusesAPageThatIsNoWatchPage) {
  openTab(site_->url(testing::kExportDocumentsHost, "/watch?v=abcdefghijk"));
  EXPECT_EQ(runTranscriptExport(*pages_, clock_, target(), places()),
            std::unexpected(transcriptExportFailure("Tab is not a supported YouTube watch page")));
}

}  // namespace
}  // namespace browser_provider
