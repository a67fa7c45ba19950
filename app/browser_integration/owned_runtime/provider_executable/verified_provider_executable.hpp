#pragma once
// The provider executable a child of the application runs, proven before each launch: a regular file
// (not a link) with an execute bit that no other user may write, whose SHA-256 is the one expected. The
// file is opened once; the hash is taken and the child runs through that same descriptor, so a file
// replaced at the path after the check is never run.
#include <expected>
#include <filesystem>
#include <string>

#include "platform/executable_file.hpp"

namespace wayfern {

struct ProviderExecutableFailure {
  enum class Kind {
    unavailable,      // cannot be opened or read, or is not a file only its owner may change
    identityChanged,  // its SHA-256 is not the one expected
  };

  Kind kind;
  std::string description;  // what went wrong, for details; empty for identityChanged
};

std::expected<platform::ExecutableFile, ProviderExecutableFailure> openVerifiedProviderExecutable(
    const std::filesystem::path& provider, const std::string& expectedSha256);

}  // namespace wayfern
