#include "foundation/framing/length_prefixed_frames.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace foundation {
namespace {

constexpr FrameFormat kBig64{FrameByteOrder::bigEndian, 64};
constexpr FrameFormat kLittle64{FrameByteOrder::littleEndian, 64};

std::string header(std::uint32_t length, FrameByteOrder byteOrder = FrameByteOrder::bigEndian) {
  const auto bytes = encodeFrameLength(length, byteOrder);
  return std::string(bytes.data(), bytes.size());
}

TEST(LengthPrefixedFrames, LengthsAreInTheProtocolsByteOrderWithinItsRange) {
  struct Case {
    FrameByteOrder byteOrder;
    std::uint32_t length;
    std::string bytes;
  };
  const std::vector<Case> cases{
      {FrameByteOrder::bigEndian, 0x1C, std::string("\0\0\0\x1c", 4)},
      {FrameByteOrder::bigEndian, 0x01020304, "\x01\x02\x03\x04"},
      {FrameByteOrder::littleEndian, 0x10, std::string("\x10\0\0\0", 4)},
      {FrameByteOrder::littleEndian, 0x01020304, "\x04\x03\x02\x01"},
      {FrameByteOrder::littleEndian, 0x04010000, std::string("\0\0\x01\x04", 4)},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.length);
    EXPECT_EQ(header(each.length, each.byteOrder), each.bytes);
    EXPECT_EQ(announcedFrameLength(each.bytes, each.byteOrder), each.length);
  }
  const FrameFormat hundred{FrameByteOrder::bigEndian, 100};
  EXPECT_EQ(decodeFrameLength(header(1), hundred), 1u);
  EXPECT_EQ(decodeFrameLength(header(100), hundred), 100u);
  EXPECT_EQ(decodeFrameLength(header(101), hundred), std::nullopt);
  EXPECT_EQ(decodeFrameLength(header(0), hundred), std::nullopt);
  EXPECT_EQ(decodeFrameLength(std::string_view("\0\0\1", 3), hundred), std::nullopt);
  // A little-endian 1 read as big-endian is 2^24, beyond the range.
  EXPECT_EQ(decodeFrameLength(header(1, FrameByteOrder::littleEndian), hundred), std::nullopt);
  const FrameFormat three{FrameByteOrder::littleEndian, 3};
  EXPECT_EQ(lengthPrefixedFrame("abc", three), header(3, FrameByteOrder::littleEndian) + "abc");
  EXPECT_EQ(lengthPrefixedFrame("abcd", three), std::nullopt);
  EXPECT_EQ(lengthPrefixedFrame("", three), std::nullopt);
}

TEST(LengthPrefixedFrames, TheReaderCutsBodiesOutOfPiecesOfAnySize) {
  for (const FrameFormat format : {kBig64, kLittle64}) {
    const std::string stream =
        *lengthPrefixedFrame("first", format) + *lengthPrefixedFrame("second", format) + *lengthPrefixedFrame("3", format);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{5}, stream.size()}) {
      SCOPED_TRACE(piece);
      LengthPrefixedFrameReader reader(format);
      std::vector<std::string> bodies;
      for (std::size_t offset = 0; offset < stream.size(); offset += piece) {
        reader.append(std::string_view(stream).substr(offset, piece));
        while (auto body = reader.nextBody().value()) bodies.push_back(*body);
      }
      EXPECT_EQ(bodies, (std::vector<std::string>{"first", "second", "3"}));
      EXPECT_EQ(reader.pendingBytes(), 0u);
    }
  }
  // The bodies before a bad length are still delivered; then the stream is broken for good.
  const FrameFormat four{FrameByteOrder::bigEndian, 4};
  LengthPrefixedFrameReader oversize(four);
  oversize.append(*lengthPrefixedFrame("ok", four) + header(5) + "12345" + *lengthPrefixedFrame("no", four));
  EXPECT_EQ(oversize.completeBodies(), 1u);
  EXPECT_EQ(oversize.nextBody().value(), "ok");
  EXPECT_EQ(oversize.nextBody(), std::unexpected(FrameLengthInvalid{}));
  EXPECT_EQ(oversize.nextBody(), std::unexpected(FrameLengthInvalid{}));
  LengthPrefixedFrameReader partial(kBig64);
  partial.append(header(10) + "12");
  EXPECT_EQ(partial.nextBody().value(), std::nullopt);
  EXPECT_EQ(partial.pendingBytes(), 6u);
}

}  // namespace
}  // namespace foundation
