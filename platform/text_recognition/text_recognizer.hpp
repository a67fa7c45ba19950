#pragma once
// TextRecognizer: the lines of text a recognition engine finds in one image, each with its candidate
// strings (best first, confidences 0 to 1) and its box in normalised image coordinates (0 to 1 on both
// axes, origin at the bottom-left corner, y upwards). The call blocks for as long as the engine works:
// make it off every strand. Implementations keep no state between calls that another call could see,
// and calls on different threads may run at once.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace platform {

enum class TextRecognitionPixelLayout { bgrx, rgba };

// A view of the pixels; rows top first, 4 bytes a pixel, each row `bytesPerRow` long.
struct TextRecognitionImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t bytesPerRow = 0;
  TextRecognitionPixelLayout layout = TextRecognitionPixelLayout::bgrx;
  std::span<const std::uint8_t> bytes;
};

struct TextRecognitionSettings {
  bool accurate = true;
  bool languageCorrection = true;
  bool automaticLanguageDetection = true;
  float minimumTextHeight = 0;  // fraction of the image height
  std::size_t maximumCandidates = 1;
};

struct TextCandidate {
  std::string text;
  float confidence = 0;
  friend bool operator==(const TextCandidate&, const TextCandidate&) = default;
};

struct NormalizedTextBox {
  double minX = 0;
  double minY = 0;
  double width = 0;
  double height = 0;
  double maxY() const { return minY + height; }
  friend bool operator==(const NormalizedTextBox&, const NormalizedTextBox&) = default;
};

struct TextObservation {
  std::vector<TextCandidate> candidates;
  NormalizedTextBox box;
  friend bool operator==(const TextObservation&, const TextObservation&) = default;
};

class TextRecognizer {
 public:
  virtual ~TextRecognizer() = default;
  // The observations in the engine's order, or what went wrong.
  virtual std::expected<std::vector<TextObservation>, std::string> recognize(const TextRecognitionImage& image,
                                                                            const TextRecognitionSettings& settings) = 0;
};

}  // namespace platform
