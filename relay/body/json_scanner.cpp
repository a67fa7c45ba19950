#include "relay/body/json_scanner.hpp"

#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

namespace relay {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::expected<std::size_t, std::string> scanNumber(std::string_view text, std::size_t position) {
  std::size_t at = position;
  if (at < text.size() && text[at] == '-') ++at;
  if (at >= text.size() || !isDigit(text[at])) return std::unexpected("invalid JSON number");
  if (text[at] == '0') {
    ++at;
  } else {
    while (at < text.size() && isDigit(text[at])) ++at;
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (at >= text.size() || !isDigit(text[at])) return std::unexpected("invalid JSON number");
    while (at < text.size() && isDigit(text[at])) ++at;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (at >= text.size() || !isDigit(text[at])) return std::unexpected("invalid JSON number");
    while (at < text.size() && isDigit(text[at])) ++at;
  }
  return at;
}

constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The high bit of every byte of `word` below `limit` (at most 0x80). Bits above the lowest one set may be
// wrong, the lowest one is exact: it marks the first such byte.
constexpr std::uint64_t bytesBelow(std::uint64_t word, std::uint8_t limit) {
  return (word - kEachByte * limit) & ~word & kHighBits;
}

constexpr std::uint64_t bytesEqual(std::uint64_t word, char byte) {
  return bytesBelow(word ^ (kEachByte * static_cast<std::uint8_t>(byte)), 1);
}

}  // namespace

std::size_t plainJsonStringRun(std::string_view bytes) {
  static_assert(std::endian::native == std::endian::little, "the first marked byte is the lowest one");
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    const std::uint64_t marked = bytesEqual(word, '"') | bytesEqual(word, '\\') | bytesBelow(word, 0x20);
    if (marked != 0) return at + static_cast<std::size_t>(std::countr_zero(marked)) / 8;
  }
  while (at < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (c == '"' || c == '\\' || c < 0x20) break;
    ++at;
  }
  return at;
}

std::size_t skipJsonWhiteSpace(std::string_view text, std::size_t position) {
  while (position < text.size() &&
         (text[position] == ' ' || text[position] == '\t' || text[position] == '\n' || text[position] == '\r')) {
    ++position;
  }
  return position;
}

std::expected<std::size_t, std::string> scanJsonString(std::string_view text, std::size_t position) {
  if (position >= text.size() || text[position] != '"') return std::unexpected("expected JSON string");
  for (std::size_t at = position + 1; at < text.size(); ++at) {
    at += plainJsonStringRun(text.substr(at));
    if (at >= text.size()) break;
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '"') return at + 1;
    if (c < 0x20) return std::unexpected("invalid character in JSON string");
    if (c == '\\') {
      if (++at >= text.size()) break;
      const char escaped = text[at];
      if (escaped == 'u') {
        if (at + 4 >= text.size()) break;
        for (std::size_t digit = 1; digit <= 4; ++digit) {
          if (std::isxdigit(static_cast<unsigned char>(text[at + digit])) == 0) {
            return std::unexpected("invalid JSON string escape");
          }
        }
        at += 4;
      } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) {
        return std::unexpected("invalid JSON string escape");
      }
    }
  }
  return std::unexpected("unexpected end of JSON input");
}

std::expected<std::size_t, std::string> scanJsonValue(std::string_view text, std::size_t position) {
  // Containers are walked with an explicit stack: an expected member name or value per open bracket.
  std::vector<char> open;
  std::size_t at = skipJsonWhiteSpace(text, position);
  for (;;) {
    if (at >= text.size()) return std::unexpected("unexpected end of JSON input");
    const char c = text[at];
    if (c == '{' || c == '[') {
      if (open.size() >= kJsonScanDepthLimit) return std::unexpected("JSON nesting too deep");
      open.push_back(c);
      at = skipJsonWhiteSpace(text, at + 1);
      if (at < text.size() && text[at] == (c == '{' ? '}' : ']')) {
        open.pop_back();
        ++at;
      } else if (c == '{') {
        auto nameEnd = scanJsonString(text, at);
        if (!nameEnd) return nameEnd;
        at = skipJsonWhiteSpace(text, *nameEnd);
        if (at >= text.size() || text[at] != ':') return std::unexpected("expected colon after object key");
        at = skipJsonWhiteSpace(text, at + 1);
        continue;
      } else {
        continue;
      }
    } else if (c == '"') {
      auto end = scanJsonString(text, at);
      if (!end) return end;
      at = *end;
    } else if (c == '-' || isDigit(c)) {
      auto end = scanNumber(text, at);
      if (!end) return end;
      at = *end;
    } else {
      bool matched = false;
      for (const std::string_view literal : {std::string_view("true"), std::string_view("false"), std::string_view("null")}) {
        if (text.substr(at, literal.size()) == literal) {
          at += literal.size();
          matched = true;
          break;
        }
      }
      if (!matched) return std::unexpected("invalid character looking for beginning of value");
    }
    // A value ended: close containers or move to the next element.
    for (;;) {
      if (open.empty()) return at;
      at = skipJsonWhiteSpace(text, at);
      if (at >= text.size()) return std::unexpected("unexpected end of JSON input");
      const char closing = open.back() == '{' ? '}' : ']';
      if (text[at] == closing) {
        open.pop_back();
        ++at;
        continue;
      }
      if (text[at] != ',') return std::unexpected("invalid character after JSON value");
      at = skipJsonWhiteSpace(text, at + 1);
      if (open.back() == '{') {
        auto nameEnd = scanJsonString(text, at);
        if (!nameEnd) return nameEnd;
        at = skipJsonWhiteSpace(text, *nameEnd);
        if (at >= text.size() || text[at] != ':') return std::unexpected("expected colon after object key");
        at = skipJsonWhiteSpace(text, at + 1);
      }
      break;
    }
  }
}

}  // namespace relay
