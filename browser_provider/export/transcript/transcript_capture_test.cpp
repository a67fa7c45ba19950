// The watch pages the transcript export serves, and the strict reading of what its page script returns.
#include "browser_provider/export/transcript/transcript_capture.hpp"

#include <gtest/gtest.h>

#include "browser_provider/export/testing/export_test_values.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using testing::resolvedEvaluation;

BrowserExportSites sites() { return testing::videoTestSites(); }

Json track(Json kind = "asr", Json language = "en",
           std::string page = "https://video.example.test/watch?v=abcdefghijk") {
  return resolvedEvaluation(JsonObject{{"body", "{}"},
                                       {"captionKind", std::move(kind)},
                                       {"captionLanguage", std::move(language)},
                                       {"pageUrl", std::move(page)}});
}

TEST(TranscriptWatchPage, AcceptsOnlyHttpsWatchPagesOfTheSiteWithAnElevenCharacterID) {
  const auto unsupported = std::unexpected(transcriptExportFailure("Tab is not a supported YouTube watch page"));
  const std::pair<const char*, bool> cases[] = {
      {"https://video.example.test/watch?v=abcdefghijk", true},
      {"https://WWW.video.example.test/watch?list=x&v=abc-efg_ijk&v=other", true},
      {"https://video.example.test/watch?v=abc%2Defghijk", true},
      {"https://video.example.test/watch?v=abcdefghij", false},
      {"https://video.example.test/watch?v=abcdefghijkl", false},
      {"https://video.example.test/watch?v=abc+efghijk", false},
      {"https://video.example.test/watch?v", false},
      {"https://video.example.test/watch?w=abcdefghijk", false},
      {"https://video.example.test/shorts/abcdefghijk", false},
      {"https://video.example.test/embed/abcdefghijk", false},
      {"https://video.example.test/watch/?v=abcdefghijk", false},
      {"http://video.example.test/watch?v=abcdefghijk", false},
      {"https://short.example.test/abcdefghijk", false},
      {"https://m.video.example.test/watch?v=abcdefghijk", false},
  };
  for (const auto& [url, accepted] : cases) {
    SCOPED_TRACE(url);
    const auto id = watchPageVideoID(url, sites());
    if (accepted) {
      EXPECT_TRUE(id) << (id ? "" : id.error().code());
      EXPECT_EQ(id.value_or("").size(), 11u);
    } else {
      EXPECT_EQ(id, unsupported);
    }
  }
  EXPECT_EQ(watchPageVideoID("https://video.example.test/watch?v=abc%2Defghijk", sites()), "abc-efghijk");
}

TEST(TranscriptWatchPage, TheExpressionCallsThePageScriptWithTheIDTheTimesAndTheSite) {
  const auto expression = transcriptExportExpression("abcdefghijk", sites());
  ASSERT_TRUE(expression);
  EXPECT_TRUE(expression->ends_with(
      "({videoId: \"abcdefghijk\", observationMs: 4000, fetchMs: 8000, maximumBytes: 5242880, playerElement: "
      "\"fixture-player\", playerFallback: \"#player\", captionHost: \"www.video.example.test\", captionPath: "
      "\"/captions\"})"));
}

TEST(TranscriptWatchPage, TheShippedProviderServesYouTubeWatchPages) {
  const auto sites = BrowserExportSites::production();
  EXPECT_EQ(watchPageVideoID("https://www.youtube.com/watch?v=abc-efg_ijk&t=3", sites), "abc-efg_ijk");
  EXPECT_EQ(watchPageVideoID("https://YouTube.com/watch?v=abcdefghijk", sites), "abcdefghijk");
  for (const auto* other : {"https://m.youtube.com/watch?v=abcdefghijk", "https://youtu.be/abcdefghijk",
                            "https://www.youtube.com/shorts/abcdefghijk"}) {
    EXPECT_FALSE(watchPageVideoID(other, sites)) << other;
  }
  const auto expression = transcriptExportExpression("abcdefghijk", sites);
  ASSERT_TRUE(expression);
  EXPECT_TRUE(expression->ends_with("playerElement: \"ytd-player\", playerFallback: \"#movie_player\", captionHost: "
                                    "\"www.youtube.com\", captionPath: \"/api/timedtext\"})"));
}

TEST(TranscriptCaptureResult, ReadsTheTrackAndRefusesEveryOtherShape) {
  const auto none = std::unexpected(transcriptExportFailure(kNoTranscript));
  const std::pair<const char*, Json> refused[] = {
      {"null", resolvedEvaluation(Json())},
      {"rejected", JsonObject{{"result", JsonObject{{"type", "object"}}}, {"exceptionDetails", JsonObject{}}}},
      {"a member short", resolvedEvaluation(JsonObject{{"body", "{}"}, {"captionKind", Json()}, {"pageUrl", "x"}})},
      {"body not a text",
       resolvedEvaluation(JsonObject{{"body", 1},
                                     {"captionKind", Json()},
                                     {"captionLanguage", Json()},
                                     {"pageUrl", "https://video.example.test/watch?v=abcdefghijk"}})},
      {"body over 5 MiB",
       resolvedEvaluation(JsonObject{{"body", std::string(kTranscriptBodyMaximumBytes + 1, ' ')},
                                     {"captionKind", Json()},
                                     {"captionLanguage", Json()},
                                     {"pageUrl", "https://video.example.test/watch?v=abcdefghijk"}})},
      {"not an object", Json("text")},
  };
  for (const auto& [name, response] : refused) {
    SCOPED_TRACE(name);
    EXPECT_EQ(parseTranscriptResult(response, sites()), none);
  }
  EXPECT_EQ(parseTranscriptResult(track(1), sites()),
            std::unexpected(transcriptExportFailure("YouTube transcript caption kind invalid")));
  EXPECT_EQ(parseTranscriptResult(track("asr", std::string(101, 'l')), sites()),
            std::unexpected(transcriptExportFailure("YouTube transcript caption language invalid")));
  EXPECT_EQ(parseTranscriptResult(track("asr", "en", "https://video.example.test/shorts/x"), sites()),
            std::unexpected(transcriptExportFailure("Tab is not a supported YouTube watch page")));
  // 100 UTF-16 units are the most: 50 characters beyond the basic plane are just within.
  std::string astral;
  for (int i = 0; i < 50; ++i) astral += "\U0001F600";
  EXPECT_EQ(parseTranscriptResult(track(Json(), astral), sites()),
            (TranscriptCapture{"{}", std::nullopt, astral, "abcdefghijk"}));
  EXPECT_EQ(parseTranscriptResult(track(), sites()), (TranscriptCapture{"{}", "asr", "en", "abcdefghijk"}));
}

}  // namespace
}  // namespace browser_provider
