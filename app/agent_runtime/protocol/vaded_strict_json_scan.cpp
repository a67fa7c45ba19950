// The strict scan: one forward pass, no tree, stops at the first violation.
#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"

#include <boost/container/small_vector.hpp>

#include <array>
#include <bit>
#include <cstring>
#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/contract/contract_violation.hpp"
#include "foundation/json/json_white_space.hpp"
#include "foundation/text/hex_digit.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {

using Failure = VadedProtocolFailure;

// What a byte inside a string asks of the scan.
enum ByteClass : std::uint8_t { ordinary, quotationMark, backslash, controlByte, nonASCII };

constexpr std::array<std::uint8_t, 256> makeStringByteClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int byte = 0; byte < 0x20; ++byte) classes[byte] = controlByte;
  classes['"'] = quotationMark;
  classes['\\'] = backslash;
  for (int byte = 0x80; byte < 0x100; ++byte) classes[byte] = nonASCII;
  return classes;
}
constexpr auto kStringBytes = makeStringByteClasses();

constexpr std::array<bool, 256> makeNumberRunEnds() {
  std::array<bool, 256> ends{};
  for (unsigned char byte : {' ', '\t', '\n', '\r', ',', ']', '}'}) ends[byte] = true;
  return ends;
}
constexpr auto kNumberRunEnds = makeNumberRunEnds();

bool isSingleByteEscape(unsigned char byte) {
  switch (byte) {
    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': return true;
    default: return false;
  }
}

bool isHexQuad(const unsigned char* at) {
  using foundation::text::hexDigitValue;
  return hexDigitValue(at[0]) >= 0 && hexDigitValue(at[1]) >= 0 && hexDigitValue(at[2]) >= 0 && hexDigitValue(at[3]) >= 0;
}

char32_t hexQuadValue(std::string_view at) {
  char32_t value = 0;
  for (int index = 0; index < 4; ++index) {
    value = value * 16 + static_cast<char32_t>(foundation::text::hexDigitValue(static_cast<unsigned char>(at[index])));
  }
  return value;
}

std::uint64_t loadWord(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

static_assert(std::endian::native == std::endian::little, "words are loaded lowest byte first");

// Marks (in its high bit) each of eight string bytes that is a quotation mark, a backslash, a
// control byte or outside ASCII. Bytes above the first marked one may be marked falsely, so only
// the lowest mark is exact; zero means all eight bytes are ordinary.
std::uint64_t specialStringBytes(std::uint64_t word) {
  const auto zeroBytes = [](std::uint64_t value) { return (value - kEveryByte) & ~value & kHighBits; };
  const std::uint64_t below0x20 = (word - kEveryByte * 0x20) & ~word & kHighBits;
  return below0x20 | zeroBytes(word ^ (kEveryByte * '"')) | zeroBytes(word ^ (kEveryByte * '\\')) | (word & kHighBits);
}

// Length of the well-formed UTF-8 sequence starting at `at` (a byte of 0x80 or above), or 0.
std::size_t utf8SequenceLength(const unsigned char* at, std::size_t remaining) {
  const unsigned char lead = at[0];
  std::size_t length = 0;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondLow = 0xA0;  // overlong
    if (lead == 0xED) secondHigh = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondLow = 0x90;   // overlong
    if (lead == 0xF4) secondHigh = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (remaining < length) return 0;
  if (at[1] < secondLow || at[1] > secondHigh) return 0;
  for (std::size_t index = 2; index < length; ++index) {
    if ((at[index] & 0xC0) != 0x80) return 0;
  }
  return length;
}

// The text a member name's escapes stand for; nothing when an escape names half a surrogate pair.
// The raw name has passed the string scan, so every escape is complete.
std::optional<std::string> unescapedName(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (std::size_t index = 0; index < raw.size(); ++index) {
    const char byte = raw[index];
    if (byte != '\\') {
      text += byte;
      continue;
    }
    const char escape = raw[++index];
    switch (escape) {
      case 'b': text += '\b'; break;
      case 'f': text += '\f'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      case 'u': {
        char32_t scalar = hexQuadValue(raw.substr(index + 1, 4));
        index += 4;
        if (scalar >= 0xDC00 && scalar <= 0xDFFF) return std::nullopt;
        if (scalar >= 0xD800 && scalar <= 0xDBFF) {
          if (raw.size() < index + 7 || raw[index + 1] != '\\' || raw[index + 2] != 'u') return std::nullopt;
          const char32_t low = hexQuadValue(raw.substr(index + 3, 4));
          if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
          scalar = 0x10000 + ((scalar - 0xD800) << 10) + (low - 0xDC00);
          index += 6;
        }
        foundation::text::appendUTF8(text, scalar);
        break;
      }
      default: text += escape; break;  // '"', '\\' and '/' stand for themselves
    }
  }
  return text;
}

// Equality with cheap rejections first: most names of one object differ in length or at an end.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || (a.front() == b.front() && a.back() == b.back() && a == b));
}

