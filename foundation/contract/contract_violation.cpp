#include "foundation/contract/contract_violation.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace foundation {

void contractViolation(std::string_view what) {
  std::string line = "contract violation: ";
  line.append(what);
  line.push_back('\n');
  // One write, so that the line is not interleaved with another thread's output.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

std::int64_t requireAtLeastOne(std::int64_t value, std::string_view what) {
  if (value < 1) contractViolation(std::string(what) + " must be at least 1, got " + std::to_string(value));
  return value;
}

}  // namespace foundation
