#include "foundation/text/search_fold.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "foundation/contract/contract_violation.hpp"

namespace foundation::text {

namespace {

UChar32 ordinaryWidth(UChar32 scalar) {
  if (scalar >= 0xFF01 && scalar <= 0xFF5E) return scalar - 0xFEE0;  // full-width ASCII
  if (scalar == 0x3000) return 0x20;                                 // ideographic space
  return scalar;
}

const icu::Normalizer2& searchNormalizer(bool compose) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer =
      compose ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) contractViolation("ICU has no normalization data");
  return *normalizer;
}

}  // namespace

std::string searchFold(std::string_view utf8Text) {
  UErrorCode status = U_ZERO_ERROR;
  const auto source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8Text.data(), static_cast<int32_t>(utf8Text.size())));
  const icu::UnicodeString decomposed = searchNormalizer(false).normalize(source, status);
  if (U_FAILURE(status)) contractViolation("ICU failed to decompose a text");
  icu::UnicodeString folded;
  for (int32_t index = 0; index < decomposed.length(); index = decomposed.moveIndex32(index, 1)) {
    const UChar32 scalar = decomposed.char32At(index);
    if (u_charType(scalar) == U_NON_SPACING_MARK) continue;
    folded.append(ordinaryWidth(scalar));
  }
  folded.foldCase();
  const icu::UnicodeString composed = searchNormalizer(true).normalize(folded, status);
  if (U_FAILURE(status)) contractViolation("ICU failed to compose a text");
  std::string result;
  composed.toUTF8String(result);
  return result;
}

}  // namespace foundation::text
