#include "platform/environment.hpp"

#include <cstdlib>
#include <utility>

namespace platform {

Environment::Environment(Lookup lookup) : lookup_(std::move(lookup)) {}

Environment Environment::process() {
  return Environment([](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

Environment Environment::of(std::map<std::string, std::string, std::less<>> variables) {
  return Environment([variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  });
}

std::optional<std::string> Environment::value(std::string_view name) const { return lookup_(name); }

}  // namespace platform
