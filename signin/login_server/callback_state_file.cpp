#include "signin/login_server/callback_state_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"

namespace vaded_login::server {
namespace {

constexpr std::size_t kStateFileLimit = 1024;

// An exclusive lock on the lock file beside the state, held for one write or one compare-and-remove.
// Every holder opens the file anew, so the lock also keeps two threads of one process apart.
class StateFileLock {
 public:
  explicit StateFileLock(const std::filesystem::path& vaded_home)
      : descriptor_(::open((vaded_home / "login-callback-state.lock").c_str(),
                           O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (descriptor_ < 0) return;
    while (::flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~StateFileLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  StateFileLock(const StateFileLock&) = delete;
  StateFileLock& operator=(const StateFileLock&) = delete;

 private:
  int descriptor_;
};

}  // namespace

std::filesystem::path login_state_file(const std::filesystem::path& vaded_home) {
  return vaded_home / "login-callback-state";
}

void publish_login_state(const std::filesystem::path& vaded_home, const std::string& state) {
  const StateFileLock lock(vaded_home);
  (void)foundation::writeFileAtomically(login_state_file(vaded_home), state);
}

std::optional<std::string> read_login_state(const std::filesystem::path& vaded_home) {
  // Writes replace the file whole, so a read needs no lock.
  auto contents =
      foundation::readRegularFile(login_state_file(vaded_home), kStateFileLimit, foundation::SymbolicLinks::refuse);
  if (!contents) return std::nullopt;
  return std::move(contents->bytes);
}

void withdraw_login_state(const std::filesystem::path& vaded_home, const std::string& state) {
  const StateFileLock lock(vaded_home);
  if (read_login_state(vaded_home) != state) return;
  std::error_code ignored;
  std::filesystem::remove(login_state_file(vaded_home), ignored);
}

}  // namespace vaded_login::server
