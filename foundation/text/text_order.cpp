#include "foundation/text/text_order.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "foundation/contract/contract_violation.hpp"
#include "foundation/text/utf8.hpp"

namespace foundation::text {

bool codePointLessAfterComposition(std::string_view a, std::string_view b) {
  return composedForm(a) < composedForm(b);
}

std::string currentCollationLocale() { return icu::Locale::getDefault().getName(); }

class CaseInsensitiveCollation::Collator {
 public:
  explicit Collator(std::string_view localeName) {
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(icu::Collator::createInstance(icu::Locale(std::string(localeName).c_str()), status));
    if (U_FAILURE(status) || !collator_) contractViolation("ICU has no collation data");
    // Secondary strength: letters and accents count, case does not.
    collator_->setStrength(icu::Collator::SECONDARY);
  }
  int compare(std::string_view a, std::string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    const auto order = collator_->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) contractViolation("ICU failed to compare two texts");
    return order == UCOL_LESS ? -1 : order == UCOL_GREATER ? 1 : 0;
  }

 private:
  std::unique_ptr<icu::Collator> collator_;
};

CaseInsensitiveCollation::CaseInsensitiveCollation(std::string_view localeName)
    : collator_(std::make_unique<Collator>(localeName)) {}
CaseInsensitiveCollation::~CaseInsensitiveCollation() = default;

int CaseInsensitiveCollation::compare(std::string_view a, std::string_view b) const { return collator_->compare(a, b); }

}  // namespace foundation::text
