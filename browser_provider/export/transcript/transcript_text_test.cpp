// The transcript text of caption tracks: header lines, time stamps, blanks, skipped events and both budgets.
#include "browser_provider/export/transcript/transcript_text.hpp"

#include <gtest/gtest.h>

#include "browser_provider/export/transcript/transcript_capture.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

Json event(Json start, JsonArray segments) {
  return JsonObject{{"tStartMs", std::move(start)}, {"segs", std::move(segments)}};
}
Json words(std::string text) { return JsonObject{{"utf8", std::move(text)}}; }
std::string body(JsonArray events) { return *foundation::writeJson(Json(JsonObject{{"events", std::move(events)}})); }

const std::string kHeader = "YouTube transcript\nVideo ID: abcdefghijk\nLanguage: en\nCaptions: auto-generated\n\n";

TEST(TranscriptText, WritesTheHeaderAndOneTimeStampedLinePerUsableEvent) {
  const auto text = formatTranscript(
      body({event(5000, {words("Hello"), words("\n\u00A0"), words("world")}), event(6000, {words(" \n\uFEFF ")}),
            event(754000, {words("Twelve "), JsonObject{{"other", 1}}, words(" minutes")}),
            event(3723000.9, {words("An hour")}), event(-1, {words("negative")}), Json("not an event"),
            JsonObject{{"segs", JsonArray{words("no start")}}}, event(1000, {words("a"), Json(1)}),
            event(1000, {JsonObject{{"utf8", 2}}}), JsonObject{{"tStartMs", 1000}}}),
      "abcdefghijk", "en", "asr");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, kHeader + "[0:05] Hello world\n[12:34] Twelve minutes\n[1:02:03] An hour");
  EXPECT_FALSE(text->truncated);
}

TEST(TranscriptText, NamesTheTrackKindAndLanguageOrSaysTheyAreUnknown) {
  const auto track = body({event(0, {words("x")})});
  EXPECT_TRUE(formatTranscript(track, "abcdefghijk", std::nullopt, "standard")
                  ->text.starts_with("YouTube transcript\nVideo ID: abcdefghijk\nLanguage: unknown\n"
                                     "Captions: authored or unspecified\n\n[0:00] x"));
  EXPECT_NE(formatTranscript(track, "abcdefghijk", "de", std::nullopt)->text.find("Captions: authored or unspecified"),
            std::string::npos);
}

TEST(TranscriptText, TruncatesAtFiveThousandLinesOrHalfAMegabyte) {
  JsonArray many;
  for (int i = 0; i < 5001; ++i) many.push_back(event(i * 1000, {words("line")}));
  auto lines = formatTranscript(body(many), "abcdefghijk", "en", "asr");
  ASSERT_TRUE(lines);
  EXPECT_TRUE(lines->truncated);
  EXPECT_TRUE(lines->text.ends_with("] line\n\n[Transcript truncated]"));
  EXPECT_EQ(std::ranges::count(lines->text, '\n'), 5 + 5000 + 1);

  // Exactly 5,000 usable events and then one skipped: still marked, as the line count is checked first.
  many.pop_back();
  many.push_back(Json("skipped"));
  EXPECT_TRUE(formatTranscript(body(many), "abcdefghijk", "en", "asr")->truncated);

  JsonArray large;
  for (int i = 0; i < 20; ++i) large.push_back(event(0, {words(std::string(30'000, 'w'))}));
  auto bytes = formatTranscript(body(large), "abcdefghijk", "en", "asr");
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->truncated);
  const auto marker = std::string("\n\n[Transcript truncated]");
  EXPECT_LE(bytes->text.size() - marker.size(), kTranscriptMaximumBytes);
  EXPECT_GT(bytes->text.size() - marker.size() + 30'008, kTranscriptMaximumBytes);

  // A first line alone over the budget leaves nothing to show.
  EXPECT_EQ(formatTranscript(body({event(0, {words(std::string(kTranscriptMaximumBytes, 'w'))})}), "abcdefghijk", "en",
                             "asr"),
            std::unexpected(transcriptExportFailure(kNoTranscript)));
}

TEST(TranscriptText, RefusesTracksWithoutLinesAndStartsNoSecondCountHolds) {
  const auto none = std::unexpected(transcriptExportFailure(kNoTranscript));
  for (const std::string& track : {std::string("not json"), std::string("{}"), std::string("{\"events\": []}"),
                                  std::string("[1]"), body({event(0, {words("  ")})}),
                                  std::string(kTranscriptBodyMaximumBytes + 1, ' ')}) {
    SCOPED_TRACE(track.substr(0, 40));
    EXPECT_EQ(formatTranscript(track, "abcdefghijk", "en", "asr"), none);
  }
  EXPECT_EQ(formatTranscript(body({event(1e300, {words("late")})}), "abcdefghijk", "en", "asr"),
            std::unexpected(transcriptExportFailure("YouTube transcript timestamp exceeds host range")));
  EXPECT_EQ(transcriptTimeStamp(754), "12:34");
  EXPECT_EQ(transcriptTimeStamp(3723), "1:02:03");
  EXPECT_EQ(transcriptTimeStamp(360000), "100:00:00");
}

}  // namespace
}  // namespace browser_provider
