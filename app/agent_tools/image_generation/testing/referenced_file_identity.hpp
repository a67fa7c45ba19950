#pragma once
// The identity a reference authoriser would pin for a file as it is now, for tests that hand the
// engine an authorised file without a turn.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/agent_tools/image_generation/image_generation_referenced_file_authorization.hpp"

namespace wayfern::testing {

inline ImageGenerationReferencedFileAuthorization referencedFileIdentity(const std::filesystem::path& file) {
  struct stat status {};
  EXPECT_EQ(::lstat(file.c_str(), &status), 0) << file;
  return {.path = file.string(),
          .deviceID = static_cast<std::uint64_t>(status.st_dev),
          .fileID = static_cast<std::uint64_t>(status.st_ino),
          .byteCount = static_cast<std::int64_t>(status.st_size)};
}

}  // namespace wayfern::testing
