#pragma once
// The system calls the owned-file operations make, behind one seam: the real calls in production, and in
// tests the same calls on a real folder with a fault or a change by "another process" slipped in between
// two steps, which no file system produces on demand. Each behaves as its system call: a result of -1
// with errno set on failure.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace wayfern {

class OwnedFileSystemCalls {
 public:
  virtual ~OwnedFileSystemCalls() = default;

  virtual int lstat(const char* path, struct stat* status);
  virtual int open(const char* path, int flags, ::mode_t mode);
  virtual int fstat(int descriptor, struct stat* status);
  virtual int fchmod(int descriptor, ::mode_t mode);
  virtual int mkdir(const char* path, ::mode_t mode);
  // renameat2 with RENAME_EXCHANGE: both names must exist; they swap atomically.
  virtual int renameExchange(const char* from, const char* to);
  // renameat2 with RENAME_NOREPLACE: fails with EEXIST when `to` exists.
  virtual int renameNoReplace(const char* from, const char* to);
  virtual int unlink(const char* path);
  virtual int fsync(int descriptor);
  virtual ::ssize_t read(int descriptor, void* buffer, std::size_t size);
  virtual ::ssize_t write(int descriptor, const void* buffer, std::size_t size);
  virtual int close(int descriptor);

  static OwnedFileSystemCalls& system();
};

}  // namespace wayfern
