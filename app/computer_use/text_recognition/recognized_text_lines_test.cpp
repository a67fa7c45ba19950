#include "app/computer_use/text_recognition/recognized_text_lines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <boost/asio/io_context.hpp>

#include "app/computer_use/text_recognition/recognize_text.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/text_recognition/scripted_text_recognizer.hpp"

namespace wayfern {
namespace {

ComputerCaptureOCRText lineAt(std::string text, double x, double y) { return {std::move(text), {x, y, 50, 10}, 0.5}; }

std::vector<std::string> textsOf(const std::vector<ComputerCaptureOCRText>& lines) {
  std::vector<std::string> texts;
  for (const auto& line : lines) texts.push_back(line.text);
  return texts;
}

TEST(RecognizedTextOrder, RowsFromTheirFirstLineThenLeftToRight) {
  struct Row {
    const char* name;
    std::vector<ComputerCaptureOCRText> engineOrder;
    std::vector<std::string> readingOrder;
  };
  const auto nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Row> rows{
      {"the tolerance counts from the row's first line",
       {lineAt("c", 0, 14.5), lineAt("a", 0, 10.0), lineAt("b", 5, 13.5)},
       {"a", "b", "c"}},
      {"exactly 4 apart joins the row", {lineAt("far right", 300, 20.0), lineAt("left", 10, 24.0)}, {"left", "far right"}},
      {"equal x: the smaller y first", {lineAt("lower", 10, 12), lineAt("upper", 10, 10)}, {"upper", "lower"}},
      {"equal x and y: the engine's order", {lineAt("first", 10, 10), lineAt("second", 10, 10)}, {"first", "second"}},
      {"rows top to bottom", {lineAt("bottom", 0, 100), lineAt("top right", 200, 1), lineAt("top left", 0, 0)},
       {"top left", "top right", "bottom"}},
      {"a line without a position opens a row of its own", {lineAt("unplaced", 0, nan), lineAt("placed", 5, 10)}, {"unplaced", "placed"}},
      {"no lines", {}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(textsOf(orderRecognizedTextLines(row.engineOrder)), row.readingOrder);
  }
}

TEST(RecognizedTextRecords, BoxesBecomeTopLeftPixelsAndConfidencesFourDecimals) {
  const std::vector<platform::TextObservation> observations{
      {{{"line", 0.87654f}}, {0.1, 0.85, 0.5, 0.05}},   // maxY 0.9
      {{{"", 0.9f}}, {0.2, 0.2, 0.1, 0.1}},             // empty best candidate: dropped
      {{}, {0.2, 0.2, 0.1, 0.1}},                       // no candidate: dropped
      {{{" padded ", 0.12355f}}, {0.0, 0.0, 1.0, 1.0}},  // the float widened decides: 0.1235
  };
  const auto records = recognizedTextRecords(observations, 1000, 800);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, "line");
  EXPECT_EQ(records[0].bounds, (ComputerWindowLocalBounds{100, 80, 500, 40}));
  EXPECT_EQ(records[0].confidence, 0.8765);
  EXPECT_EQ(records[1].text, " padded ");
  EXPECT_EQ(records[1].bounds, (ComputerWindowLocalBounds{0, 0, 1000, 800}));
  EXPECT_EQ(records[1].confidence, 0.1235);
}

TEST(RecognizeText, AsksTheEngineOnceAndPassesItsFailureOn) {
  boost::asio::io_context io;
  foundation::BlockingExecutor blocking{1};
  platform::ScriptedTextRecognizer recognizer;
  const CapturedImage image{40, 20, 160, CapturedImagePixelLayout::bgrx, std::vector<std::uint8_t>(160 * 20)};
  recognizer.addAnswer(std::vector<platform::TextObservation>{{{{"lower", 1.0f}}, {0, 0.1, 0.5, 0.2}}, {{{"upper", 1.0f}}, {0, 0.7, 0.5, 0.2}}});
  recognizer.addAnswer(std::unexpected("no engine"));

  const auto lines = foundation::testing::runToEnd(io, recognizeText(recognizer, blocking, image, kScanPageMinimumTextHeight));
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(textsOf(*lines), (std::vector<std::string>{"upper", "lower"}));
  const auto failed = foundation::testing::runToEnd(io, recognizeText(recognizer, blocking, image, kWindowCaptureMinimumTextHeight));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "no engine");
  ASSERT_EQ(recognizer.calls().size(), 2u);
  EXPECT_FLOAT_EQ(recognizer.calls()[0].settings.minimumTextHeight, 0.003f);
  EXPECT_TRUE(recognizer.calls()[0].settings.accurate);
  EXPECT_TRUE(recognizer.calls()[0].settings.languageCorrection);
  EXPECT_TRUE(recognizer.calls()[0].settings.automaticLanguageDetection);
  EXPECT_EQ(recognizer.calls()[0].settings.maximumCandidates, 1u);
}

}  // namespace
}  // namespace wayfern
