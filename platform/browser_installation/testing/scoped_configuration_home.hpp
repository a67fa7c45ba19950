#pragma once
// For tests: $XDG_CONFIG_HOME pointed at a folder of the test's own, for as long as the object lives,
// so Chrome's default user-data folder is one the test wrote.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace platform::testing {

class ScopedConfigurationHome {
 public:
  explicit ScopedConfigurationHome(const std::filesystem::path& home) {
    if (const char* value = std::getenv("XDG_CONFIG_HOME")) previous_ = value;
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  }
  ~ScopedConfigurationHome() {
    if (previous_) {
      ::setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }
  ScopedConfigurationHome(const ScopedConfigurationHome&) = delete;
  ScopedConfigurationHome& operator=(const ScopedConfigurationHome&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace platform::testing
