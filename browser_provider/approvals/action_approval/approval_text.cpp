#include "browser_provider/approvals/action_approval/approval_text.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

constexpr std::size_t kMessageLineCharacters = 256;
constexpr std::size_t kLocatorPlanCharacters = 1024;
constexpr std::size_t kPresentationUTF16Units = 255;
constexpr char32_t kZeroWidthJoiner = U'\u200D';
constexpr char32_t kVariationSelector16 = U'\uFE0F';
constexpr char32_t kReplacementCharacter = U'\uFFFD';

bool isSkinToneModifier(char32_t scalar) { return scalar >= U'\U0001F3FB' && scalar <= U'\U0001F3FF'; }

bool isControl(char32_t scalar) { return u_charType(static_cast<UChar32>(scalar)) == U_CONTROL_CHAR; }
bool isFormat(char32_t scalar) { return u_charType(static_cast<UChar32>(scalar)) == U_FORMAT_CHAR; }

// A joiner between two pictographs (the one before it may carry skin tones and presentation selectors)
// belongs to an emoji sequence.
bool joinsEmoji(const std::vector<char32_t>& scalars, std::size_t index) {
  if (index == 0 || index + 1 >= scalars.size()) return false;
  if (!isExtendedPictographicScalar(scalars[index + 1])) return false;
  for (std::size_t before = index; before > 0; --before) {
    const char32_t scalar = scalars[before - 1];
    if (isSkinToneModifier(scalar) || scalar == kVariationSelector16) continue;
    return isExtendedPictographicScalar(scalar);
  }
  return false;
}

// The first `count` scalars of the text (all of them when it has fewer).
std::vector<char32_t> leadingScalars(std::string_view text, std::size_t count) {
  std::vector<char32_t> scalars;
  scalars.reserve(std::min(count, text.size()));
  for (std::size_t position = 0; position < text.size() && scalars.size() < count;) {
    const auto decoded = foundation::text::decodeScalar(text, position);
    scalars.push_back(decoded.scalar);
    position += decoded.length;
  }
  return scalars;
}

std::string shortestDecimal(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

bool isExtendedPictographicScalar(char32_t scalar) {
  return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EXTENDED_PICTOGRAPHIC);
}

std::string replacingControlCharacters(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char32_t scalar : foundation::text::scalars(text)) {
    if (foundation::text::isControlOrFormat(scalar)) {
      result += ' ';
    } else {
      foundation::text::appendUTF8(result, scalar);
    }
  }
  return result;
}

std::string approvalMessageLine(std::string_view text) {
  // Cleaning maps each scalar to one, so the cleaned start of the text is the start of the cleaned text: only
  // a piece a little longer than the line is cleaned, grown until its 256th boundary lies before its end (a
  // boundary there does not depend on what follows) or it is the whole text. A long page text then costs
  // what its line costs.
  for (std::size_t window = kMessageLineCharacters * 4 + 16;; window *= 2) {
    const bool whole = window >= text.size();
    const std::string cleaned =
        replacingControlCharacters(whole ? text : foundation::text::prefixOfScalarsWithinUTF8Bytes(text, window));
    const std::string_view line = foundation::text::prefixOfGraphemes(cleaned, kMessageLineCharacters);
    if (whole || line.size() < cleaned.size()) return std::string(line);
  }
}

ApprovalPresentationText approvalPresentationText(std::string_view text) {
  // Every kept character is at least one UTF-16 unit and cleaning maps each scalar to one: the first 256
  // scalars hold whatever fits in 255 units, and a text longer than that is cut. One scalar more is read for
  // the joiner rule's look-ahead.
  const std::vector<char32_t> scalars = leadingScalars(text, kPresentationUTF16Units + 2);
  const std::size_t cleanedCount = std::min(scalars.size(), kPresentationUTF16Units + 1);
  std::string cleaned;
  cleaned.reserve(cleanedCount * 4);
  for (std::size_t index = 0; index < cleanedCount; ++index) {
    const char32_t scalar = scalars[index];
    if (scalar == kZeroWidthJoiner && joinsEmoji(scalars, index)) {
      foundation::text::appendUTF8(cleaned, scalar);
    } else if (isFormat(scalar)) {
      foundation::text::appendUTF8(cleaned, kReplacementCharacter);
    } else if (isControl(scalar)) {
      cleaned += ' ';
    } else {
      foundation::text::appendUTF8(cleaned, scalar);
    }
  }
  const std::string_view kept = foundation::text::prefixOfGraphemesWithinUTF16Units(cleaned, kPresentationUTF16Units);
  if (kept.size() == cleaned.size()) return {std::move(cleaned), false};
  return {std::string(kept) + "\u2026", true};
}

ApprovalPresentationText escapedApprovalText(std::string_view value, ApprovalControlEscape controlEscape) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  // An escape is at least one character: the escaped start of this many scalars is as much of the escaped
  // value as a presentation text reads.
  std::string escaped;
  for (const char32_t scalar : leadingScalars(value, kPresentationUTF16Units + 2)) {
    switch (scalar) {
      case U'\t': escaped += "\\t"; break;
      case U'\n': escaped += "\\n"; break;
      case U'\r': escaped += "\\r"; break;
      case U'\\': escaped += "\\\\"; break;
      default:
        if (scalar < 0x20 || scalar == 0x7F) {
          escaped += controlEscape == ApprovalControlEscape::unicode ? "\\u00" : "\\x";
          escaped += kHexDigits[(scalar >> 4) & 0xF];
          escaped += kHexDigits[scalar & 0xF];
        } else {
          foundation::text::appendUTF8(escaped, scalar);
        }
    }
  }
  return approvalPresentationText(escaped);
}

ApprovalPresentationText approvalValuePreview(std::string_view value) {
  return escapedApprovalText(value, ApprovalControlEscape::unicode);
}

std::string approvalPagesText(double pages) {
  // 2^63: the first double above the signed 64-bit range.
  constexpr double kSignedLimit = 9223372036854775808.0;
  if (std::isfinite(pages) && std::trunc(pages) == pages && pages >= -kSignedLimit && pages < kSignedLimit) {
    return std::to_string(static_cast<std::int64_t>(pages));
  }
  return shortestDecimal(pages);
}

std::string approvalCoordinateText(double coordinate) {
  std::string text = shortestDecimal(coordinate);
  // Integral values written without exponent get their fractional zero; "1e+20", "inf" stay as they are.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

std::string approvalLocatorPlanText(const foundation::Json& plan) {
  const auto text = encodedData(plan);
  if (!text) return "locator";
  return std::string(foundation::text::prefixOfGraphemes(*text, kLocatorPlanCharacters));
}

std::string sha256HexDigestString(const foundation::Sha256Digest& digest) { return foundation::lowercaseHex(digest); }

}  // namespace browser_provider
