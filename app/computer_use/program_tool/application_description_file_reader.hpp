#pragma once
// The two file questions the description catalog asks: is there a file at this path, and what are
// its bytes. Injected so that tests reach a read error, which permissions cannot produce for root.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace wayfern {

struct ApplicationDescriptionFileReader {
  // True when something exists at the path, following symbolic links.
  std::function<bool(const std::filesystem::path&)> fileExists;
  // The whole content, or the system error number of the failed open or read.
  std::function<std::expected<std::string, int>(const std::filesystem::path&)> readAll;

  // stat(2), then open(2) and read(2) to the end.
  static ApplicationDescriptionFileReader system();
};

}  // namespace wayfern
