#pragma once
// The provider's side of the turn-source frames: a 4-byte big-endian length N (1 to 16,384) and N bytes
// of UTF-8 JSON holding one object, written compact with sorted keys and "/" unescaped. Every call blocks,
// each system call bounded by the socket's own time-outs; none closes the socket; a write never raises
// the broken-pipe signal.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <variant>

#include "browser_provider/targeting/turn_source/browser_turn_source_context_client_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

inline constexpr std::uint32_t kTurnSourceFrameBytes = 16'384;

// Fills `buffer` from `position` to its end, advancing `position`; repeats interrupted reads.
// `socketOperationFailed` ("read", errno; 0 when the stream ended first).
std::expected<void, BrowserTurnSourceContextClientFailure> readExactly(int socket, std::string& buffer,
                                                                       std::size_t& position);

// A payload that is no JSON text is the parser's refusal, not a client failure.
using BrowserTurnSourceFrameReadFailure =
    std::variant<BrowserTurnSourceContextClientFailure, BrowserProgramJSONDecodeFailure>;

// `frameInvalid` for an announced length of 0 or above the limit (the body is not read) and for JSON that
// is no object; `socketOperationFailed` ("read", ...).
std::expected<foundation::JsonObject, BrowserTurnSourceFrameReadFailure> readTurnSourceFrame(int socket);

// `frameInvalid` (nothing written) for an object whose encoding is empty, over the limit or has no JSON
// text; `socketOperationFailed` ("write", errno; 0 when a write made no progress).
std::expected<void, BrowserTurnSourceContextClientFailure> writeTurnSourceFrame(const foundation::JsonObject& message,
                                                                                int socket);

}  // namespace browser_provider
