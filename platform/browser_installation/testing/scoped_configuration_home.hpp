#pragma once
// For tests: $XDG_CONFIG_HOME pointed at a folder of the test's own, for as long as the object lives,
// so Chrome's default user-data folder is one the test wrote.
#include <filesystem>

#include "foundation/testing/scoped_environment_variable.hpp"

namespace platform::testing {

class ScopedConfigurationHome {
 public:
  explicit ScopedConfigurationHome(const std::filesystem::path& home) : home_("XDG_CONFIG_HOME", home.string()) {}

 private:
  foundation::testing::ScopedEnvironmentVariable home_;
};

}  // namespace platform::testing
