#pragma once
// Moving a whole buffer over a stream socket with blocking calls, each bounded only by the socket's own
// time-outs. The error is the system error number, or 0 when the stream ended (read) or a send made no
// progress.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace foundation {

// Fills `buffer` from `position` to its end, advancing `position` as bytes arrive, so a failure leaves it
// at what was read; repeats interrupted reads.
std::expected<void, int> readExactly(int socket, std::string& buffer, std::size_t& position);

// Sends all of `bytes`, repeating interrupted sends; a peer that went away is an error, never the
// broken-pipe signal.
std::expected<void, int> sendAll(int socket, std::string_view bytes);

}  // namespace foundation
