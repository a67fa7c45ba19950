#pragma once
// Text recognition with Tesseract's LSTM engine (its accurate mode) and its dictionaries (language
// correction). Tesseract detects no language by itself: the configured languages, tried together,
// stand in for automatic detection. Each thread that recognises gets an engine of its own, created on
// its first call and kept until the thread ends; the engine's own threads are limited to one.
//
// Whatever the settings ask, the engine runs in that one way: accurate, with its dictionaries, the
// configured languages and one candidate a line, its confidence Tesseract's divided by 100. Of the
// settings only the minimum text height applies: lower lines are left out. An image in which the
// automatic layout analysis finds no line is read once more as one block of text.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/text_recognition/text_recognizer.hpp"

namespace platform {

struct TextRecognitionUnavailable {
  std::vector<std::string> missingLanguages;  // languages without trained data
  std::string message;                        // what is wrong and what to install
};

class TesseractTextRecognizer final : public TextRecognizer {
 public:
  // The trained data of Debian's tesseract-ocr packages, unless TESSDATA_PREFIX names another folder.
  static std::filesystem::path defaultDataDirectory();
  // Fails, naming them, when a language has no trained data in `dataDirectory`, or when the engine
  // cannot start. The engine's OpenMP runtime reads OMP_THREAD_LIMIT when the program loads, so a limit
  // belongs in the environment the program starts with; nothing here changes the environment, which other
  // threads may be reading.
  static std::expected<std::unique_ptr<TesseractTextRecognizer>, TextRecognitionUnavailable> create(
      std::vector<std::string> languages = {"eng"}, std::filesystem::path dataDirectory = defaultDataDirectory());

  std::expected<std::vector<TextObservation>, std::string> recognize(const TextRecognitionImage& image,
                                                                    const TextRecognitionSettings& settings) override;

 private:
  TesseractTextRecognizer(std::string languages, std::filesystem::path dataDirectory);

  std::string languages_;  // "eng+deu"
  std::filesystem::path dataDirectory_;
};

}  // namespace platform
