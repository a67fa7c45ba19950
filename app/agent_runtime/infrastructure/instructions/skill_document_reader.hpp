#pragma once
// The two file questions the skill loader asks: may this process read the file, and what are its
// bytes. Injected so that tests reach an unreadable file, which permissions cannot produce for root.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace wayfern {

struct SkillDocumentReader {
  // True when the process may open the file for reading (it need not be a regular file).
  std::function<bool(const std::filesystem::path&)> isReadable;
  // The whole content, or the system error number of the failed open or read.
  std::function<std::expected<std::string, int>(const std::filesystem::path&)> readAll;

  // access(2) with R_OK, then open(2) and read(2) to the end.
  static SkillDocumentReader system();
};

}  // namespace wayfern
