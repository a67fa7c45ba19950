#pragma once
// The computer-program worker's frames, shared by the worker and its host: a 4-byte unsigned big-endian
// length from 1 through 16 MiB, then that many bytes of UTF-8 JSON whose top level is an object. Frames
// are written with their object keys sorted. The worker reads exact sizes from a blocking pipe; the host
// reads whatever its non-blocking pipe holds and cuts frames out with a `FrameAccumulator`.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace workers::ComputerProgramWire {

inline constexpr std::size_t kHeaderBytes = 4;
inline constexpr std::uint32_t kMaximumFrameBytes = 16'777'216;
// Room for the engine's deepest honest documents; deeper ones are refused, never recursed into.
inline constexpr std::size_t kMaximumDepth = 1'024;

// Every case ends the worker with exit status 1.
enum class Failure {
  invalidFrame,
  invalidProgram,
  contextUnavailable,
  resourceLimitUnavailable,
};
std::string_view describe(Failure failure);

enum class FrameBodyFailure {
  notJSON,    // not UTF-8 JSON text
  notObject,  // JSON, but its top level is no object
};

std::array<char, kHeaderBytes> encodeLength(std::uint32_t length);
// The announced body length; nothing for 0 or above 16 MiB.
std::optional<std::uint32_t> decodeLength(std::string_view header);

std::expected<foundation::JsonObject, FrameBodyFailure> decodeFrameBody(std::string_view body);
// Header and sorted, compact body; `invalidFrame` when the body would exceed 16 MiB.
std::expected<std::string, Failure> encodeFrame(const foundation::JsonObject& frame);
// The same for a body already written as JSON text.
std::expected<std::string, Failure> frameOfBody(std::string_view body);

// Cuts frames out of a byte stream that arrives in pieces of any size.
class FrameAccumulator {
 public:
  void append(std::string_view bytes);
  // The next whole frame's body; nothing until one is complete; `invalidFrame` for a length outside the
  // range (the stream cannot be resynchronised after that).
  std::expected<std::optional<std::string>, Failure> nextBody();
  // Bytes received that belong to no complete frame yet.
  std::size_t pendingBytes() const { return buffer_.size() - consumed_; }

 private:
  std::string buffer_;
  std::size_t consumed_ = 0;
};

}  // namespace workers::ComputerProgramWire
