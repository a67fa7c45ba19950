#pragma once
// The relay's control channel: one compact JSON object per line each way, a command from the application
// and the relay's acknowledgement of it. What both ends hold to: the protocol version every line carries,
// and the longest line, line feed included, that either end accepts.
#include <cstddef>
#include <cstdint>

namespace relay_control {

inline constexpr std::int64_t kProtocolVersion = 2;
inline constexpr std::size_t kLineLimit = 65'536;

}  // namespace relay_control
