#pragma once
// The parent's side of a fork and exec: a child that cannot exec writes its error number into a
// close-on-exec pipe and exits, so the pipe ends without a word once the exec has succeeded.
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

// Reads the report from `readEnd` and closes it: the child's exec error number, or 0 after an exec.
inline int readExecReport(int readEnd) {
  int childError = 0;
  ::ssize_t count = 0;
  do {
    count = ::read(readEnd, &childError, sizeof childError);
  } while (count < 0 && errno == EINTR);
  ::close(readEnd);
  return count == static_cast<::ssize_t>(sizeof childError) ? childError : 0;
}

}  // namespace platform
