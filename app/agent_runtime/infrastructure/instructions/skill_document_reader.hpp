#pragma once
// The two file questions the skill loader asks: may this process read the file, and what are its
// bytes. Injected so that tests reach an unreadable file, which permissions cannot produce for root.
#include <filesystem>
#include <functional>

#include "foundation/files/bounded_file_read.hpp"

namespace wayfern {

struct SkillDocumentReader {
  // True when the process may open the file for reading (it need not be a regular file).
  std::function<bool(const std::filesystem::path&)> isReadable;
  // The whole content of a regular file, or why it could not be read.
  foundation::RegularFileReader read;

  // access(2) with R_OK, then foundation::readRegularFile up to 1 MiB.
  static SkillDocumentReader system();
};

}  // namespace wayfern
