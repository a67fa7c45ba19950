#include "app/feedback_telemetry/feedback/redaction_pattern.hpp"

#include <re2/re2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <cstdlib>

#include "app/feedback_telemetry/feedback/redaction.hpp"

namespace wayfern::redaction {

namespace {

// Unicode White_Space.
constexpr std::string_view kWhiteSpaceSet =
    R"(\t\n\x{0B}\f\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000})";
// Any character but ICU's line terminators.
constexpr std::string_view kDot = R"([^\n\x{0B}\f\r\x{85}\x{2028}\x{2029}])";

std::string translate(std::string_view icuPattern) {
  std::string out;
  bool inClass = false;
  for (std::size_t index = 0; index < icuPattern.size(); ++index) {
    const char character = icuPattern[index];
    if (character == '\\' && index + 1 < icuPattern.size()) {
      const char escaped = icuPattern[++index];
      if (escaped == 's') {
        out += inClass ? std::string(kWhiteSpaceSet) : "[" + std::string(kWhiteSpaceSet) + "]";
      } else {
        out += character;
        out += escaped;
      }
      continue;
    }
    if (character == '.' && !inClass) {
      out += kDot;
      continue;
    }
    if (character == '[') inClass = true;
    if (character == ']') inClass = false;
    out += character;
  }
  return out;
}

}  // namespace

IcuPattern::IcuPattern(std::string_view icuPattern, std::vector<std::string_view> needles, bool ignoreCase)
    : needles_(std::move(needles)), ignoreCase_(ignoreCase) {
  RE2::Options options;
  options.set_log_errors(false);
  compiled_ = std::make_unique<const re2::RE2>(translate(icuPattern), options);
  if (!compiled_->ok()) {
    std::fprintf(stderr, "redaction pattern %.*s does not compile: %s\n", static_cast<int>(icuPattern.size()),
                 icuPattern.data(), compiled_->error().c_str());
    std::abort();
  }
}

IcuPattern::IcuPattern(IcuPattern&&) noexcept = default;
IcuPattern::~IcuPattern() = default;

namespace {

char lowerAscii(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

// `needle` is lower case.
bool containsIgnoringAsciiCase(std::string_view text, std::string_view needle) {
  if (text.size() < needle.size()) return false;
  const std::size_t lastStart = text.size() - needle.size();
  for (std::size_t start = 0; start <= lastStart; ++start) {
    std::size_t index = 0;
    while (index < needle.size() && lowerAscii(text[start + index]) == needle[index]) ++index;
    if (index == needle.size()) return true;
  }
  return false;
}

}  // namespace

bool IcuPattern::mayMatch(std::string_view text) const {
  for (const std::string_view needle : needles_) {
    if (ignoreCase_ ? containsIgnoringAsciiCase(text, needle) : text.find(needle) != std::string_view::npos) return true;
  }
  return false;
}

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lowerCase) {
  return text.size() == lowerCase.size() && containsIgnoringAsciiCase(text, lowerCase);
}

bool beginsWithAnyMask(std::string_view text) {
  return text.starts_with(kRedactionMask) || text.starts_with(kRedactionCredentialMask) ||
         text.starts_with(kRedactionEmailMask);
}

bool isWhiteSpace(char32_t scalar) { return u_isUWhiteSpace(static_cast<UChar32>(scalar)); }

bool isMark(char32_t scalar) { return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_M_MASK) != 0; }

bool isWordCharacter(char32_t scalar) {
  const auto character = static_cast<UChar32>(scalar);
  const auto mask = U_GET_GC_MASK(character);
  return u_hasBinaryProperty(character, UCHAR_ALPHABETIC) || (mask & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0 ||
         character == 0x200C || character == 0x200D;
}

LeadingScalar leadingScalar(std::string_view text) {
  if (text.empty()) return {U'\0', 1};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), 4));
  std::int32_t index = 0;
  UChar32 scalar = 0;
  U8_NEXT(bytes, index, length, scalar);
  return {scalar < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(scalar), static_cast<std::size_t>(index)};
}

bool findFrom(std::string_view text, std::size_t position, const re2::RE2& pattern, Found& found) {
  std::array<re2::StringPiece, 3> pieces;
  const int count = 1 + pattern.NumberOfCapturingGroups();
  if (!pattern.Match(re2::StringPiece(text.data(), text.size()), position, text.size(), RE2::UNANCHORED,
                     pieces.data(), count)) {
    return false;
  }
  found.text = text;
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    const auto& piece = pieces[index];
    found.groups[index] = piece.data() ? std::string_view(piece.data(), piece.size()) : std::string_view(pieces[0].data(), 0);
  }
  return true;
}

}  // namespace wayfern::redaction
