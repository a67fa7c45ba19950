#pragma once
// The common failure currency of the credential layer: an I/O error of a kind with an exact text.
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace vaded_login {

struct IoError {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, other, notFound, permissionDenied, invalidData, invalidInput,
                               unexpectedEof, addrInUse, interrupted)

  Kind kind = Kind::other;
  std::string message;

  static IoError other(std::string message) { return IoError{Kind::other, std::move(message)}; }
  // The text a caller shows: the message alone, without the kind.
  const std::string& text() const { return message; }
  friend bool operator==(const IoError&, const IoError&) = default;
};

}  // namespace vaded_login
