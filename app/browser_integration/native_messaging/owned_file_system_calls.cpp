#include "app/browser_integration/native_messaging/owned_file_system_calls.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace wayfern {

int OwnedFileSystemCalls::lstat(const char* path, struct stat* status) { return ::lstat(path, status); }
// close-on-exec: caller's flags
int OwnedFileSystemCalls::open(const char* path, int flags, ::mode_t mode) { return ::open(path, flags, mode); }
int OwnedFileSystemCalls::fstat(int descriptor, struct stat* status) { return ::fstat(descriptor, status); }
int OwnedFileSystemCalls::fchmod(int descriptor, ::mode_t mode) { return ::fchmod(descriptor, mode); }
int OwnedFileSystemCalls::mkdir(const char* path, ::mode_t mode) { return ::mkdir(path, mode); }

int OwnedFileSystemCalls::renameExchange(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);
}

int OwnedFileSystemCalls::renameNoReplace(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int OwnedFileSystemCalls::unlink(const char* path) { return ::unlink(path); }
int OwnedFileSystemCalls::fsync(int descriptor) { return ::fsync(descriptor); }

::ssize_t OwnedFileSystemCalls::read(int descriptor, void* buffer, std::size_t size) {
  return ::read(descriptor, buffer, size);
}

::ssize_t OwnedFileSystemCalls::write(int descriptor, const void* buffer, std::size_t size) {
  return ::write(descriptor, buffer, size);
}

int OwnedFileSystemCalls::close(int descriptor) { return ::close(descriptor); }

OwnedFileSystemCalls& OwnedFileSystemCalls::system() {
  static OwnedFileSystemCalls calls;
  return calls;
}

}  // namespace wayfern
