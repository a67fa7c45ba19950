#include "libs/program_runtime/wire/computer_program_wire.hpp"

#include <gtest/gtest.h>

#include <string>

namespace program_runtime::ComputerProgramWire {
namespace {

std::string header(std::uint32_t length) {
  const auto bytes = foundation::encodeFrameLength(length, foundation::FrameByteOrder::bigEndian);
  return std::string(bytes.data(), bytes.size());
}

TEST(ComputerProgramWire, LengthsRunFromOneThrough16MiB) {
  EXPECT_EQ(decodeLength(header(1)), 1u);
  EXPECT_EQ(decodeLength(header(16'777'216)), 16'777'216u);
  EXPECT_EQ(decodeLength(header(0)), std::nullopt);
  EXPECT_EQ(decodeLength(header(16'777'217)), std::nullopt);
}

TEST(ComputerProgramWire, WritesSortedCompactObjects) {
  EXPECT_EQ(encodeFrame({{"version", 1}, {"kind", "ready"}}), std::string("\0\0\0\x1c", 4) + R"({"kind":"ready","version":1})");
  EXPECT_EQ(frameOfBody(std::string(16'777'217, ' ')), std::unexpected(Failure::invalidFrame));
  EXPECT_EQ(frameOfBody(""), std::unexpected(Failure::invalidFrame));
  EXPECT_EQ(encodeFrameBody({{"text", std::string(16'777'216, 'x')}}), std::unexpected(Failure::invalidFrame));
  EXPECT_EQ(encodeFrameBody({{"b", 1}, {"a", "/"}}), R"({"a":"/","b":1})");
}

TEST(ComputerProgramWire, BodiesMustBeJSONObjects) {
  EXPECT_EQ(decodeFrameBody(R"({"kind":"result","extra":[1]})")->size(), 2u);
  EXPECT_EQ(decodeFrameBody("[]"), std::unexpected(FrameBodyFailure::notObject));
  EXPECT_EQ(decodeFrameBody("7"), std::unexpected(FrameBodyFailure::notObject));
  EXPECT_EQ(decodeFrameBody("{"), std::unexpected(FrameBodyFailure::notJSON));
  EXPECT_EQ(decodeFrameBody("{\"a\":\"\xFF\"}"), std::unexpected(FrameBodyFailure::notJSON));
  EXPECT_EQ(decodeFrameBody(std::string(2'000, '[') + std::string(2'000, ']')), std::unexpected(FrameBodyFailure::notJSON));
}

}  // namespace
}  // namespace program_runtime::ComputerProgramWire
