#include "app/account/account_services/corvane_account_operation.hpp"

#include <cstdlib>

namespace wayfern {

std::string_view caseName(CorvaneAccountOperation operation) {
  switch (operation) {
    case CorvaneAccountOperation::signingIn: return "signingIn";
    case CorvaneAccountOperation::refreshing: return "refreshing";
    case CorvaneAccountOperation::signingOut: return "signingOut";
  }
  std::abort();
}

}  // namespace wayfern
