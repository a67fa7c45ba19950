#include "platform/text_recognition/tesseract/tesseract_text_recognizer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/text_recognition/unavailable_text_recognizer.hpp"

namespace platform {
namespace {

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

}  // namespace
}  // namespace platform