// Objects with more names than this get an index; smaller ones are searched in place.
constexpr std::size_t kNamesSearchedInPlace = 16;

class Scanner {
 public:
  Scanner(std::string_view bytes, const VadedJSONScanLimits& limits)
      : data_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()), limits_(limits) {}

  std::expected<std::size_t, Failure> scan(std::size_t position, std::int64_t depth, std::int64_t& nodeCount) {
    position_ = position;
    if (!scanValue(depth, nodeCount)) return std::unexpected(std::move(*failure_));
    return position_;
  }

 private:
  struct Frame {
    bool isObject = false;
    std::size_t firstName = 0;       // this object's names start here in names_
    std::size_t firstOwnedName = 0;  // and its unescaped or normalised names here in ownedNames_
    // Sorted rather than hashed: names come from outside, and a tree's cost cannot be steered
    // into the quadratic case by colliding names.
    std::unique_ptr<std::set<std::string_view>> nameIndex;
  };

  bool fail(Failure failure) {
    failure_ = std::move(failure);
    return false;
  }
  bool invalid() { return fail(Failure::invalidJSON()); }

  bool atEnd() const { return position_ >= size_; }
  unsigned char current() const { return data_[position_]; }
  void skipWhitespace() {
    position_ = foundation::skipJsonWhiteSpace({reinterpret_cast<const char*>(data_), size_}, position_);
  }

  // One value and everything nested in it, without recursion: nesting is bounded only by the caller's limit.
  bool scanValue(std::int64_t outerDepth, std::int64_t& nodeCount) {
    for (;;) {
      const auto depth = outerDepth + static_cast<std::int64_t>(frames_.size());
      if (depth > limits_.maximumJSONDepth) return fail(Failure::maximumDepthExceeded(limits_.maximumJSONDepth));
      if (++nodeCount > limits_.maximumJSONNodeCount) {
        return fail(Failure::maximumNodeCountExceeded(limits_.maximumJSONNodeCount));
      }
      if (atEnd()) return invalid();
      switch (current()) {
        case '"':
          if (!skipString(nullptr)) return false;
          break;
        case '[':
          ++position_;
          skipWhitespace();
          if (!atEnd() && current() == ']') {
            ++position_;
            break;
          }
          frames_.push_back(Frame{false, 0, 0, nullptr});
          continue;  // the first element
        case '{':
          ++position_;
          skipWhitespace();
          if (atEnd()) return invalid();
          if (current() == '}') {
            ++position_;
            break;
          }
          frames_.push_back(Frame{true, names_.size(), ownedNames_.size(), nullptr});
          if (!scanMemberName()) return false;
          continue;  // the first member's value
        case 't':
          if (!skipLiteral("true")) return false;
          break;
        case 'f':
          if (!skipLiteral("false")) return false;
          break;
        case 'n':
          if (!skipLiteral("null")) return false;
          break;
        default:
          if (!skipNumberRun()) return false;
          break;
      }
      // The value is complete: close the containers it completes, or move on to the next element.
      for (;;) {
        if (frames_.empty()) return true;
        skipWhitespace();
        if (atEnd()) return invalid();
        const unsigned char byte = current();
        Frame& frame = frames_.back();
        if (byte == ',') {
          ++position_;
          skipWhitespace();
          if (frame.isObject) {
            if (atEnd()) return invalid();
            if (!scanMemberName()) return false;
          }
          break;
        }
        if (byte != (frame.isObject ? '}' : ']')) return invalid();
        ++position_;
        closeFrame();
      }
    }
  }

  void closeFrame() {
    const Frame& frame = frames_.back();
    if (frame.isObject) {
      names_.resize(frame.firstName);
      ownedNames_.resize(frame.firstOwnedName);
    }
    frames_.pop_back();
  }

  // A member name, its uniqueness in the innermost object, and the colon after it.
  bool scanMemberName() {
    if (current() != '"') return invalid();
    const std::size_t begin = position_ + 1;
    bool plainASCII = true;
    if (!skipString(&plainASCII)) return false;
    const std::string_view raw(reinterpret_cast<const char*>(data_ + begin), position_ - 1 - begin);
    if (!rememberName(raw, plainASCII)) return false;
    skipWhitespace();
    if (atEnd() || current() != ':') return invalid();
    ++position_;
    skipWhitespace();
    return true;
  }

  // Names compare as text after unescaping, canonically equivalent spellings being equal. An ASCII
  // name is its own canonical form, so only other names pay for unescaping and normalisation.
  bool rememberName(std::string_view raw, bool plainASCII) {
    std::string_view name = raw;
    if (!plainASCII) {
      auto text = unescapedName(raw);
      if (!text) return invalid();
      if (!foundation::text::isASCII(*text)) text = foundation::text::canonicalForm(*text);
      name = *ownedNames_.emplace_back(std::make_unique<std::string>(std::move(*text)));
    }
    Frame& frame = frames_.back();
    if (frame.nameIndex) {
      if (!frame.nameIndex->insert(name).second) return fail(Failure::duplicateObjectKey());
      names_.push_back(name);
      return true;
    }
    for (std::size_t index = frame.firstName; index < names_.size(); ++index) {
      if (sameName(names_[index], name)) return fail(Failure::duplicateObjectKey());
    }
    names_.push_back(name);
    if (names_.size() - frame.firstName > kNamesSearchedInPlace) {
      frame.nameIndex = std::make_unique<std::set<std::string_view>>(names_.begin() + frame.firstName, names_.end());
    }
    return true;
  }

  // From the opening quotation mark to just after the closing one. `plainASCII`, when given, is
  // cleared for a string with escapes or bytes outside ASCII.
  bool skipString(bool* plainASCII) {
    const unsigned char* at = data_ + position_ + 1;
    const unsigned char* const end = data_ + size_;
    for (;;) {
      std::uint64_t special = 0;
      while (end - at >= 8) {
        special = specialStringBytes(loadWord(at));
        if (special != 0) {
          at += std::countr_zero(special) / 8;
          break;
        }
        at += 8;
      }
      if (special == 0) {
        while (at < end && kStringBytes[*at] == ordinary) ++at;
      }
      if (at >= end) return invalid();
      switch (kStringBytes[*at]) {
        case quotationMark:
          position_ = static_cast<std::size_t>(at + 1 - data_);
          return true;
        case backslash: {
          if (plainASCII) *plainASCII = false;
          if (end - at < 2) return invalid();
          const unsigned char escape = at[1];
          if (escape == 'u') {
            if (end - at < 6 || !isHexQuad(at + 2)) return invalid();
            at += 6;
          } else if (isSingleByteEscape(escape)) {
            at += 2;
          } else {
            return invalid();
          }
          break;
        }
        case nonASCII: {
          if (plainASCII) *plainASCII = false;
          const std::size_t length = utf8SequenceLength(at, static_cast<std::size_t>(end - at));
          if (length == 0) return fail(Failure::invalidUTF8());
          at += length;
          break;
        }
        default:
          return invalid();  // a control byte
      }
    }
  }

  bool skipLiteral(std::string_view literal) {
    if (size_ - position_ < literal.size() || std::memcmp(data_ + position_, literal.data(), literal.size()) != 0) {
      return invalid();
    }
    position_ += literal.size();
    return true;
  }

  // Its syntax is the parser's to judge; the scan finds where it ends and that its bytes are text.
  bool skipNumberRun() {
    const std::size_t begin = position_;
    while (position_ < size_ && !kNumberRunEnds[data_[position_]]) {
      if (data_[position_] < 0x80) {
        ++position_;
        continue;
      }
      const std::size_t length = utf8SequenceLength(data_ + position_, size_ - position_);
      if (length == 0) return fail(Failure::invalidUTF8());
      position_ += length;
    }
    return position_ != begin || invalid();
  }

  const unsigned char* data_;
  std::size_t size_;
  VadedJSONScanLimits limits_;
  std::size_t position_ = 0;
  std::optional<Failure> failure_;
  // Inline room for typical lines: a scan should not cost an allocation per container or name.
  boost::container::small_vector<Frame, 16> frames_;
  boost::container::small_vector<std::string_view, 32> names_;  // names of the objects on the current path
  std::vector<std::unique_ptr<std::string>> ownedNames_;  // names that differ from their raw bytes
};

}  // namespace

std::expected<std::size_t, VadedProtocolFailure> VadedJSONLCodec::scanStrictJSONValue(std::string_view bytes,
                                                                                      std::size_t position,
                                                                                      const VadedJSONScanLimits& limits,
                                                                                      std::int64_t depth,
                                                                                      std::int64_t& nodeCount) {
  // Limits below 1 and a start outside the bytes are the caller's programming errors.
  if (limits.maximumJSONDepth < 1 || limits.maximumJSONNodeCount < 1 || position > bytes.size()) {
    foundation::contractViolation("the strict JSON scan needs limits of at least 1 and a start inside the bytes");
  }
  return Scanner(bytes, limits).scan(position, depth, nodeCount);
}

std::expected<std::size_t, VadedProtocolFailure> VadedJSONLCodec::scanStrictJSONValue(
    std::string_view bytes, std::size_t position, const VadedJSONScanLimits& limits) {
  std::int64_t nodeCount = 0;
  return scanStrictJSONValue(bytes, position, limits, 0, nodeCount);
}

}  // namespace wayfern
