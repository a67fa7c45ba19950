#pragma once
// What a display test reads of the screen the X server shows, for checks of drawn pixels.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "platform/desktop/testing/desktop_session.hpp"

namespace wayfern::testing {

// The screen as the X server shows it, read from its screen file (XWD: a big-endian header, then the
// colour map, then rows of 32-bit pixels in the header's byte order). Empty when it cannot be read.
class ScreenPixels {
 public:
  explicit ScreenPixels(const platform::testing::DesktopSession& session) {
    // Read in one piece: a test may sample the screen every few milliseconds.
    std::ifstream file(session.directory() / "Xvfb_screen0", std::ios::binary | std::ios::ate);
    bytes_.resize(file ? std::size_t(file.tellg()) : 0);
    file.seekg(0);
    if (!file.read(bytes_.data(), std::streamsize(bytes_.size()))) bytes_.clear();
    if (bytes_.size() < 100) return;
    const std::uint32_t headerSize = field(0), bitsPerPixel = field(11), colours = field(19);
    width_ = int(field(4));
    height_ = int(field(5));
    leastFirst_ = field(7) == 0;
    bytesPerLine_ = field(12);
    offset_ = std::size_t(headerSize) + std::size_t(colours) * 12;
    if (bitsPerPixel != 32 || offset_ + std::size_t(bytesPerLine_) * std::size_t(height_) > bytes_.size()) width_ = 0;
  }
  bool empty() const { return width_ == 0; }
  // 0xRRGGBB at (x, y) of the screen; none outside it.
  std::optional<std::uint32_t> at(int x, int y) const {
    if (empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return std::nullopt;
    const auto* pixel = reinterpret_cast<const unsigned char*>(bytes_.data()) + offset_ +
                        std::size_t(y) * bytesPerLine_ + std::size_t(x) * 4;
    const std::uint32_t value = leastFirst_ ? std::uint32_t(pixel[0] | pixel[1] << 8 | pixel[2] << 16 | pixel[3] << 24)
                                            : std::uint32_t(pixel[3] | pixel[2] << 8 | pixel[1] << 16 | pixel[0] << 24);
    return value & 0xFFFFFF;
  }

 private:
  std::uint32_t field(int index) const {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes_.data()) + std::size_t(index) * 4;
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
  }
  std::string bytes_;
  int width_ = 0, height_ = 0;
  bool leastFirst_ = true;
  std::uint32_t bytesPerLine_ = 0;
  std::size_t offset_ = 0;
};

}  // namespace wayfern::testing
