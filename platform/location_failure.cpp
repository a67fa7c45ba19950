#include "platform/location_failure.hpp"

#include <unistd.h>

#include <cstdio>

#include "foundation/text/errno_text.hpp"

namespace platform {

namespace {

std::string octal(::mode_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

}  // namespace

std::string LocationFailure::describe() const {
  const std::string where = "\"" + path.string() + "\"";
  switch (kind) {
    case Kind::homeUnavailable:
      return "cannot locate " + path.string() + ": neither " + path.string() +
             " nor HOME is set to an absolute path";
    case Kind::creationFailed:
      return "cannot create the directory " + where + ": " + foundation::errnoText(errorNumber);
    case Kind::inspectionFailed:
      return "cannot inspect " + where + ": " + foundation::errnoText(errorNumber);
    case Kind::notADirectory:
      return where + " is not a directory";
    case Kind::symbolicLink:
      return where + " is a symbolic link; a private directory must be a real directory";
    case Kind::wrongOwner:
      return where + " belongs to user " + std::to_string(foundOwner) + ", not to this user (" +
             std::to_string(::geteuid()) + "); it is not trusted";
    case Kind::wrongMode:
      return where + " has mode " + octal(foundMode) + "; a private directory must have mode 0700";
  }
  return "unknown location failure";
}

}  // namespace platform
