#pragma once
// The provider's frames on a descriptor: a 4-byte little-endian length from 1 through the channel's
// limit, then that many bytes of UTF-8 JSON. The same bytes as the native host's framed channel, so
// either side reads what the other writes. Both calls block until the frame is through or fails, keep
// no state between calls and never read past the frame, so a caller may poll the descriptor between
// frames. The caller owns the descriptor; a write to a pipe whose reader has gone fails with EPIPE and
// never raises the broken-pipe signal.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/failure/browser_program_resource.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/framing/length_prefixed_frames.hpp"

namespace browser_provider {

// The channels' limits: the worker pipes (and the native host's hello), and the broker and host sockets.
inline constexpr std::uint32_t kWorkerFrameBytes = 1'048'576;
inline constexpr std::uint32_t kBridgeFrameBytes = 67'174'400;

inline constexpr foundation::FrameFormat browserProgramFrameFormat(std::uint32_t limit) {
  return {foundation::FrameByteOrder::littleEndian, limit};
}

// The payload of `value` in one frame: `resourceLimit` (`resource`, `limit`) when its encoding is longer
// than `limit`, nothing written then; `socketOperationFailed` ("write-frame", the error number) when a
// write fails, what went out before staying written; `workerProtocolViolation` ("unsupported JSON
// value") for a value without JSON text.
std::expected<void, BrowserProgramFailure> writeFrame(const BrowserProgramJSONValue& value, int descriptor,
                                                      std::uint32_t limit, BrowserProgramResource resource);

// A payload that is not JSON the provider's value reads is the parser's refusal, not a provider failure.
using BrowserProgramFrameReadFailure = std::variant<BrowserProgramFailure, BrowserProgramJSONDecodeFailure>;

// The next frame's value, any JSON at the top: `resourceLimit` (`resource`, `limit`) for a length of 0
// or above `limit` (the payload is not read); `bridgeDisconnected` at the end of input anywhere in the
// frame; `socketOperationFailed` ("read-frame", the error number) when a read fails; the parser's
// refusal for text that is not JSON or nests too deep; `workerProtocolViolation` ("unsupported JSON
// value") for JSON the value cannot hold (canonically equivalent keys, a number beyond a double).
std::expected<BrowserProgramJSONValue, BrowserProgramFrameReadFailure> readFrame(int descriptor, std::uint32_t limit,
                                                                                 BrowserProgramResource resource);

// The next frame's payload as its bytes, for a reader that checks it itself: the failures of `readFrame`
// before the payload is read.
std::expected<std::string, BrowserProgramFailure> readFrameText(int descriptor, std::uint32_t limit,
                                                               BrowserProgramResource resource);

// A payload of `size` bytes that `fill` writes in place, from wherever the reader takes them: its room is
// never zeroed first, and a large one is faulted in by huge pages. `fill`'s failure is the result's.
using PayloadFill = std::function<std::expected<void, BrowserProgramFailure>(char* bytes, std::size_t size)>;
std::expected<std::string, BrowserProgramFailure> readPayloadInto(std::size_t size, const PayloadFill& fill);

// A frame whose payload is already text: the failures of `writeFrame` but for the value's.
std::expected<void, BrowserProgramFailure> writeFrameText(std::string_view payload, int descriptor, std::uint32_t limit,
                                                          BrowserProgramResource resource);
// A frame whose payload is `parts` one after another, written as they lie (a large part is not copied
// into a whole payload first): the failures of `writeFrameText` for their joined text.
std::expected<void, BrowserProgramFailure> writeFrameTextParts(std::span<const std::string_view> parts, int descriptor,
                                                               std::uint32_t limit, BrowserProgramResource resource);

// How a frame reader reports a payload the decoder refused.
BrowserProgramFrameReadFailure frameReadFailureOf(BrowserProgramJSONDecodeFailure failure);

// A frame's payload as the value the frame readers make of it (the worker coordinator reads its frames
// through the program runtime's queues, not through `readFrame`).
std::expected<BrowserProgramJSONValue, BrowserProgramFrameReadFailure> decodeFramePayload(std::string_view payload);

}  // namespace browser_provider
