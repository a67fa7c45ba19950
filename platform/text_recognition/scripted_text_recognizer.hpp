#pragma once
// A recognizer whose answers a test gives: each call takes the next scripted answer (observations or
// a failure) and records the settings and image size it was called with; with no answer left it finds
// no text.
#include <deque>
#include <mutex>

#include "platform/text_recognition/text_recognizer.hpp"

namespace platform {

struct ScriptedTextRecognitionCall {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TextRecognitionSettings settings;
};

class ScriptedTextRecognizer final : public TextRecognizer {
 public:
  void addAnswer(std::expected<std::vector<TextObservation>, std::string> answer);
  std::vector<ScriptedTextRecognitionCall> calls() const;

  std::expected<std::vector<TextObservation>, std::string> recognize(const TextRecognitionImage& image,
                                                                    const TextRecognitionSettings& settings) override;

 private:
  mutable std::mutex mutex_;
  std::deque<std::expected<std::vector<TextObservation>, std::string>> answers_;
  std::vector<ScriptedTextRecognitionCall> calls_;
};

}  // namespace platform
