#pragma once
// Reads of environment variables through one injectable object, so tests describe an environment
// instead of changing the process's own.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Environment {
 public:
  using Lookup = std::function<std::optional<std::string>(std::string_view name)>;

  explicit Environment(Lookup lookup);

  // The environment of this process.
  static Environment process();
  // Exactly the given variables.
  static Environment of(std::map<std::string, std::string, std::less<>> variables);

  // The variable's value; nothing when it is not set.
  std::optional<std::string> value(std::string_view name) const;

 private:
  Lookup lookup_;
};

}  // namespace platform
