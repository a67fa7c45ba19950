#pragma once
// An I/O failure as callers that expect one see it: a kind and the whole failure's text.
#include <string>

#include "foundation/text/case_name.hpp"

namespace vaded_http_client {

struct IoError {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, NotFound, PermissionDenied, AddrInUse, InvalidInput, InvalidData, Interrupted, Other)

  Kind kind = Kind::Other;
  std::string message;
  friend bool operator==(const IoError&, const IoError&) = default;
};

// The kind of a failed open or read with this error number.
IoError::Kind io_error_kind_of_errno(int error_number);

}  // namespace vaded_http_client

// The sign-in flow reports the same I/O failures.
namespace vaded_login {
using vaded_http_client::IoError;
}  // namespace vaded_login
