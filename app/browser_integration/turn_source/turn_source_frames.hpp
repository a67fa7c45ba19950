#pragma once
// The frames of the turn-source socket: a 4-byte big-endian length N (1 to 16,384) and N bytes of
// UTF-8 JSON holding one object; compact with sorted keys and "/" escaped when written. Reads and
// writes block, each call bounded by the socket's own time-outs; a write never raises SIGPIPE.
#include <expected>

#include "app/browser_integration/turn_source/browser_turn_source_values.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// `socketOperation` "read" (errno 0 when the peer closed, EAGAIN on a time-out), `invalidFrame` for a
// length outside the range (the payload is not read), invalid UTF-8 or an array, `jsonInvalid` for a
// payload that is no JSON text or a bare scalar.
std::expected<foundation::JsonObject, BrowserTurnSourceFailure> readTurnSourceFrame(int socket);
// `invalidFrame` (nothing written) when the text is empty or over the limit, `jsonInvalid` when it
// cannot be written, `socketOperation` "write".
std::expected<void, BrowserTurnSourceFailure> writeTurnSourceFrame(const foundation::JsonObject& message, int socket);

}  // namespace wayfern
