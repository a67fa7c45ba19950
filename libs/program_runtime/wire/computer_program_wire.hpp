#pragma once
// The computer-program worker's frames: a 4-byte unsigned big-endian length from 1 through 16 MiB, then
// that many bytes of UTF-8 JSON whose top level is an object, written with its keys sorted. The length
// framing itself is foundation/framing's, which the worker host (libs/program_runtime/host) reads with too
// (a `foundation::LengthPrefixedFrameReader` with `kFrameFormat` over its non-blocking pipe); the
// worker (libs/program_runtime/worker) reads exact sizes from its blocking one.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/framing/length_prefixed_frames.hpp"
#include "foundation/json/json.hpp"

namespace program_runtime::ComputerProgramWire {

inline constexpr std::size_t kHeaderBytes = foundation::kFrameLengthBytes;
inline constexpr std::uint32_t kMaximumFrameBytes = 16'777'216;
inline constexpr foundation::FrameFormat kFrameFormat{foundation::FrameByteOrder::bigEndian, kMaximumFrameBytes};
// Room for the engine's deepest honest documents; deeper ones are refused, never recursed into.
inline constexpr std::size_t kMaximumDepth = 1'024;
// The CPU time one execution may use in the worker, in seconds: past it the system ends the worker
// with SIGXCPU (its soft CPU limit), and the host says so.
inline constexpr std::uint32_t kCellCpuSeconds = 11;

// Every case ends the worker with exit status 1.
enum class Failure {
  invalidFrame,
  invalidProgram,
  contextUnavailable,
  resourceLimitUnavailable,
};

enum class FrameBodyFailure {
  notJSON,    // not UTF-8 JSON text
  notObject,  // JSON, but its top level is no object
};

// The announced body length; nothing for 0 or above 16 MiB.
std::optional<std::uint32_t> decodeLength(std::string_view header);

std::expected<foundation::JsonObject, FrameBodyFailure> decodeFrameBody(std::string_view body);
// The sorted, compact body; `invalidFrame` when it would exceed 16 MiB. Written after its header
// (`foundation::encodeFrameLength` in big-endian order) in one gathering write, it is never copied into a frame.
std::expected<std::string, Failure> encodeFrameBody(const foundation::JsonObject& frame);
// Header and body in one text.
std::expected<std::string, Failure> encodeFrame(const foundation::JsonObject& frame);
// The same for a body already written as JSON text.
std::expected<std::string, Failure> frameOfBody(std::string_view body);

}  // namespace program_runtime::ComputerProgramWire
