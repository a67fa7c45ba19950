#include "signin/http/io_error.hpp"

#include <cerrno>

namespace vaded_http_client {

IoError::Kind io_error_kind_of_errno(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return IoError::Kind::NotFound;
    case EACCES:
    case EPERM:
      return IoError::Kind::PermissionDenied;
    default:
      return IoError::Kind::Other;
  }
}

}  // namespace vaded_http_client
