#include "app/model_catalog/finder_order.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <memory>
#include <string_view>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

// The process's locale; the C locale (which ICU names en_US_POSIX and collates by code point) chose no
// language, so it gets the root collation.
icu::Locale finderLocale() {
  const icu::Locale& locale = icu::Locale::getDefault();
  return std::string_view(locale.getName()) == "en_US_POSIX" ? icu::Locale::getRoot() : locale;
}

std::unique_ptr<icu::Collator> makeFinderCollator() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(finderLocale(), status));
  if (U_FAILURE(status)) foundation::contractViolation("ICU has no collation rules");
  collator->setStrength(icu::Collator::SECONDARY);
  collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  if (U_FAILURE(status)) foundation::contractViolation("ICU refuses numeric collation");
  return collator;
}

}  // namespace

bool finderOrderedBefore(std::string_view a, std::string_view b) {
  // A collator is not safe for concurrent use; one per thread keeps the comparison lock-free.
  thread_local const std::unique_ptr<icu::Collator> collator = makeFinderCollator();
  UErrorCode status = U_ZERO_ERROR;
  const auto order = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
                                           icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
  return U_SUCCESS(status) && order == UCOL_LESS;
}

}  // namespace wayfern
