#include "app/shared_values/account/corvane_account_operation.hpp"

namespace wayfern {

std::string_view caseName(CorvaneAccountOperation operation) {
  return foundation::caseName(operation);
}

}  // namespace wayfern
