#include "platform/text_recognition/scripted_text_recognizer.hpp"

#include <utility>

namespace platform {

void ScriptedTextRecognizer::addAnswer(std::expected<std::vector<TextObservation>, std::string> answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

std::vector<ScriptedTextRecognitionCall> ScriptedTextRecognizer::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::expected<std::vector<TextObservation>, std::string> ScriptedTextRecognizer::recognize(
    const TextRecognitionImage& image, const TextRecognitionSettings& settings) {
  std::lock_guard lock(mutex_);
  calls_.push_back({image.width, image.height, settings});
  if (answers_.empty()) return std::vector<TextObservation>{};
  auto answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

}  // namespace platform
