#include "foundation/framing/length_prefixed_frames.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace foundation {
namespace {

std::string header(std::uint32_t length) {
  const auto bytes = encodeFrameLength(length);
  return std::string(bytes.data(), bytes.size());
}

TEST(LengthPrefixedFrames, LengthsAreBigEndianWithinTheProtocolsRange) {
  EXPECT_EQ(header(0x1C), std::string("\0\0\0\x1c", 4));
  EXPECT_EQ(header(0x01020304), "\x01\x02\x03\x04");
  EXPECT_EQ(decodeFrameLength(header(1), 100), 1u);
  EXPECT_EQ(decodeFrameLength(header(100), 100), 100u);
  EXPECT_EQ(decodeFrameLength(header(101), 100), std::nullopt);
  EXPECT_EQ(decodeFrameLength(header(0), 100), std::nullopt);
  EXPECT_EQ(decodeFrameLength(std::string_view("\0\0\1", 3), 100), std::nullopt);
  EXPECT_EQ(lengthPrefixedFrame("abc", 3), header(3) + "abc");
  EXPECT_EQ(lengthPrefixedFrame("abcd", 3), std::nullopt);
  EXPECT_EQ(lengthPrefixedFrame("", 3), std::nullopt);
}

TEST(LengthPrefixedFrames, TheReaderCutsBodiesOutOfPiecesOfAnySize) {
  const std::string stream = *lengthPrefixedFrame("first", 64) + *lengthPrefixedFrame("second", 64) + *lengthPrefixedFrame("3", 64);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{5}, stream.size()}) {
    SCOPED_TRACE(piece);
    LengthPrefixedFrameReader reader(64);
    std::vector<std::string> bodies;
    for (std::size_t offset = 0; offset < stream.size(); offset += piece) {
      reader.append(std::string_view(stream).substr(offset, piece));
      while (auto body = reader.nextBody().value()) bodies.push_back(*body);
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{"first", "second", "3"}));
    EXPECT_EQ(reader.pendingBytes(), 0u);
  }
  // The bodies before a bad length are still delivered; then the stream is broken for good.
  LengthPrefixedFrameReader oversize(4);
  oversize.append(*lengthPrefixedFrame("ok", 4) + header(5) + "12345" + *lengthPrefixedFrame("no", 4));
  EXPECT_EQ(oversize.nextBody().value(), "ok");
  EXPECT_EQ(oversize.nextBody(), std::unexpected(FrameLengthInvalid{}));
  EXPECT_EQ(oversize.nextBody(), std::unexpected(FrameLengthInvalid{}));
  LengthPrefixedFrameReader partial(64);
  partial.append(header(10) + "12");
  EXPECT_EQ(partial.nextBody().value(), std::nullopt);
  EXPECT_EQ(partial.pendingBytes(), 6u);
}

}  // namespace
}  // namespace foundation
