#include "foundation/text/utf8.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

#include "foundation/contract/contract_violation.hpp"

namespace foundation::text {

bool isValidUTF8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    // ICU's offsets are 32-bit: validate in slices that end on a character boundary.
    std::size_t offset = 0;
    while (offset < bytes.size()) {
      std::size_t end = std::min(bytes.size(), offset + (1u << 30));
      while (end < bytes.size() && (data[end] & 0xC0) == 0x80) --end;
      if (!isValidUTF8(bytes.substr(offset, end - offset))) return false;
      offset = end;
    }
    return true;
  }
  std::int32_t index = 0;
  while (index < length) {
    UChar32 scalar;
    U8_NEXT(data, index, length, scalar);
    if (scalar < 0) return false;
  }
  return true;
}

namespace {

template <class Visit>
void forEachScalar(std::string_view utf8Text, Visit&& visit) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(utf8Text.data());
  const auto length = static_cast<std::int64_t>(utf8Text.size());
  std::int64_t index = 0;
  while (index < length) {
    UChar32 scalar;
    std::int32_t step = 0;
    const auto remaining = static_cast<std::int32_t>(std::min<std::int64_t>(length - index, 4));
    U8_NEXT(data + index, step, remaining, scalar);
    index += step;
    if (!visit(scalar < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(scalar))) return;
  }
}

icu::UnicodeString toICU(std::string_view utf8Text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8Text.data(), static_cast<std::int32_t>(utf8Text.size())));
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

std::size_t scalarCount(std::string_view utf8Text) {
  std::size_t count = 0;
  for (unsigned char byte : utf8Text) count += (byte & 0xC0) != 0x80;
  return count;
}

std::size_t graphemeCount(std::string_view utf8Text) {
  if (utf8Text.empty()) return 0;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // ICU's data is part of the installation.
  if (U_FAILURE(status)) contractViolation("ICU has no grapheme break rules");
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

bool containsControlOrFormat(std::string_view utf8Text) {
  bool found = false;
  forEachScalar(utf8Text, [&](char32_t scalar) {
    found = isControlOrFormat(scalar);
    return !found;
  });
  return found;
}

std::string canonicalForm(std::string_view utf8Text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) contractViolation("ICU has no canonical decomposition data");
  const icu::UnicodeString source = toICU(utf8Text);
  if (nfd->isNormalized(source, status) && U_SUCCESS(status)) return std::string(utf8Text);
  status = U_ZERO_ERROR;
  const icu::UnicodeString normalized = nfd->normalize(source, status);
  if (U_FAILURE(status)) contractViolation("ICU failed to decompose a text");
  std::string result;
  normalized.toUTF8String(result);
  return result;
}

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
  return a == b || canonicalForm(a) == canonicalForm(b);
}

}  // namespace foundation::text
