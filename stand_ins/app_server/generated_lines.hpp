#pragma once
// Lines the stand-in makes up while writing them: flood notifications and lines of an exact length
// (up to hundreds of MiB, never held whole in memory).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "stand_ins/app_server/scenario.hpp"

namespace stand_in {

using ByteSink = std::function<void(std::string_view)>;

// {"method":M,"params":{"pad":"xx…","sequence":N}} and a line feed, with "threadId":T after "sequence"
// when a thread is given; the part before the line feed is padded to `lineBytes` when that is longer
// than the line without padding.
std::string floodLine(std::string_view method, std::uint64_t sequence, std::uint64_t lineBytes,
                      std::optional<std::string_view> threadID = std::nullopt);

// The shortest line `LongLineAction` can pad to a notification for `method` ({"method":M,"params":""}).
std::uint64_t shortestPaddedNotification(std::string_view method);

// Writes the line in pieces of at most 64 KiB.
void writeLongLine(const LongLineAction& action, const ByteSink& sink);

// A JSON string literal of `text`, quotes included.
std::string quotedJSONString(std::string_view text);

}  // namespace stand_in
