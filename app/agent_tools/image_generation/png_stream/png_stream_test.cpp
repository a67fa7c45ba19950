#include "app/agent_tools/image_generation/png_stream/png_stream.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/agent_tools/image_generation/png_stream/testing/png_recompression_failure_printing.hpp"

namespace wayfern {
namespace {

using StreamBytes = std::vector<std::uint8_t>;

StreamBytes streamPatternBytes(std::size_t count) {
  StreamBytes bytes(count);
  std::uint32_t state = 7;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<std::uint8_t>((i / 64) + ((state >> 28) & 3));
  }
  return bytes;
}

StreamBytes zlibCompressedStream(const StreamBytes& plain) {
  uLongf size = compressBound(plain.size());
  StreamBytes packed(size);
  EXPECT_EQ(compress2(packed.data(), &size, plain.data(), plain.size(), 6), Z_OK);
  packed.resize(size);
  return packed;
}

// A sink that appends every block and records the block sizes.
struct CollectedStreamBlocks {
  StreamBytes bytes;
  std::vector<std::size_t> sizes;
  PNGStream::Sink sink() {
    return [this](PNGStream::Block block) -> std::expected<void, PNGRecompressionFailure> {
      bytes.insert(bytes.end(), block.begin(), block.end());
      sizes.push_back(block.size());
      return {};
    };
  }
};

PNGRecompressionFailure streamFailureNaming(ImageGenerationFailure::Case kind) {
  return ImageGenerationFailure::referencedImage(kind, "/images/a.png");
}

TEST(PNGStreamTest, DeflatesAndInflatesBackInPiecesWithBlocksOfAtMostOneStep) {
  const StreamBytes plain = streamPatternBytes(1'000'000);
  auto deflater = PNGStream::make(PNGStream::Direction::deflating, "/images/a.png");
  ASSERT_TRUE(deflater);
  CollectedStreamBlocks packed;
  const std::stop_token never;
  for (std::size_t at = 0; at < plain.size(); at += 100'000) {
    ASSERT_TRUE(deflater->process(PNGStream::Block(plain).subspan(at, 100'000), false, packed.sink(), never));
  }
  EXPECT_FALSE(deflater->ended());
  ASSERT_TRUE(deflater->process({}, true, packed.sink(), never));
  EXPECT_TRUE(deflater->ended());
  for (const std::size_t size : packed.sizes) EXPECT_LE(size, PNGStream::kOutputBlockBytes);
  EXPECT_LT(packed.bytes.size(), plain.size());

  auto inflater = PNGStream::make(PNGStream::Direction::inflating, "/images/a.png");
  ASSERT_TRUE(inflater);
  CollectedStreamBlocks unpacked;
  ASSERT_TRUE(inflater->process(packed.bytes, false, unpacked.sink(), never));
  EXPECT_TRUE(inflater->ended());
  EXPECT_EQ(unpacked.bytes, plain);
  EXPECT_GT(unpacked.sizes.size(), plain.size() / PNGStream::kOutputBlockBytes);
}

TEST(PNGStreamTest, InflateFailuresNameTheReference) {
  const StreamBytes packed = zlibCompressedStream(streamPatternBytes(200'000));
  StreamBytes trailing = packed;
  trailing.push_back(0);
  StreamBytes corrupt = packed;
  corrupt[0] = 0x12;  // no zlib header
  const StreamBytes truncated(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
  struct Case {
    const char* name;
    StreamBytes input;
    bool finish;
    ImageGenerationFailure::Case expected;
  };
  const std::vector<Case> cases{
      {"bytes after the end of the stream", trailing, false, ImageGenerationFailure::Case::invalidReferencedImage},
      {"corrupt data", corrupt, false, ImageGenerationFailure::Case::referenceImageCompressionFailed},
      {"finished before its end", truncated, true, ImageGenerationFailure::Case::referenceImageCompressionFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto inflater = PNGStream::make(PNGStream::Direction::inflating, "/images/a.png");
    ASSERT_TRUE(inflater);
    CollectedStreamBlocks unpacked;
    const auto pushed = inflater->process(c.input, c.finish, unpacked.sink(), {});
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error(), streamFailureNaming(c.expected));
  }
}

TEST(PNGStreamTest, AnIncompleteStreamWaitsForMoreInputUntilFinished) {
  const StreamBytes packed = zlibCompressedStream(streamPatternBytes(200'000));
  auto inflater = PNGStream::make(PNGStream::Direction::inflating, "/images/a.png");
  ASSERT_TRUE(inflater);
  CollectedStreamBlocks unpacked;
  const PNGStream::Block whole(packed);
  ASSERT_TRUE(inflater->process(whole.first(10), false, unpacked.sink(), {}));
  EXPECT_FALSE(inflater->ended());
  ASSERT_TRUE(inflater->process(whole.subspan(10), false, unpacked.sink(), {}));
  EXPECT_TRUE(inflater->ended());
  EXPECT_EQ(unpacked.bytes, streamPatternBytes(200'000));
}

TEST(PNGStreamTest, TheSinksFailureAndACancellationStopTheSteps) {
  const StreamBytes packed = zlibCompressedStream(streamPatternBytes(1'000'000));
  auto failing = PNGStream::make(PNGStream::Direction::inflating, "/images/a.png");
  ASSERT_TRUE(failing);
  int calls = 0;
  const auto refused = failing->process(
      packed, false,
      [&](PNGStream::Block) -> std::expected<void, PNGRecompressionFailure> {
        ++calls;
        return std::unexpected(PNGRecompressionFileError{ENOSPC});
      },
      {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), PNGRecompressionFailure(PNGRecompressionFileError{ENOSPC}));
  EXPECT_EQ(calls, 1);

  // A cancellation between two steps: the next step does not run.
  std::stop_source stop;
  auto cancelled = PNGStream::make(PNGStream::Direction::inflating, "/images/a.png");
  ASSERT_TRUE(cancelled);
  calls = 0;
  const auto stopped = cancelled->process(
      packed, false,
      [&](PNGStream::Block) -> std::expected<void, PNGRecompressionFailure> {
        ++calls;
        stop.request_stop();
        return {};
      },
      stop.get_token());
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), PNGRecompressionFailure(PNGRecompressionCancelled{}));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(cancelled->ended());
}

}  // namespace
}  // namespace wayfern
