#include "native_host/protocol/json_text_outline.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <array>
#include <list>
#include <unordered_set>

#include "native_host/protocol/json_value.hpp"
#include "native_host/protocol/wide_vectors.hpp"

namespace native_host {
namespace {

// Integers of at most this many digits are written back as they are read.
constexpr std::size_t kCanonicalIntegerDigits = 18;

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendUTF8(std::string& to, std::uint32_t code) {
  if (code < 0x80) {
    to += static_cast<char>(code);
  } else if (code < 0x800) {
    to += static_cast<char>(0xC0 | (code >> 6));
    to += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    to += static_cast<char>(0xE0 | (code >> 12));
    to += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    to += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    to += static_cast<char>(0xF0 | (code >> 18));
    to += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    to += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    to += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Whether any of eight bytes is below 0x20, a quote, a backslash or not ASCII.
bool mayNeedCare(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const auto hasByteBelow = [](std::uint64_t bytes, std::uint64_t bound) {
    return (bytes - kOnes * bound) & ~bytes & kHighBits;
  };
  const auto hasByte = [&](std::uint64_t bytes, unsigned char byte) { return hasByteBelow(bytes ^ (kOnes * byte), 1); };
  return ((word & kHighBits) | hasByteBelow(word, 0x20) | hasByte(word, '"') | hasByte(word, '\\')) != 0;
}

// The names of one object so far, to refuse a repeat without a copy of each: a name without an escape is
// its own raw text; a few are compared in place, more go to a hash set.
class MemberNames {
 public:
  bool add(std::string_view name, bool escaped) {
    if (escaped) name = decoded_.emplace_back(name);
    if (many_.empty() && count_ < few_.size()) {
      if (std::find(few_.begin(), few_.begin() + count_, name) != few_.begin() + count_) return false;
      few_[count_++] = name;
      return true;
    }
    if (many_.empty()) many_.insert(few_.begin(), few_.end());
    return many_.insert(name).second;
  }

 private:
  std::array<std::string_view, 16> few_{};
  std::size_t count_ = 0;
  std::unordered_set<std::string_view> many_;
  std::list<std::string> decoded_;  // keeps its strings in place as it grows
};

class Scanner {
 public:
  Scanner(std::string_view text, std::string_view innerMember) : text_(text), innerMember_(innerMember) {}

  std::optional<JSONTextOutline> run() {
    skipWhiteSpace();
    outline_.isObject = position_ < text_.size() && text_[position_] == '{';
    if (!value(0, &outline_.members)) return std::nullopt;
    skipWhiteSpace();
    if (position_ != text_.size()) return std::nullopt;
    outline_.canonical = canonical_ && ordered_;
    outline_.canonicalButForOrder = canonical_;
    return std::move(outline_);
  }

 private:
  void skipWhiteSpace() {
    while (position_ < text_.size() && isWhiteSpace(text_[position_])) {
      canonical_ = false;
      ++position_;
    }
  }

  // `enclosing`: the containers around this value; `members`: where an object's members are recorded.
  bool value(std::size_t enclosing, std::vector<JSONTextOutline::Member>* members = nullptr) {
    if (enclosing > kMaximumJSONDepth || position_ >= text_.size()) return false;
    switch (text_[position_]) {
      case '{': return object(enclosing, members);
      case '[': return array(enclosing);
      case '"': return string(nullptr);
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }

  bool literal(std::string_view word) {
    if (text_.substr(position_, word.size()) != word) return false;
    position_ += word.size();
    return true;
  }

  bool object(std::size_t enclosing, std::vector<JSONTextOutline::Member>* members) {
    ++position_;
    skipWhiteSpace();
    if (position_ < text_.size() && text_[position_] == '}') {
      ++position_;
      return true;
    }
    MemberNames names;
    std::string_view previousRawName;
    bool first = true;
    for (;;) {
      skipWhiteSpace();
      if (position_ >= text_.size() || text_[position_] != '"') return false;
      const std::size_t nameStart = position_ + 1;
      if (!string(nullptr)) return false;
      const std::string_view rawName = text_.substr(nameStart, position_ - 1 - nameStart);
      // Only a name with an escape differs from its text: that one is read again, decoded.
      const bool escaped = rawName.find('\\') != std::string_view::npos;
      std::string decodedName;
      if (escaped) {
        const std::size_t end = position_;
        position_ = nameStart - 1;
        (void)string(&decodedName);
        position_ = end;
      }
      const std::string_view name = escaped ? std::string_view(decodedName) : rawName;
      if (!names.add(name, escaped)) return false;
      // Sorted as the writer sorts; a name with an escape is left to the writer.
      if (escaped) canonical_ = false;
      if (!first && rawName <= previousRawName) ordered_ = false;
      previousRawName = rawName;
      first = false;
      skipWhiteSpace();
      if (position_ >= text_.size() || text_[position_] != ':') return false;
      ++position_;
      skipWhiteSpace();
      const std::size_t valueStart = position_;
      if (enclosing == 0 && !innerMember_.empty() && name == innerMember_) {
        if (!innerValue(enclosing + 1)) return false;
      } else if (!value(enclosing + 1)) {
        return false;
      }
      if (members != nullptr) members->push_back({std::string(name), text_.substr(valueStart, position_ - valueStart)});
      skipWhiteSpace();
      if (position_ >= text_.size()) return false;
      if (text_[position_] == '}') {
        ++position_;
        return true;
      }
      if (text_[position_] != ',') return false;
      ++position_;
    }
  }

  bool innerValue(std::size_t enclosing) {
    auto inner = std::make_unique<JSONTextOutline>();
    inner->isObject = position_ < text_.size() && text_[position_] == '{';
    const bool outerCanonical = canonical_;
    const bool outerOrdered = ordered_;
    canonical_ = true;
    ordered_ = true;
    if (!value(enclosing, &inner->members)) return false;
    inner->canonical = canonical_ && ordered_;
    inner->canonicalButForOrder = canonical_;
    canonical_ = outerCanonical && canonical_;
    ordered_ = outerOrdered && ordered_;
    outline_.inner = std::move(inner);
    return true;
  }

  bool array(std::size_t enclosing) {
    ++position_;
    skipWhiteSpace();
    if (position_ < text_.size() && text_[position_] == ']') {
      ++position_;
      return true;
    }
    for (;;) {
      skipWhiteSpace();
      if (!value(enclosing + 1)) return false;
      skipWhiteSpace();
      if (position_ >= text_.size()) return false;
      if (text_[position_] == ']') {
        ++position_;
        return true;
      }
      if (text_[position_] != ',') return false;
      ++position_;
    }
  }

  // A string at the opening quote; its decoded text goes to `decoded` when asked for.
  bool string(std::string* decoded) {
    ++position_;
    std::size_t runStart = position_;
    const auto flushRun = [&] {
      if (decoded != nullptr) decoded->append(text_.data() + runStart, position_ - runStart);
    };
    for (;;) {
      while (position_ + sizeof(std::uint64_t) <= text_.size()) {
        std::uint64_t word;
        std::memcpy(&word, text_.data() + position_, sizeof word);
        if (mayNeedCare(word)) break;
        position_ += sizeof word;
        // Past a plain word the run may be long (a short name never gets here): 32 bytes a step.
        if (hasWideVectors()) position_ += plainStringBytes(text_.data() + position_, text_.size() - position_);
      }
      if (position_ >= text_.size()) return false;
      const auto byte = static_cast<unsigned char>(text_[position_]);
      if (byte == '"') {
        flushRun();
        ++position_;
        return true;
      }
      if (byte < 0x20) return false;
      if (byte == '\\') {
        flushRun();
        if (!escape(decoded)) return false;
        runStart = position_;
        continue;
      }
      if (byte >= 0x80) {
        if (!utf8Sequence()) return false;
        continue;
      }
      ++position_;
    }
  }

  bool utf8Sequence() {
    const auto at = [&](std::size_t offset) {
      return position_ + offset < text_.size() ? static_cast<unsigned char>(text_[position_ + offset]) : 0u;
    };
    const unsigned lead = at(0);
    const auto continuation = [&](std::size_t offset, unsigned low = 0x80, unsigned high = 0xBF) {
      const unsigned byte = at(offset);
      return byte >= low && byte <= high;
    };
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = continuation(1) ? 2 : 0;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned high = lead == 0xED ? 0x9F : 0xBF;
      length = continuation(1, low, high) && continuation(2) ? 3 : 0;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
      const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
      length = continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    position_ += length;
    return length != 0;
  }

  std::optional<std::uint32_t> hexQuad() {
    if (position_ + 4 > text_.size()) return std::nullopt;
    std::uint32_t code = 0;
    for (std::size_t index = 0; index < 4; ++index) {
      const int digit = hexValue(text_[position_ + index]);
      if (digit < 0) return std::nullopt;
      code = code << 4 | static_cast<std::uint32_t>(digit);
    }
    position_ += 4;
    return code;
  }

  // At the backslash.
  bool escape(std::string* decoded) {
    if (position_ + 1 >= text_.size()) return false;
    const char kind = text_[position_ + 1];
    position_ += 2;
    char plain = 0;
    switch (kind) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; canonical_ = false; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': return unicodeEscape(decoded);
      default: return false;
    }
    if (decoded != nullptr) *decoded += plain;
    return true;
  }

  // After "\u".
  bool unicodeEscape(std::string* decoded) {
    const std::size_t digitsStart = position_;
    const auto code = hexQuad();
    if (!code) return false;
    std::uint32_t scalar = *code;
    if (*code >= 0xDC00 && *code <= 0xDFFF) return false;
    if (*code >= 0xD800 && *code <= 0xDBFF) {
      if (text_.substr(position_, 2) != "\\u") return false;
      position_ += 2;
      const auto low = hexQuad();
      if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
      scalar = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
    }
    // The writer escapes only the control characters without a short escape, in lower-case hex.
    const bool shortEscape = scalar == '\b' || scalar == '\f' || scalar == '\n' || scalar == '\r' || scalar == '\t';
    const std::string_view digits = text_.substr(digitsStart, 4);
    if (scalar >= 0x20 || shortEscape || digits.find_first_of("ABCDEF") != std::string_view::npos) canonical_ = false;
    if (decoded != nullptr) appendUTF8(*decoded, scalar);
    return true;
  }

  bool number() {
    const std::size_t start = position_;
    const auto digits = [&] {
      const std::size_t first = position_;
      while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') ++position_;
      return position_ - first;
    };
    if (position_ < text_.size() && text_[position_] == '-') ++position_;
    const std::size_t integerStart = position_;
    const std::size_t integerDigits = digits();
    if (integerDigits == 0 || (integerDigits > 1 && text_[integerStart] == '0')) return false;
    bool integral = true;
    if (position_ < text_.size() && text_[position_] == '.') {
      ++position_;
      if (digits() == 0) return false;
      integral = false;
    }
    if (position_ < text_.size() && (text_[position_] == 'e' || text_[position_] == 'E')) {
      ++position_;
      if (position_ < text_.size() && (text_[position_] == '+' || text_[position_] == '-')) ++position_;
      const std::size_t exponentStart = position_;
      if (digits() == 0) return false;
      // The reader refuses an exponent beyond a 32-bit integer, whichever its sign.
      const auto exponent = text_.substr(exponentStart, position_ - exponentStart);
      const auto significant = exponent.substr(std::min(exponent.find_first_not_of('0'), exponent.size()));
      if (significant.size() > 10 || (significant.size() == 10 && significant > "2147483647")) return false;
      integral = false;
    }
    const std::string_view number = text_.substr(start, position_ - start);
    if (integral && integerDigits <= kCanonicalIntegerDigits) {
      if (number == "-0") canonical_ = false;
      return true;
    }
    canonical_ = false;
    // Read as a double, which must be finite; one too small reads as zero.
    const std::string copy(number);
    return std::isfinite(std::strtod(copy.c_str(), nullptr));
  }

  std::string_view text_;
  std::string_view innerMember_;
  std::size_t position_ = 0;
  bool canonical_ = true;  // but for the order of members
  bool ordered_ = true;
  JSONTextOutline outline_;
};

}  // namespace

const JSONTextOutline::Member* JSONTextOutline::find(std::string_view name) const {
  for (const auto& member : members) {
    if (member.name == name) return &member;
  }
  return nullptr;
}

std::optional<JSONTextOutline> outlineJSONText(std::string_view text, std::string_view innerMember) {
  return Scanner(text, innerMember).run();
}

}  // namespace native_host
