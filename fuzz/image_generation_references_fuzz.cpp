// Reference images of image edits as real files: any bytes are read for their format and pixel size and
// shrunk losslessly as a PNG. None may crash; reading the size of a file of a few kilobytes never takes
// hundreds of megabytes; a shrunk PNG is a valid PNG, smaller, with every chunk but the image data as it
// was and the image data inflating to the very same bytes.
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_tools/image_generation/png_stream/recompress_png.hpp"
#include "app/agent_tools/image_generation/references/image_generation_reference_preparation.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
constexpr std::size_t kLargestImageDataChunk = 65'536;
// More than reading any header of a fuzzed file takes, however it is damaged.
constexpr std::uint64_t kLargestHeaderReadKilobytes = 256 * 1024;

[[noreturn]] void violated(const char* property) {
  std::fprintf(stderr, "%s\n", property);
  std::abort();
}

std::uint32_t bigEndian(std::string_view bytes) {
  return (std::uint32_t{static_cast<unsigned char>(bytes[0])} << 24) | (std::uint32_t{static_cast<unsigned char>(bytes[1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(bytes[2])} << 8) | std::uint32_t{static_cast<unsigned char>(bytes[3])};
}

std::uint32_t chunkCRC(std::string_view typeAndData) {
  return static_cast<std::uint32_t>(
      crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(typeAndData.data()), static_cast<uInt>(typeAndData.size())));
}

// The PNG's chunks with their CRCs made right, so that mutations reach past the CRC checks; the bytes
// after the last whole chunk stay as they are.
std::string withCorrectCRCs(std::string bytes) {
  if (!std::string_view(bytes).starts_with(kSignature)) return bytes;
  for (std::size_t at = kSignature.size(); bytes.size() - at >= 12;) {
    const std::size_t length = bigEndian(std::string_view(bytes).substr(at, 4));
    if (bytes.size() - at - 12 < length) break;
    const std::uint32_t crc = chunkCRC(std::string_view(bytes).substr(at + 4, 4 + length));
    for (int index = 0; index < 4; ++index) bytes[at + 8 + length + index] = static_cast<char>(crc >> (24 - 8 * index));
    at += 12 + length;
  }
  return bytes;
}

// A valid PNG's chunks, its image data's run in place of its IDAT chunks (as an empty type).
struct PNGLayout {
  std::vector<std::string> chunks;  // type and data of every chunk but IDAT; "" where the IDAT run is
  std::string imageData;            // the IDAT chunks' data, in order
  std::size_t largestImageDataChunk = 0;
};

std::optional<PNGLayout> layoutOf(std::string_view bytes) {
  if (!bytes.starts_with(kSignature)) return std::nullopt;
  PNGLayout layout;
  for (std::size_t at = kSignature.size(); at < bytes.size();) {
    if (bytes.size() - at < 12) return std::nullopt;
    const std::size_t length = bigEndian(bytes.substr(at, 4));
    if (bytes.size() - at - 12 < length) return std::nullopt;
    const auto typeAndData = bytes.substr(at + 4, 4 + length);
    if (chunkCRC(typeAndData) != bigEndian(bytes.substr(at + 8 + length, 4))) return std::nullopt;
    if (typeAndData.starts_with("IDAT")) {
      if (layout.chunks.empty() || !layout.chunks.back().empty()) layout.chunks.emplace_back();
      layout.imageData += typeAndData.substr(4);
      layout.largestImageDataChunk = std::max(layout.largestImageDataChunk, length);
    } else {
      layout.chunks.emplace_back(typeAndData);
    }
    at += 12 + length;
  }
  return layout;
}

std::optional<std::string> inflated(std::string_view compressed) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  int status = Z_OK;
  while (status == Z_OK) {
    char block[65'536];
    stream.next_out = reinterpret_cast<Bytef*>(block);
    stream.avail_out = sizeof block;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(block, sizeof block - stream.avail_out);
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

// The most address space the process has held so far.
std::uint64_t peakKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmPeak:")) return std::stoull(line.substr(7));
  }
  return 0;
}

std::string contentsOf(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

const fs::path& scratch() {
  static const fs::path& made = *new fs::path([] {
    auto directory = fs::temp_directory_path() / ("corvane-talvo-reference-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(directory);
    std::atexit([] { fs::remove_all(scratch()); });
    return directory;
  }());
  return made;
}

void checkShrunk(std::string_view original, std::string_view shrunk) {
  if (shrunk.size() >= original.size()) violated("a shrunk PNG is not smaller");
  const auto before = layoutOf(original);
  const auto after = layoutOf(shrunk);
  if (!before || !after) violated("a PNG that was shrunk, or its shrunk form, is no valid PNG");
  if (after->chunks != before->chunks) violated("a chunk but the image data changed");
  if (after->largestImageDataChunk > kLargestImageDataChunk) violated("an image data chunk above 65,536 bytes");
  const auto imageBefore = inflated(before->imageData);
  const auto imageAfter = inflated(after->imageData);
  if (!imageBefore || !imageAfter || *imageBefore != *imageAfter) violated("the image data inflates to other bytes");
}

}  // namespace

// The first byte says whether the PNG's CRCs are made right (odd) or kept; the file follows.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 1) bytes = withCorrectCRCs(std::move(bytes));
  const fs::path input = scratch() / "source-0";
  const fs::path output = scratch() / "source-0.shrunk.png";
  std::ofstream(input, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const std::stop_token running;

  const auto peakBefore = peakKilobytes();
  const auto info = wayfern::MacOSImageGenerationImageInfo::read(input, "reference.png", running);
  if (peakKilobytes() > peakBefore + kLargestHeaderReadKilobytes) violated("reading an image's size took hundreds of megabytes");
  if (info && (info->byteCount != static_cast<std::int64_t>(bytes.size()) || info->width < 1 || info->height < 1)) {
    violated("the image's stated size or byte count is outside its bounds");
  }
  const auto shrunk = wayfern::recompressPNG(input, output, "reference.png", running);
  if (shrunk && *shrunk) checkShrunk(bytes, contentsOf(output));
  if ((!shrunk || !*shrunk) && fs::exists(output)) violated("a PNG that was not shrunk left its output behind");
  fs::remove(output);
  return 0;
}
