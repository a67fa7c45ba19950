#include "foundation/concurrency/misuse.hpp"

#include <cstdio>
#include <cstdlib>

namespace foundation::detail {

void abortOnMisuse(std::string_view what) {
  std::fprintf(stderr, "concurrency misuse: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace foundation::detail
