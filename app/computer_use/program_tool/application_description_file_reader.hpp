#pragma once
// The two file questions the description catalog asks: is there a file at this path, and what are
// its bytes. Injected so that tests reach a read error, which permissions cannot produce for root.
#include <filesystem>
#include <functional>

#include "foundation/files/bounded_file_read.hpp"

namespace wayfern {

struct ApplicationDescriptionFileReader {
  // True when something exists at the path, following symbolic links.
  std::function<bool(const std::filesystem::path&)> fileExists;
  // The whole content of a regular file, or why it could not be read.
  foundation::RegularFileReader read;

  // stat(2), then foundation::readRegularFile up to 1 MiB.
  static ApplicationDescriptionFileReader system();
};

}  // namespace wayfern
