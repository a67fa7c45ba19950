#include "platform/sanitizer_environment.hpp"

#include <string_view>

#include "platform/environment.hpp"

namespace platform {

std::vector<std::string> withSanitizerEnvironment(std::vector<std::string> environment) {
#ifdef CT_SANITIZE
  const auto process = Environment::process();
  for (const std::string_view name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (auto value = process.value(name)) environment.push_back(std::string(name) + "=" + *value);
  }
#endif
  return environment;
}

}  // namespace platform
