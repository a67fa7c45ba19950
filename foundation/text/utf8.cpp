#include "foundation/text/utf8.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

#include "foundation/contract/contract_violation.hpp"

namespace foundation::text {
// ICU's 32-bit offsets only ever see a window of one sequence, so texts of any length are read.
DecodedScalar decodeScalar(std::string_view utf8Text, std::size_t position) {
  if (position >= utf8Text.size()) return {U'\0', 0, false};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8Text.data() + position);
  const auto window = static_cast<std::int32_t>(std::min(utf8Text.size() - position, kLongestUTF8Sequence));
  std::int32_t length = 0;
  UChar32 scalar;
  U8_NEXT(bytes, length, window, scalar);
  if (scalar < 0) return {U'\uFFFD', static_cast<std::size_t>(length), false};
  return {static_cast<char32_t>(scalar), static_cast<std::size_t>(length), true};
}

bool isASCII(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

bool isValidUTF8(std::string_view bytes) {
  std::size_t position = 0;
  while (position < bytes.size()) {
    // ASCII needs no decoding, and most texts are mostly ASCII.
    if (static_cast<unsigned char>(bytes[position]) < 0x80) {
      ++position;
      continue;
    }
    const DecodedScalar decoded = decodeScalar(bytes, position);
    if (!decoded.wellFormed) return false;
    position += decoded.length;
  }
  return true;
}

namespace {

template <class Visit>
void forEachScalar(std::string_view utf8Text, Visit&& visit) {
  std::size_t position = 0;
  while (position < utf8Text.size()) {
    const DecodedScalar decoded = decodeScalar(utf8Text, position);
    position += decoded.length;
    if (!visit(decoded.scalar)) return;
  }
}

icu::UnicodeString toICU(std::string_view utf8Text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8Text.data(), static_cast<std::int32_t>(utf8Text.size())));
}

std::unique_ptr<icu::BreakIterator> characterBreaks() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // ICU's data is part of the installation.
  if (U_FAILURE(status)) contractViolation("ICU has no grapheme break rules");
  return iterator;
}

}  // namespace

std::vector<char32_t> scalars(std::string_view utf8Text) {
  std::vector<char32_t> result;
  result.reserve(utf8Text.size());
  forEachScalar(utf8Text, [&](char32_t scalar) {
    result.push_back(scalar);
    return true;
  });
  return result;
}

std::string replacingInvalidUTF8(std::string_view bytes) {
  if (isValidUTF8(bytes)) return std::string(bytes);
  std::string result;
  result.reserve(bytes.size() + 16);
  forEachScalar(bytes, [&](char32_t scalar) {
    appendUTF8(result, scalar);
    return true;
  });
  return result;
}

std::size_t scalarCount(std::string_view utf8Text) {
  std::size_t count = 0;
  for (unsigned char byte : utf8Text) count += (byte & 0xC0) != 0x80;
  return count;
}

std::size_t graphemeCount(std::string_view utf8Text) {
  if (utf8Text.empty()) return 0;
  const auto iterator = characterBreaks();
  const icu::UnicodeString text = toICU(utf8Text);
  iterator->setText(text);
  std::size_t count = 0;
  for (std::int32_t boundary = iterator->next(); boundary != icu::BreakIterator::DONE; boundary = iterator->next()) ++count;
  return count;
}

