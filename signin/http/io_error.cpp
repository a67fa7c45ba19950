#include "signin/http/io_error.hpp"

#include <cerrno>

namespace signin {

IoError::Kind ioErrorKindOfErrno(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
      return IoError::Kind::notFound;
    case EACCES:
    case EPERM:
      return IoError::Kind::permissionDenied;
    default:
      return IoError::Kind::other;
  }
}

}  // namespace signin
