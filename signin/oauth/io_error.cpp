#include "signin/oauth/io_error.hpp"

namespace vaded_login {

std::string_view kind_name(IoError::Kind kind) {
  switch (kind) {
    case IoError::Kind::AddrInUse: return "AddrInUse";
    case IoError::Kind::InvalidInput: return "InvalidInput";
    case IoError::Kind::InvalidData: return "InvalidData";
    case IoError::Kind::PermissionDenied: return "PermissionDenied";
    case IoError::Kind::Interrupted: return "Interrupted";
    case IoError::Kind::Other: return "Other";
  }
  return "Other";
}

}  // namespace vaded_login