void appendUTF8(std::string& out, char32_t scalar) {
  std::uint8_t buffer[4];
  std::int32_t length = 0;
  UBool error = false;
  U8_APPEND(buffer, length, 4, static_cast<UChar32>(scalar), error);
  if (error) {
    out += "\xEF\xBF\xBD";  // not a scalar: the replacement character
    return;
  }
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

std::string utf8(char32_t scalar) {
  std::string out;
  appendUTF8(out, scalar);
  return out;
}

bool isControlOrFormat(char32_t scalar) {
  const auto category = u_charType(static_cast<UChar32>(scalar));
  return category == U_CONTROL_CHAR || category == U_FORMAT_CHAR;
}

bool isLetterMarkOrNumber(char32_t scalar) {
  const auto mask = U_GET_GC_MASK(static_cast<UChar32>(scalar));
  return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isLetterOrNumber(char32_t scalar) {
  const auto mask = U_GET_GC_MASK(static_cast<UChar32>(scalar));
  return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

bool isNumeric(char32_t scalar) {
  return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isWordCharacter(char32_t scalar) {
  if (scalar == U'\u200C' || scalar == U'\u200D') return true;
  const auto character = static_cast<UChar32>(scalar);
  if (u_hasBinaryProperty(character, UCHAR_ALPHABETIC)) return true;
  return (U_GET_GC_MASK(character) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

std::string lowercased(std::string_view utf8Text) {
  icu::UnicodeString text = toICU(utf8Text);
  text.toLower(icu::Locale::getRoot());
  std::string result;
  text.toUTF8String(result);
  return result;
}

std::size_t utf16Length(std::string_view utf8Text) {
  std::size_t units = 0;
  // A lead byte starts one unit; the lead byte of a four-byte sequence (above U+FFFF) starts two. Written
  // without a branch, so the compiler counts many bytes at once (long page texts are measured whole).
  for (unsigned char byte : utf8Text) {
    units += static_cast<std::size_t>((byte & 0xC0) != 0x80) + static_cast<std::size_t>(byte >= 0xF0);
  }
  return units;
}

std::string_view prefixOfScalarsWithinUTF8Bytes(std::string_view utf8Text, std::size_t maximumBytes) {
  if (utf8Text.size() <= maximumBytes) return utf8Text;
  std::size_t end = maximumBytes;
  while (end > 0 && (static_cast<unsigned char>(utf8Text[end]) & 0xC0) == 0x80) --end;
  return utf8Text.substr(0, end);
}

std::string_view prefixOfScalarsWithinUTF16Units(std::string_view utf8Text, std::size_t maximumUnits) {
  std::size_t units = 0;
  std::size_t end = 0;
  while (end < utf8Text.size()) {
    const auto lead = static_cast<unsigned char>(utf8Text[end]);
    const std::size_t scalarUnits = lead >= 0xF0 ? 2 : 1;
    if (units + scalarUnits > maximumUnits) break;
    units += scalarUnits;
    ++end;
    while (end < utf8Text.size() && (static_cast<unsigned char>(utf8Text[end]) & 0xC0) == 0x80) ++end;
  }
  return utf8Text.substr(0, end);
}

std::string_view prefixOfGraphemesWithinUTF8Bytes(std::string_view utf8Text, std::size_t maximumBytes) {
  if (utf8Text.size() <= maximumBytes) return utf8Text;
  const auto iterator = characterBreaks();
  // Boundaries are found in the UTF-16 text; only the part that can fit needs to be looked at, plus
  // one scalar so that the cluster crossing the limit is seen whole.
  const std::string_view candidate = prefixOfScalarsWithinUTF8Bytes(utf8Text, maximumBytes + 4);
  const icu::UnicodeString text = toICU(candidate);
  iterator->setText(text);
  std::size_t kept = 0;
  std::int32_t previous = 0;
  for (std::int32_t boundary = iterator->next(); boundary != icu::BreakIterator::DONE; boundary = iterator->next()) {
    std::string cluster;
    text.tempSubStringBetween(previous, boundary).toUTF8String(cluster);
    if (kept + cluster.size() > maximumBytes) break;
    kept += cluster.size();
    previous = boundary;
  }
  return utf8Text.substr(0, kept);
}

std::string_view prefixOfGraphemesWithinUTF16Units(std::string_view utf8Text, std::size_t maximumUnits) {
  // Two units past the limit, so the piece reaches beyond it whenever the text does: every boundary
  // up to the limit then lies inside the piece and is the one the whole text has.
  const std::size_t reach = maximumUnits > SIZE_MAX - 2 ? SIZE_MAX : maximumUnits + 2;
  const std::string_view candidate = prefixOfScalarsWithinUTF16Units(utf8Text, reach);
  if (candidate.size() == utf8Text.size() && utf16Length(candidate) <= maximumUnits) return utf8Text;
  const auto iterator = characterBreaks();
  const icu::UnicodeString text = toICU(candidate);
  iterator->setText(text);
  // ICU counts positions in UTF-16 units.
  std::int32_t kept = 0;
  for (std::int32_t boundary = iterator->next(); boundary != icu::BreakIterator::DONE; boundary = iterator->next()) {
    if (static_cast<std::size_t>(boundary) > maximumUnits) break;
    kept = boundary;
  }
  std::string prefix;
  text.tempSubString(0, kept).toUTF8String(prefix);
  return utf8Text.substr(0, prefix.size());
}

std::string_view prefixOfGraphemes(std::string_view utf8Text, std::size_t count) {
  const auto iterator = characterBreaks();
  // Only a piece of the text a little longer than the answer is converted: a boundary before the
  // piece's end does not depend on what follows it. The piece grows until it holds `count` clusters
  // that end before its end, or is the whole text, so a long text costs what the answer costs.
  std::size_t window = count >= utf8Text.size() / 4 ? utf8Text.size() : count * 4 + 16;
  for (;;) {
    const bool whole = window >= utf8Text.size();
    const std::string_view piece = whole ? utf8Text : prefixOfScalarsWithinUTF8Bytes(utf8Text, window);
    const icu::UnicodeString text = toICU(piece);
    iterator->setText(text);
    std::int32_t end = 0;
    std::size_t taken = 0;
    for (; taken < count; ++taken) {
      const std::int32_t boundary = iterator->next();
      if (boundary == icu::BreakIterator::DONE) break;
      end = boundary;
    }
    if (taken == count && (whole || end < text.length())) {
      std::string kept;
      text.tempSubString(0, end).toUTF8String(kept);
      return utf8Text.substr(0, kept.size());
    }
    if (whole) return utf8Text;
    window *= 2;
  }
}

bool containsControlOrFormat(std::string_view utf8Text) {
  // ASCII has controls (0x00-0x1F, 0x7F) and no format characters: most texts are decided without a
  // Unicode lookup per character.
  std::size_t asciiEnd = 0;
  for (; asciiEnd < utf8Text.size(); ++asciiEnd) {
    const auto byte = static_cast<unsigned char>(utf8Text[asciiEnd]);
    if (byte >= 0x80) break;
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  bool found = false;
  forEachScalar(utf8Text.substr(asciiEnd), [&](char32_t scalar) {
    found = isControlOrFormat(scalar);
    return !found;
  });
  return found;
}

namespace {

// The text in the form `normalizer` gives; a text already in it is returned as it is.
std::string normalizedWith(const icu::Normalizer2* normalizer, UErrorCode status, std::string_view utf8Text) {
  if (U_FAILURE(status)) contractViolation("ICU has no normalization data");
  if (isASCII(utf8Text)) return std::string(utf8Text);
  const icu::UnicodeString source = toICU(utf8Text);
  if (normalizer->isNormalized(source, status) && U_SUCCESS(status)) return std::string(utf8Text);
  status = U_ZERO_ERROR;
  const icu::UnicodeString normalized = normalizer->normalize(source, status);
  if (U_FAILURE(status)) contractViolation("ICU failed to normalize a text");
  std::string result;
  normalized.toUTF8String(result);
  return result;
}

}  // namespace

std::string canonicalForm(std::string_view utf8Text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  return normalizedWith(nfd, status, utf8Text);
}

std::string composedForm(std::string_view utf8Text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  return normalizedWith(nfc, status, utf8Text);
}

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
  return a == b || canonicalForm(a) == canonicalForm(b);
}

}  // namespace foundation::text
