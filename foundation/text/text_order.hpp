#pragma once
// Orders of texts shown in lists: the plain code-point order of canonically composed texts, and the
// case-insensitive order of a locale.
#include <memory>
#include <string>
#include <string_view>

namespace foundation::text {

// Unicode scalar order of the NFC forms, case-sensitive; composed and decomposed spellings of one text
// compare equal. UTF-8 byte order is scalar order, so the composed texts are compared bytewise.
bool codePointLessAfterComposition(std::string_view a, std::string_view b);

// The name of the locale the environment selects for collation ("en_US", "de_DE", ...).
std::string currentCollationLocale();

// Comparison that ignores case but not accents, under one locale's rules ("Alpha" and "alpha" are
// equal, both before "beta"). Building one is costly: keep it for a whole sort.
class CaseInsensitiveCollation {
 public:
  explicit CaseInsensitiveCollation(std::string_view localeName);
  ~CaseInsensitiveCollation();
  CaseInsensitiveCollation(const CaseInsensitiveCollation&) = delete;
  CaseInsensitiveCollation& operator=(const CaseInsensitiveCollation&) = delete;

  // Negative, zero or positive as `a` sorts before, with or after `b`.
  int compare(std::string_view a, std::string_view b) const;
  bool less(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

 private:
  class Collator;
  std::unique_ptr<Collator> collator_;
};

}  // namespace foundation::text
