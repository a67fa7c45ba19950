#pragma once
// The failure of a sign-in step: a kind the caller may branch on, and a text for people.
#include <string>
#include <string_view>

namespace vaded_login {

struct IoError {
  enum class Kind { AddrInUse, InvalidInput, InvalidData, PermissionDenied, Interrupted, Other };
  Kind kind = Kind::Other;
  std::string message;

  friend bool operator==(const IoError&, const IoError&) = default;
};

std::string_view kind_name(IoError::Kind kind);

}  // namespace vaded_login
