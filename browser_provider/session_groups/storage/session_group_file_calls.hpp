#pragma once
// The system calls a session-group save makes after its files are open. Tests replace one of them to
// fail as only the file system can (the superuser passes every permission check), so each cleanup path
// is reached without a broken disk.
#include <sys/types.h>

#include <functional>

namespace browser_provider {

struct SessionGroupFileCalls {
  std::function<::ssize_t(int descriptor, const void* bytes, std::size_t count)> write;
  std::function<int(int descriptor)> fsync;
  std::function<int(int descriptor)> close;
  std::function<int(int directory, const char* from, const char* to)> rename;
  std::function<int(int directory, const char* name)> unlink;
};

// The real calls.
SessionGroupFileCalls systemSessionGroupFileCalls();

}  // namespace browser_provider
