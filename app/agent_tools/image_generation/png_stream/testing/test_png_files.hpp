#pragma once
// For tests and benchmarks: PNG files written by libpng row by row (any colour type, bit depth,
// interlacing and zlib level), decoded again to their raw rows, and taken apart into chunks and put
// back together, so that broken files can be made from real ones.
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wayfern::testing {

struct TestPNGShape {
  int colourType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  std::uint32_t width = 64;
  std::uint32_t height = 64;
  bool interlaced = false;
  int compressionLevel = 1;
  // libpng's compression buffer: each of its IDAT chunks carries at most this many bytes.
  std::size_t imageDataChunkBytes = 8192;
  // A tEXt chunk before the image data and one after it.
  bool withText = true;
  // The grain added to every sample: 1 is nearly smooth, 31 is like a photograph's noise.
  std::uint32_t noiseMask = 1;
};

inline int testPNGChannels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // palette indices
  }
}

inline std::size_t testPNGRowBytes(const TestPNGShape& shape) {
  return (std::size_t{shape.width} * testPNGChannels(shape.colourType) * shape.bitDepth + 7) / 8;
}

// Smooth gradients with a little noise: deflate finds matches, and level 9 finds more than level 1.
inline void fillTestPNGRow(const TestPNGShape& shape, std::uint32_t y, std::vector<png_byte>& row) {
  row.resize(testPNGRowBytes(shape));
  std::uint32_t noise = y * 2654435761u + 1;
  for (std::size_t i = 0; i < row.size(); ++i) {
    noise = noise * 1103515245u + 12345u;
    const std::uint32_t value = (i / 3 + y / 2 + ((i * y) >> 9)) + ((noise >> 24) & shape.noiseMask);
    row[i] = static_cast<png_byte>(shape.colourType == PNG_COLOR_TYPE_PALETTE && shape.bitDepth == 8 ? value % 200 : value);
  }
}

// An uncompressed text entry; libpng copies it when it is set.
inline png_text testPNGText(const char* key, const char* text) {
  png_text entry{};
  entry.compression = PNG_TEXT_COMPRESSION_NONE;
  entry.key = const_cast<char*>(key);  // libpng's API is not const, it only reads
  entry.text = const_cast<char*>(text);
  return entry;
}

// Writes the file; false when libpng refuses.
inline bool writeTestPNG(const std::filesystem::path& file, const TestPNGShape& shape) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool written = false;
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, out);
    png_set_compression_level(png, shape.compressionLevel);
    png_set_compression_buffer_size(png, shape.imageDataChunkBytes);
    png_set_IHDR(png, info, shape.width, shape.height, shape.bitDepth, shape.colourType,
                 shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette(256);
    for (int i = 0; i < 256; ++i) palette[i] = {png_byte(i), png_byte(255 - i), png_byte(i * 7)};
    if (shape.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), 1 << shape.bitDepth);
    png_text before = testPNGText("Title", "before the image data");
    if (shape.withText) png_set_text(png, info, &before, 1);
    png_write_info(png, info);
    std::vector<png_byte> row;
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
      for (std::uint32_t y = 0; y < shape.height; ++y) {
        fillTestPNGRow(shape, y, row);
        png_write_row(png, row.data());
      }
    }
    png_text after = testPNGText("Comment", "after the image data");
    if (shape.withText) png_set_text(png, info, &after, 1);
    png_write_end(png, info);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0 && written;
}

struct DecodedTestPNG {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int colourType = 0;
  int bitDepth = 0;
  std::vector<png_byte> rows;  // every row as stored, de-interlaced
  friend bool operator==(const DecodedTestPNG&, const DecodedTestPNG&) = default;
};

// The whole image; nothing when libpng finds the file broken.
inline std::optional<DecodedTestPNG> decodeTestPNG(const std::filesystem::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::optional<DecodedTestPNG> decoded;
  DecodedTestPNG image;
  std::vector<png_bytep> rowPointers;
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, in);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.colourType = png_get_color_type(png, info);
    image.bitDepth = png_get_bit_depth(png, info);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    image.rows.resize(rowBytes * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) rowPointers.push_back(image.rows.data() + y * rowBytes);
    png_read_image(png, rowPointers.data());
    png_read_end(png, nullptr);
    decoded = std::move(image);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  return decoded;
}

struct TestPNGChunk {
  std::string type;
  std::string data;
  std::optional<std::uint32_t> crc;  // the stored CRC; the correct one when empty
  friend bool operator==(const TestPNGChunk&, const TestPNGChunk&) = default;
};

inline std::uint32_t testPNGChunkCRC(const TestPNGChunk& chunk) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.type.data()), 4);
  return static_cast<std::uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef*>(chunk.data.data()), static_cast<uInt>(chunk.data.size())));
}

inline std::uint32_t testPNGBigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

inline void appendTestPNGBigEndian(std::string& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(value >> shift));
}

inline const std::string kTestPNGSignature("\x89PNG\r\n\x1a\n", 8);

// The chunks of a well-formed file after its signature, with their stored CRCs.
inline std::vector<TestPNGChunk> testPNGChunks(const std::string& file) {
  std::vector<TestPNGChunk> chunks;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = testPNGBigEndian(file, at);
    chunks.push_back({file.substr(at + 4, 4), file.substr(at + 8, length), testPNGBigEndian(file, at + 8 + length)});
    at += 12 + length;
  }
  return chunks;
}

inline std::string assembleTestPNG(const std::vector<TestPNGChunk>& chunks) {
  std::string file = kTestPNGSignature;
  for (const TestPNGChunk& chunk : chunks) {
    appendTestPNGBigEndian(file, static_cast<std::uint32_t>(chunk.data.size()));
    file += chunk.type;
    file += chunk.data;
    appendTestPNGBigEndian(file, chunk.crc.value_or(testPNGChunkCRC(chunk)));
  }
  return file;
}

}  // namespace wayfern::testing
