#include "stand_ins/app_server/generated_lines.hpp"

#include <algorithm>

#include "foundation/json/json_text.hpp"

namespace stand_in {
namespace {

constexpr std::uint64_t pieceBytes = 64 * 1024;

void writeFiller(std::uint64_t count, char filler, const ByteSink& sink) {
  const std::string piece(static_cast<std::size_t>(std::min(count, pieceBytes)), filler);
  while (count > 0) {
    const auto size = std::min<std::uint64_t>(count, piece.size());
    sink(std::string_view(piece).substr(0, static_cast<std::size_t>(size)));
    count -= size;
  }
}

std::string notificationPrefix(std::string_view method) {
  return "{\"method\":" + quotedJSONString(method) + ",\"params\":\"";
}

constexpr std::string_view notificationSuffix = "\"}";

}  // namespace

std::string quotedJSONString(std::string_view text) {
  // A string value always encodes.
  return *foundation::writeJson(foundation::Json(text));
}

std::string floodLine(std::string_view method, std::uint64_t sequence, std::uint64_t lineBytes,
                      std::optional<std::string_view> threadID) {
  const std::string head = "{\"method\":" + quotedJSONString(method) + ",\"params\":{\"pad\":\"";
  const std::string tail = "\",\"sequence\":" + std::to_string(sequence) +
                           (threadID ? ",\"threadId\":" + quotedJSONString(*threadID) : std::string()) + "}}";
  const std::uint64_t bare = head.size() + tail.size();
  const std::uint64_t padding = lineBytes > bare ? lineBytes - bare : 0;
  std::string line;
  line.reserve(static_cast<std::size_t>(bare + padding + 1));
  line += head;
  line.append(static_cast<std::size_t>(padding), 'x');
  line += tail;
  line += '\n';
  return line;
}

std::uint64_t shortestPaddedNotification(std::string_view method) {
  return notificationPrefix(method).size() + notificationSuffix.size();
}

void writeLongLine(const LongLineAction& action, const ByteSink& sink) {
  if (action.method) {
    // The parser has checked that byteCount leaves room for the frame.
    const std::string prefix = notificationPrefix(*action.method);
    sink(prefix);
    writeFiller(action.byteCount - shortestPaddedNotification(*action.method), 'x', sink);
    sink(notificationSuffix);
  } else {
    writeFiller(action.byteCount, 'x', sink);
  }
  if (action.newline) sink("\n");
}

}  // namespace stand_in
