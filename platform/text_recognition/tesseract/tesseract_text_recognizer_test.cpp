#include "platform/text_recognition/tesseract/tesseract_text_recognizer.hpp"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <filesystem>
#include <iterator>
#include <fstream>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/text_recognition/unavailable_text_recognizer.hpp"

namespace platform {
namespace {

std::size_t threadsOfThisProcess() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

TEST(TesseractTextRecognizer, LanguagesWithoutTrainedDataAreReportedUnavailable) {
  struct Row {
    const char* name;
    std::vector<std::string> languages;
    std::vector<std::string> missing;
  };
  for (const auto& row : {Row{"English and German", {"eng", "deu"}, {"deu"}}, Row{"Japanese only", {"jpn"}, {"jpn"}}}) {
    SCOPED_TRACE(row.name);
    const auto recognizer = TesseractTextRecognizer::create(row.languages);
    ASSERT_FALSE(recognizer.has_value());
    EXPECT_EQ(recognizer.error().missingLanguages, row.missing);
    EXPECT_NE(recognizer.error().message.find("install the tesseract-ocr package"), std::string::npos) << recognizer.error().message;
  }
  // A data folder without English leaves English out too; a broken trained-data file does not start.
  foundation::testing::TemporaryDirectory empty;
  const auto none = TesseractTextRecognizer::create({"eng"}, empty.path());
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().missingLanguages, std::vector<std::string>{"eng"});
  std::ofstream(empty.path() / "eng.traineddata") << "not trained data";
  const auto broken = TesseractTextRecognizer::create({"eng"}, empty.path());
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(broken.error().missingLanguages.empty());
  EXPECT_NE(broken.error().message.find("did not start"), std::string::npos) << broken.error().message;

  // What runs in its place fails every recognition with that reason.
  UnavailableTextRecognizer unavailable(none.error().message);
  const std::vector<std::uint8_t> pixels(4, 0xFF);
  const auto answer = unavailable.recognize({1, 1, 4, TextRecognitionPixelLayout::bgrx, pixels}, {});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), none.error().message);
}

TEST(TesseractTextRecognizer, AnImageWithoutTextGivesNoLinesAndARaggedImageIsRefused) {
  auto recognizer = TesseractTextRecognizer::create();
  ASSERT_TRUE(recognizer.has_value()) << recognizer.error().message;
  const std::vector<std::uint8_t> white(64 * 4 * 32, 0xFF);
  const auto lines = (*recognizer)->recognize({64, 32, 64 * 4, TextRecognitionPixelLayout::bgrx, white}, {});
  ASSERT_TRUE(lines.has_value()) << lines.error();
  EXPECT_TRUE(lines->empty());
  const auto ragged = (*recognizer)->recognize({64, 33, 64 * 4, TextRecognitionPixelLayout::bgrx, white}, {});
  EXPECT_FALSE(ragged.has_value());
}

// A page of the desktop target's long list ("Row 0401" to "Row 0415" under the window's title bar, one
// row lit under the pointer) in which Tesseract's automatic layout analysis finds no text block. It is
// read on the calling thread alone: the engine starts no threads of its own.
TEST(TesseractTextRecognizer, AListPageTheLayoutAnalysisFindsNoBlockInIsReadAsOneBlock) {
  const auto threadsBefore = threadsOfThisProcess();
  auto recognizer = TesseractTextRecognizer::create();
  ASSERT_TRUE(recognizer.has_value()) << recognizer.error().message;
  const auto& path = foundation::testing::buildPath("TESSERACT_LIST_PAGE_IMAGE");
  Pix* colour = pixRead(path.c_str());
  ASSERT_NE(colour, nullptr) << path;
  Pix* grey = pixConvertTo8(colour, 0);
  pixDestroy(&colour);
  ASSERT_NE(grey, nullptr);
  const auto width = static_cast<std::uint32_t>(pixGetWidth(grey));
  const auto height = static_cast<std::uint32_t>(pixGetHeight(grey));
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4, 0xFF);
  for (std::uint32_t y = 0; y < height; ++y) {
    const l_uint32* row = pixGetData(grey) + y * pixGetWpl(grey);
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto value = static_cast<std::uint8_t>(GET_DATA_BYTE(row, x));
      for (int channel = 0; channel < 3; ++channel) pixels[(std::size_t{y} * width + x) * 4 + channel] = value;
    }
  }
  pixDestroy(&grey);

  const auto lines = (*recognizer)->recognize({width, height, width * 4, TextRecognitionPixelLayout::bgrx, pixels}, {});
  ASSERT_TRUE(lines.has_value()) << lines.error();
  std::vector<std::string> rows;
  for (const auto& line : *lines) {
    if (line.candidates.front().text.rfind("Row ", 0) == 0) rows.push_back(line.candidates.front().text);
  }
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows.front(), "Row 0401");
  EXPECT_EQ(rows.back(), "Row 0415");
  EXPECT_EQ(threadsOfThisProcess(), threadsBefore);
}

}  // namespace
}  // namespace platform
