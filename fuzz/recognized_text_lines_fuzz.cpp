// The recognition engine's lines as the computer-use records carry them: any lines (boxes a little
// beyond the image too, any text bytes, any confidence) of any image size become records in reading
// order. None may crash; the order holds every record once, and ordering it again changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/computer_use/text_recognition/recognized_text_lines.hpp"

namespace {

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint16_t twoBytes() {
    const std::uint16_t high = byte();
    return static_cast<std::uint16_t>((high << 8) | byte());
  }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string text(std::size_t length) {
    length = std::min(length, size_ - std::min(at_, size_));
    std::string taken(reinterpret_cast<const char*>(data_) + at_, length);
    at_ += length;
    return taken;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// From half an image before it to half an image past it, in normalised coordinates.
double coordinate(Bytes& bytes) { return -0.5 + 2.0 * bytes.twoBytes() / 65535.0; }
// Up to one and a half images.
double extent(Bytes& bytes) { return 1.5 * bytes.twoBytes() / 65535.0; }

bool sameRecords(std::vector<wayfern::ComputerCaptureOCRText> left, std::vector<wayfern::ComputerCaptureOCRText> right) {
  const auto before = [](const wayfern::ComputerCaptureOCRText& a, const wayfern::ComputerCaptureOCRText& b) {
    return std::tie(a.text, a.bounds.x, a.bounds.y, a.bounds.width, a.bounds.height, a.confidence) <
           std::tie(b.text, b.bounds.x, b.bounds.y, b.bounds.width, b.bounds.height, b.confidence);
  };
  std::sort(left.begin(), left.end(), before);
  std::sort(right.begin(), right.end(), before);
  return left == right;
}

}  // namespace

// The image's width and height (two bytes each), then per line: its box's corner and extent (two
// bytes each), its confidence (percent, one byte), its text's length (one byte) and the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes bytes(data, size);
  const std::uint32_t width = 1 + bytes.twoBytes();
  const std::uint32_t height = 1 + bytes.twoBytes();
  std::vector<platform::TextObservation> observations;
  while (!bytes.empty()) {
    platform::TextObservation observation;
    const double x = coordinate(bytes);
    const double y = coordinate(bytes);
    observation.box = {x, y, extent(bytes), extent(bytes)};
    const float confidence = static_cast<float>(bytes.byte()) / 100.0f;
    observation.candidates.push_back({bytes.text(bytes.byte()), confidence});
    observations.push_back(std::move(observation));
  }
  const auto records = wayfern::recognizedTextRecords(observations, width, height);
  const auto ordered = wayfern::orderRecognizedTextLines(records);
  if (!sameRecords(records, ordered)) {
    std::fprintf(stderr, "the reading order lost or added records\n");
    std::abort();
  }
  if (wayfern::orderRecognizedTextLines(ordered) != ordered) {
    std::fprintf(stderr, "ordering lines in reading order again changed their order\n");
    std::abort();
  }
  return 0;
}
