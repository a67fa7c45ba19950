#pragma once
// The safe read of one file of the owned runtime: no component of its path may be a symbolic link or be
// missing, it is one regular file within the byte limit, read in 65,536-byte blocks, and it is still the
// same file (device, inode, size, both times) with the same path when the read ends.
#include <sys/stat.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "app/browser_integration/owned_runtime/artifacts/macos_owned_browser_runtime_artifact_failure.hpp"

namespace wayfern {

inline constexpr std::size_t kOwnedRuntimeReadBlockBytes = 65536;

struct OwnedRuntimeFileEvidence {
  std::string data;  // the bytes, when asked for
  std::uint64_t bytes = 0;
  std::string sha256;
  struct ::stat status {};  // the file's, the same when the read began and ended
};

struct OwnedRuntimeFileRead {
  std::uint64_t limit = 0;
  bool keepData = false;
  // Called after each block read: tests change the file there, as another process could.
  std::function<void()> afterBlock = {};
};

std::expected<OwnedRuntimeFileEvidence, MacOSOwnedBrowserRuntimeArtifactFailure> readOwnedRuntimeFile(
    const std::filesystem::path& file, const OwnedRuntimeFileRead& read);

}  // namespace wayfern
