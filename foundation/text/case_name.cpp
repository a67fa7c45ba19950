#include "foundation/text/case_name.hpp"

#include <cstdio>
#include <cstdlib>

namespace foundation::detail {

void caseOutOfRange(std::string_view enumeration, long long value) {
  std::fprintf(stderr, "no case of the enumeration has the value %lld (%.*s)\n", value,
               static_cast<int>(enumeration.size()), enumeration.data());
  std::abort();
}

}  // namespace foundation::detail
