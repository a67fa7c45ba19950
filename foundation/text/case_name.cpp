#include "foundation/text/case_name.hpp"

#include <string>

#include "foundation/contract/contract_violation.hpp"

namespace foundation::detail {

void caseOutOfRange(std::string_view enumeration, long long value) {
  contractViolation("no case of the enumeration has the value " + std::to_string(value) + " (" +
                    std::string(enumeration) + ")");
}

}  // namespace foundation::detail
