#include "lifecycle_helper/sockets/socket_directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace lifecycle_helper {

lifecycle_protocol::Result<void> checkSocketDirectory(const std::string& directory) {
  struct stat status {};
  if (::lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
      (status.st_mode & 0777) != 0700) {
    return lifecycle_protocol::failed("socketDirectoryInvalid");
  }
  return {};
}

}  // namespace lifecycle_helper
