#pragma once
// The recognizer to run with when no engine could start: every call fails with the reason it could
// not, so captures still succeed and report their text recognition as failed.
#include <string>
#include <utility>

#include "platform/text_recognition/text_recognizer.hpp"

namespace platform {

class UnavailableTextRecognizer final : public TextRecognizer {
 public:
  explicit UnavailableTextRecognizer(std::string reason) : reason_(std::move(reason)) {}
  std::expected<std::vector<TextObservation>, std::string> recognize(const TextRecognitionImage&,
                                                                    const TextRecognitionSettings&) override {
    return std::unexpected(reason_);
  }

 private:
  std::string reason_;
};

}  // namespace platform
