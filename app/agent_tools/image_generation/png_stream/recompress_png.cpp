#include "app/agent_tools/image_generation/png_stream/recompress_png.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "app/agent_tools/image_generation/png_stream/create_exclusive_file.hpp"
#include "app/agent_tools/image_generation/png_stream/png_stream.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/write_all.hpp"

namespace wayfern {

namespace {

using RecompressionStep = std::expected<void, PNGRecompressionFailure>;
using PNGBytes = std::span<const std::uint8_t>;

constexpr std::array<std::uint8_t, 8> kPNGSignature{137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::size_t kPNGInputPieceBytes = 262'144;
constexpr std::array<std::uint8_t, 4> kIDATType{'I', 'D', 'A', 'T'};
constexpr std::array<std::uint8_t, 4> kIENDType{'I', 'E', 'N', 'D'};

std::uint32_t pngBigEndianValue(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

std::array<std::uint8_t, 4> pngBigEndianBytes(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::uint32_t extendedChunkCRC(std::uint32_t crc, PNGBytes bytes) {
  return static_cast<std::uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

// One read, repeated when interrupted; the count read (0 at the end of the file) or the error number.
std::expected<std::size_t, PNGRecompressionFailure> readPNGOnce(int descriptor, std::span<std::uint8_t> into) {
  for (;;) {
    const ::ssize_t count = ::read(descriptor, into.data(), into.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return std::unexpected(PNGRecompressionFileError{errno});
  }
}

// Reads until `into` is full or the file ends; the count read.
std::expected<std::size_t, PNGRecompressionFailure> readPNGUpTo(int descriptor, std::span<std::uint8_t> into) {
  std::size_t filled = 0;
  while (filled < into.size()) {
    auto count = readPNGOnce(descriptor, into.subspan(filled));
    if (!count) return count;
    if (*count == 0) break;
    filled += *count;
  }
  return filled;
}

RecompressionStep writePNGBytes(int descriptor, PNGBytes bytes) {
  auto written = foundation::writeAll(descriptor, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  if (!written) return std::unexpected(PNGRecompressionFileError{written.error()});
  return {};
}

std::expected<std::uint64_t, PNGRecompressionFailure> seekPNGFile(int descriptor, ::off_t offset, int whence) {
  const ::off_t reached = ::lseek(descriptor, offset, whence);
  if (reached < 0) return std::unexpected(PNGRecompressionFileError{errno});
  return static_cast<std::uint64_t>(reached);
}

// One call's walk over the chunks of an open PNG, its signature already read and written.
class PNGChunkRewrite {
 public:
  PNGChunkRewrite(int input, std::uint64_t inputSize, int output, const std::string& path, PNGStream inflater,
                  PNGStream deflater, const std::stop_token& cancellation)
      : input_(input), inputSize_(inputSize), output_(output), path_(path), inflater_(std::move(inflater)),
        deflater_(std::move(deflater)), cancellation_(cancellation),
        writeIDAT_([this](PNGStream::Block block) { return writeImageDataChunk(block); }),
        deflateBlock_([this](PNGStream::Block block) { return deflateInflatedBlock(block); }) {}

  // Walks up to and including IEND; the failure of the first chunk that breaks the rules.
  RecompressionStep run() {
    for (;;) {
      if (cancellation_.stop_requested()) return std::unexpected(PNGRecompressionCancelled{});
      std::array<std::uint8_t, 8> header{};
      auto got = readPNGUpTo(input_, header);
      if (!got) return std::unexpected(got.error());
      offset_ += *got;
      if (*got < header.size()) return invalid();  // the file ended without IEND
      const std::uint32_t length = pngBigEndianValue(header.data());
      const PNGBytes type(header.data() + 4, 4);
      if (offset_ > inputSize_ || inputSize_ - offset_ < std::uint64_t{length} + 4) return invalid();
      const bool isImageData = std::ranges::equal(type, kIDATType);
      if (isImageData) {
        if (imageDataClosed_) return invalid();  // a second IDAT run
        imageDataSeen_ = true;
      } else {
        if (imageDataSeen_ && !imageDataWritten_) {
          if (auto finished = finishImageData(); !finished) return finished;
        }
        if (auto copied = writePNGBytes(output_, header); !copied) return copied;
      }
      if (auto data = copyChunkData(length, type, isImageData); !data) return data;
      if (std::ranges::equal(type, kIENDType)) {
        if (!imageDataWritten_ || offset_ != inputSize_) return invalid();
        return {};
      }
    }
  }

 private:
  RecompressionStep invalid() const {
    return std::unexpected(ImageGenerationFailure::referencedImage(ImageGenerationFailure::Case::invalidReferencedImage, path_));
  }
  RecompressionStep compressionFailed() const {
    return std::unexpected(
        ImageGenerationFailure::referencedImage(ImageGenerationFailure::Case::referenceImageCompressionFailed, path_));
  }

  // Reads the chunk's data and CRC, verifying the CRC; other chunks are copied, IDAT data is re-deflated.
  RecompressionStep copyChunkData(std::uint32_t length, PNGBytes type, bool isImageData) {
    std::uint32_t crc = extendedChunkCRC(static_cast<std::uint32_t>(crc32(0, Z_NULL, 0)), type);
    std::vector<std::uint8_t> piece(std::min<std::size_t>(length, kPNGInputPieceBytes));
    for (std::uint32_t remaining = length; remaining > 0;) {
      if (cancellation_.stop_requested()) return std::unexpected(PNGRecompressionCancelled{});
      auto count = readPNGOnce(input_, std::span(piece).first(std::min<std::size_t>(remaining, piece.size())));
      if (!count) return std::unexpected(count.error());
      if (*count == 0) return invalid();
      offset_ += *count;
      remaining -= static_cast<std::uint32_t>(*count);
      const PNGBytes read(piece.data(), *count);
      crc = extendedChunkCRC(crc, read);
      if (!isImageData) {
        if (auto copied = writePNGBytes(output_, read); !copied) return copied;
      } else {
        if (inflater_.ended()) return invalid();  // image data after the end of its compressed stream
        if (auto pushed = inflater_.process(read, false, deflateBlock_, cancellation_); !pushed) return pushed;
      }
    }
    piece = {};
    std::array<std::uint8_t, 4> stored{};
    auto got = readPNGUpTo(input_, stored);
    if (!got) return std::unexpected(got.error());
    offset_ += *got;
    if (*got != stored.size() || pngBigEndianValue(stored.data()) != crc) return invalid();
    if (!isImageData) return writePNGBytes(output_, stored);
    return {};
  }

  RecompressionStep deflateInflatedBlock(PNGStream::Block block) {
    if (deflater_.ended()) return invalid();
    return deflater_.process(block, false, writeIDAT_, cancellation_);
  }

  // Finishes both streams at the end of the IDAT run and writes the last new IDAT chunks.
  RecompressionStep finishImageData() {
    if (!inflater_.ended()) {
      if (auto finished = inflater_.process({}, true, deflateBlock_, cancellation_); !finished) return finished;
      if (!inflater_.ended()) return compressionFailed();
    }
    if (!deflater_.ended()) {
      if (auto finished = deflater_.process({}, true, writeIDAT_, cancellation_); !finished) return finished;
      if (!deflater_.ended()) return compressionFailed();
    }
    imageDataWritten_ = true;
    imageDataClosed_ = true;
    return {};
  }

  RecompressionStep writeImageDataChunk(PNGStream::Block block) {
    const auto length = pngBigEndianBytes(static_cast<std::uint32_t>(block.size()));
    const auto crc = pngBigEndianBytes(extendedChunkCRC(extendedChunkCRC(static_cast<std::uint32_t>(crc32(0, Z_NULL, 0)), kIDATType), block));
    for (const PNGBytes part : {PNGBytes(length), PNGBytes(kIDATType), block, PNGBytes(crc)}) {
      if (auto written = writePNGBytes(output_, part); !written) return written;
    }
    return {};
  }

  int input_;
  std::uint64_t inputSize_;
  int output_;
  const std::string& path_;
  PNGStream inflater_;
  PNGStream deflater_;
  const std::stop_token& cancellation_;
  PNGStream::Sink writeIDAT_;
  PNGStream::Sink deflateBlock_;
  std::uint64_t offset_ = kPNGSignature.size();
  bool imageDataSeen_ = false;
  bool imageDataClosed_ = false;
  bool imageDataWritten_ = false;
};

// Everything after the output was created; on failure the caller closes and removes it.
std::expected<bool, PNGRecompressionFailure> rewriteIntoCreated(foundation::UniqueDescriptor& input,
                                                                std::uint64_t inputSize,
                                                                foundation::UniqueDescriptor& output,
                                                                const std::string& path,
                                                                const std::stop_token& cancellation) {
  if (auto signed_ = writePNGBytes(output.get(), kPNGSignature); !signed_) return std::unexpected(signed_.error());
  auto inflater = PNGStream::make(PNGStream::Direction::inflating, path);
  if (!inflater) return std::unexpected(inflater.error());
  auto deflater = PNGStream::make(PNGStream::Direction::deflating, path);
  if (!deflater) return std::unexpected(deflater.error());
  PNGChunkRewrite rewrite(input.get(), inputSize, output.get(), path, std::move(*inflater), std::move(*deflater),
                          cancellation);
  if (auto walked = rewrite.run(); !walked) return std::unexpected(walked.error());
  if (cancellation.stop_requested()) return std::unexpected(PNGRecompressionCancelled{});
  auto outputSize = seekPNGFile(output.get(), 0, SEEK_CUR);
  if (!outputSize) return std::unexpected(outputSize.error());
  if (output.close() != 0) return std::unexpected(PNGRecompressionFileError{errno});
  return *outputSize < inputSize;
}

}  // namespace

std::expected<bool, PNGRecompressionFailure> recompressPNG(const std::filesystem::path& inputFile,
                                                           const std::filesystem::path& outputFile,
                                                           const std::string& path,
                                                           const std::stop_token& cancellation) {
  if (cancellation.stop_requested()) return std::unexpected(PNGRecompressionCancelled{});
  foundation::UniqueDescriptor input(::open(inputFile.c_str(), O_RDONLY | O_CLOEXEC));
  if (!input.isOpen()) return std::unexpected(PNGRecompressionFileError{errno});
  std::array<std::uint8_t, 8> signature{};
  auto got = readPNGUpTo(input.get(), signature);
  if (!got) return std::unexpected(got.error());
  if (*got != signature.size() || signature != kPNGSignature) return false;
  auto inputSize = seekPNGFile(input.get(), 0, SEEK_END);
  if (!inputSize) return std::unexpected(inputSize.error());
  if (auto back = seekPNGFile(input.get(), static_cast<::off_t>(kPNGSignature.size()), SEEK_SET); !back) {
    return std::unexpected(back.error());
  }
  auto output = createExclusiveFile(outputFile, cancellation);
  if (!output) return std::unexpected(output.error());
  auto kept = rewriteIntoCreated(input, *inputSize, *output, path, cancellation);
  if (!kept || !*kept) {
    if (output->isOpen()) output->close();  // a failure to close is beside the point now
    ::unlink(outputFile.c_str());
  }
  return kept;
}

}  // namespace wayfern
