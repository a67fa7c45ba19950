#include "foundation/text/errno_text.hpp"

#include <system_error>

namespace foundation {

std::string errnoText(int errorNumber) {
  return std::generic_category().message(errorNumber) + " (errno " + std::to_string(errorNumber) + ")";
}

}  // namespace foundation
