#include "browser_provider/session_groups/storage/session_group_file_calls.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace browser_provider {

SessionGroupFileCalls systemSessionGroupFileCalls() {
  return {
      .write = [](int descriptor, const void* bytes, std::size_t count) { return ::write(descriptor, bytes, count); },
      .fsync = [](int descriptor) { return ::fsync(descriptor); },
      .close = [](int descriptor) { return ::close(descriptor); },
      .rename = [](int directory, const char* from,
                   const char* to) { return ::renameat(directory, from, directory, to); },
      .unlink = [](int directory, const char* name) { return ::unlinkat(directory, name, 0); },
  };
}

}  // namespace browser_provider
