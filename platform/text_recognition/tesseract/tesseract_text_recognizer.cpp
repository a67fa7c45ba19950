#include "platform/text_recognition/tesseract/tesseract_text_recognizer.hpp"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdlib>
#include <map>
#include <utility>

namespace platform {

namespace {

using Engine = std::unique_ptr<tesseract::TessBaseAPI, void (*)(tesseract::TessBaseAPI*)>;

void endEngine(tesseract::TessBaseAPI* engine) {
  engine->End();
  delete engine;
}

Engine startEngine(const std::filesystem::path& dataDirectory, const std::string& languages) {
  // The engine opens a parallel region for every step of its line reader. Over lines as short as a
  // window's, handing each step to other threads costs more than it saves (a list page took 2.4 times as
  // long on three cores), and those threads compete with the other recognitions and the rest of the
  // program. With no active level allowed, every region runs on the calling thread alone.
  omp_set_max_active_levels(0);
  Engine engine(new tesseract::TessBaseAPI, &endEngine);
  if (engine->Init(dataDirectory.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) return Engine(nullptr, &endEngine);
  engine->SetPageSegMode(tesseract::PSM_AUTO);
  return engine;
}

// The engine of this thread for one data folder and language list.
tesseract::TessBaseAPI* threadEngine(const std::filesystem::path& dataDirectory, const std::string& languages) {
  thread_local std::map<std::string, Engine> engines;
  const auto key = dataDirectory.string() + '\n' + languages;
  auto found = engines.find(key);
  if (found == engines.end()) {
    auto engine = startEngine(dataDirectory, languages);
    if (!engine) return nullptr;
    found = engines.emplace(key, std::move(engine)).first;
  }
  return found->second.get();
}

// Tesseract reads grey pixels best; the layouts differ only in where red and blue sit.
std::vector<std::uint8_t> greyPixels(const TextRecognitionImage& image) {
  const bool blueFirst = image.layout == TextRecognitionPixelLayout::bgrx;
  std::vector<std::uint8_t> grey(std::size_t{image.width} * image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const auto* row = image.bytes.data() + y * image.bytesPerRow;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const auto* pixel = row + std::size_t{x} * 4;
      const unsigned red = blueFirst ? pixel[2] : pixel[0];
      const unsigned blue = blueFirst ? pixel[0] : pixel[2];
      grey[std::size_t{y} * image.width + x] = static_cast<std::uint8_t>((red * 299 + pixel[1] * 587u + blue * 114) / 1000);
    }
  }
  return grey;
}

std::string lineText(tesseract::ResultIterator& line) {
  std::unique_ptr<char[]> text(line.GetUTF8Text(tesseract::RIL_TEXTLINE));
  if (!text) return {};
  std::string value(text.get());
  while (!value.empty() && value.back() == '\n') value.pop_back();  // the engine ends each line with one
  return value;
}

// The lines the engine reads in the image it holds, in its present segmentation mode.
std::expected<std::vector<TextObservation>, std::string> recognisedLines(tesseract::TessBaseAPI& engine, const TextRecognitionImage& image,
                                                                       const TextRecognitionSettings& settings) {
  if (engine.Recognize(nullptr) != 0) {
    return std::unexpected("the text recognition engine failed on an image of " + std::to_string(image.width) + " x " +
                           std::to_string(image.height) + " pixels");
  }
  std::vector<TextObservation> observations;
  std::unique_ptr<tesseract::ResultIterator> line(engine.GetIterator());
  if (!line) return observations;
  const double width = image.width;
  const double height = image.height;
  const double minimumHeight = static_cast<double>(settings.minimumTextHeight) * height;
  do {
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!line->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) continue;
    if (bottom - top < minimumHeight) continue;
    auto text = lineText(*line);
    // Tesseract reports blobs it read no character in (frame edges, icons) as lines of white space.
    if (text.find_first_not_of(" \t") == std::string::npos) continue;
    TextObservation observation;
    observation.box = {left / width, 1.0 - bottom / height, (right - left) / width, (bottom - top) / height};
    observation.candidates.push_back({std::move(text), line->Confidence(tesseract::RIL_TEXTLINE) / 100.0f});
    observations.push_back(std::move(observation));
  } while (line->Next(tesseract::RIL_TEXTLINE));
  return observations;
}

}  // namespace

std::filesystem::path TesseractTextRecognizer::defaultDataDirectory() {
  if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) return prefix;
  return "/usr/share/tesseract-ocr/5/tessdata";
}

std::expected<std::unique_ptr<TesseractTextRecognizer>, TextRecognitionUnavailable> TesseractTextRecognizer::create(
    std::vector<std::string> languages, std::filesystem::path dataDirectory) {
  TextRecognitionUnavailable unavailable;
  std::string joined;
  for (const auto& language : languages) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(dataDirectory / (language + ".traineddata"), error)) {
      unavailable.missingLanguages.push_back(language);
    }
    if (!joined.empty()) joined += '+';
    joined += language;
  }
  if (languages.empty()) {
    unavailable.message = "no text recognition language is configured; configure at least \"eng\"";
    return std::unexpected(std::move(unavailable));
  }
  if (!unavailable.missingLanguages.empty()) {
    std::string names;
    for (const auto& language : unavailable.missingLanguages) names += (names.empty() ? "" : ", ") + language;
    unavailable.message = "text recognition is unavailable for " + names + ": no trained data in " + dataDirectory.string() +
                          "; install the tesseract-ocr package of each language";
    return std::unexpected(std::move(unavailable));
  }
  if (!startEngine(dataDirectory, joined)) {
    unavailable.message = "the text recognition engine did not start with languages " + joined + " from " + dataDirectory.string();
    return std::unexpected(std::move(unavailable));
  }
  return std::unique_ptr<TesseractTextRecognizer>(new TesseractTextRecognizer(std::move(joined), std::move(dataDirectory)));
}

TesseractTextRecognizer::TesseractTextRecognizer(std::string languages, std::filesystem::path dataDirectory)
    : languages_(std::move(languages)), dataDirectory_(std::move(dataDirectory)) {}

std::expected<std::vector<TextObservation>, std::string> TesseractTextRecognizer::recognize(
    const TextRecognitionImage& image, const TextRecognitionSettings& settings) {
  if (image.width == 0 || image.height == 0 || image.bytesPerRow < std::size_t{image.width} * 4 ||
      image.bytes.size() < image.bytesPerRow * image.height) {
    return std::unexpected("the image to recognise text in is empty or its rows are incomplete");
  }
  auto* engine = threadEngine(dataDirectory_, languages_);
  if (!engine) return std::unexpected("the text recognition engine did not start with languages " + languages_);
  const auto grey = greyPixels(image);
  const auto setImage = [&] {
    engine->SetImage(grey.data(), static_cast<int>(image.width), static_cast<int>(image.height), 1, static_cast<int>(image.width));
  };
  setImage();
  auto observations = recognisedLines(*engine, image, settings);
  // The automatic layout analysis now and then finds no text block at all in a plain column of list
  // rows; read as one block of text, the same image gives its lines. Setting the image again drops the
  // layout found before.
  if (observations && observations->empty()) {
    engine->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    setImage();
    observations = recognisedLines(*engine, image, settings);
    engine->SetPageSegMode(tesseract::PSM_AUTO);
  }
  engine->Clear();
  return observations;
}

}  // namespace platform
