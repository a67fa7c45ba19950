#pragma once
// For tests: chromium keeps the socket that makes it one instance per profile in a folder of its own in
// TMPDIR ("org.chromium.Chromium.XXXXXX", linked from the profile as SingletonSocket) and leaves that
// folder behind whenever a signal ends it, SIGTERM too. Once the chromium of `profile` has ended, this
// removes the folder; a socket some chromium still answers on stays.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform::testing {

inline bool chromiumAnswersOn(const std::filesystem::path& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const auto& text = socketPath.native();
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  const bool answered = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  return answered;
}

inline void removeChromiumSocketFolder(const std::filesystem::path& profile) {
  std::error_code error;
  const auto socket = std::filesystem::read_symlink(profile / "SingletonSocket", error);
  if (error) return;
  const auto folder = socket.parent_path();
  if (!folder.filename().string().starts_with("org.chromium.Chromium.") || chromiumAnswersOn(socket)) return;
  std::filesystem::remove_all(folder, error);
}

}  // namespace platform::testing
