#include "workers/computer_program_wire/computer_program_wire.hpp"

#include <gtest/gtest.h>

#include <string>

namespace workers::ComputerProgramWire {
namespace {

std::string header(std::uint32_t length) {
  const auto bytes = encodeLength(length);
  return std::string(bytes.data(), bytes.size());
}

TEST(ComputerProgramWire, LengthsAreBigEndianFromOneThrough16MiB) {
  EXPECT_EQ(header(0x1C), std::string("\0\0\0\x1c", 4));
  EXPECT_EQ(header(0x01020304), "\x01\x02\x03\x04");
  EXPECT_EQ(decodeLength(header(1)), 1u);
  EXPECT_EQ(decodeLength(header(16'777'216)), 16'777'216u);
  EXPECT_EQ(decodeLength(header(0)), std::nullopt);
  EXPECT_EQ(decodeLength(header(16'777'217)), std::nullopt);
  EXPECT_EQ(decodeLength("\0\0\1"), std::nullopt);
}

TEST(ComputerProgramWire, WritesSortedCompactObjects) {
  EXPECT_EQ(encodeFrame({{"version", 1}, {"kind", "ready"}}), std::string("\0\0\0\x1c", 4) + R"({"kind":"ready","version":1})");
  EXPECT_EQ(frameOfBody(std::string(16'777'217, ' ')), std::unexpected(Failure::invalidFrame));
  EXPECT_EQ(frameOfBody(""), std::unexpected(Failure::invalidFrame));
}

TEST(ComputerProgramWire, BodiesMustBeJSONObjects) {
  EXPECT_EQ(decodeFrameBody(R"({"kind":"result","extra":[1]})")->size(), 2u);
  EXPECT_EQ(decodeFrameBody("[]"), std::unexpected(FrameBodyFailure::notObject));
  EXPECT_EQ(decodeFrameBody("7"), std::unexpected(FrameBodyFailure::notObject));
  EXPECT_EQ(decodeFrameBody("{"), std::unexpected(FrameBodyFailure::notJSON));
  EXPECT_EQ(decodeFrameBody("{\"a\":\"\xFF\"}"), std::unexpected(FrameBodyFailure::notJSON));
  EXPECT_EQ(decodeFrameBody(std::string(2'000, '[') + std::string(2'000, ']')), std::unexpected(FrameBodyFailure::notJSON));
}

TEST(ComputerProgramWire, TheAccumulatorCutsFramesOutOfPiecesOfAnySize) {
  const std::string stream = *frameOfBody(R"({"a":1})") + *frameOfBody(R"({"b":2})") + *frameOfBody(R"({"c":3})");
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{5}, stream.size()}) {
    SCOPED_TRACE(piece);
    FrameAccumulator accumulator;
    std::vector<std::string> bodies;
    for (std::size_t offset = 0; offset < stream.size(); offset += piece) {
      accumulator.append(std::string_view(stream).substr(offset, piece));
      while (auto body = accumulator.nextBody().value()) bodies.push_back(*body);
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{R"({"a":1})", R"({"b":2})", R"({"c":3})"}));
    EXPECT_EQ(accumulator.pendingBytes(), 0u);
  }
  FrameAccumulator broken;
  broken.append(header(0));
  EXPECT_EQ(broken.nextBody(), std::unexpected(Failure::invalidFrame));
}

}  // namespace
}  // namespace workers::ComputerProgramWire
