#include "browser_provider/approvals/action_approval/approval_text.hpp"

#include <unicode/uchar.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

constexpr std::size_t kMessageLineCharacters = 256;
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
  const std::string cleaned = replacingControlCharacters(text);
  return std::string(foundation::text::prefixOfGraphemes(cleaned, kMessageLineCharacters));
}

ApprovalPresentationText approvalPresentationText(std::string_view text) {
  const std::vector<char32_t> scalars = foundation::text::scalars(text);
  std::string cleaned;
  cleaned.reserve(text.size());
  for (std::size_t index = 0; index < scalars.size(); ++index) {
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
  std::string escaped;
  escaped.reserve(value.size());
  for (const char32_t scalar : foundation::text::scalars(value)) {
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

std::string sha256HexDigestString(const foundation::Sha256Digest& digest) { return foundation::lowercaseHex(digest); }

}  // namespace browser_provider
