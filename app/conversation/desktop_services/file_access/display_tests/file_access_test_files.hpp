#pragma once
// Files for the file-access tests: image headers of any size built by hand (a PNG's signature, its
// header chunk and a first data chunk, all the decoder reads before it knows the size), a real small
// PNG, and path tokens as the page builds them.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/base64.hpp"

namespace wayfern::testing {

inline std::uint32_t pngChunkCRC(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFU;
  for (const unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  return crc ^ 0xFFFFFFFFU;
}

inline void appendBigEndian(std::string& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

inline void appendPNGChunk(std::string& png, std::string_view type, std::string_view data) {
  appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type) + std::string(data);
  png += typed;
  appendBigEndian(png, pngChunkCRC(typed));
}

// A PNG that announces `width` by `height` RGBA pixels; its pixel data is cut short.
inline std::string pngHeaderOfSize(std::uint32_t width, std::uint32_t height) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  appendBigEndian(header, width);
  appendBigEndian(header, height);
  header += std::string("\x08\x06\x00\x00\x00", 5);
  appendPNGChunk(png, "IHDR", header);
  appendPNGChunk(png, "IDAT", std::string("\x78\x9c\x01\x00\x00\xff\xff", 7));
  return png;
}

// The token the page puts in a URL for `path`: URL-safe base64 without padding.
inline std::string pathToken(std::string_view path) { return foundation::base64URLEncode(path); }

}  // namespace wayfern::testing
