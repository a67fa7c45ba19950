#pragma once
// Why a per-user location could not be given or trusted.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace platform {

struct LocationFailure {
  enum class Kind {
    homeUnavailable,          // neither the XDG variable nor HOME holds an absolute path
    creationFailed,           // mkdir failed
    inspectionFailed,         // lstat failed
    notADirectory,
    symbolicLink,
    wrongOwner,
    wrongMode,
  };

  Kind kind;
  std::filesystem::path path;  // the directory concerned; for homeUnavailable the XDG variable's name
  int errorNumber = 0;
  ::uid_t foundOwner = 0;      // wrongOwner
  ::mode_t foundMode = 0;      // wrongMode: permission bits found

  std::string describe() const;
  friend bool operator==(const LocationFailure&, const LocationFailure&) = default;
};

}  // namespace platform
