#include "lifecycle_helper/registry/session_registry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "foundation/crypto/sha256.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/text/base64.hpp"
#include "libs/lifecycle_protocol/frame_reading.hpp"
#include "libs/lifecycle_protocol/frame_transport.hpp"
#include "libs/lifecycle_protocol/lifecycle_frames.hpp"
#include "libs/lifecycle_protocol/lifecycle_texts.hpp"

namespace lifecycle_helper {
namespace {

using lifecycle_protocol::Decoded;
using lifecycle_protocol::kFrameLimit;
using lifecycle_protocol::LifecycleError;

constexpr std::size_t kReadPiece = 4'096;
constexpr std::array<std::string_view, 4> kDescriptorMembers{"version", "generation", "sessionId", "socketPath"};

std::unexpected<LifecycleError> refuse(std::string_view code) {
  return std::unexpected(LifecycleError(lifecycle_protocol::Failure{std::string(code)}));
}

int openDirectoryAt(int base, const char* path) {
  return ::openat(base, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mode == b.st_mode &&
         a.st_uid == b.st_uid && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The bytes of an open descriptor file, read while its identity stays what its status said before.
Decoded<std::string> readDescriptor(int file) {
  struct stat before {};
  if (::fstat(file, &before) != 0 || !S_ISREG(before.st_mode) || before.st_uid != ::geteuid() ||
      (before.st_mode & 07777) != 0600 || before.st_size <= 0 ||
      static_cast<std::size_t>(before.st_size) >= kFrameLimit) {
    return refuse("descriptorIdentityInvalid");
  }
  std::string bytes;
  std::array<char, kReadPiece> piece{};
  while (true) {
    const ssize_t count = ::read(file, piece.data(), piece.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return refuse("descriptorReadFailed");
    if (count == 0) break;
    bytes.append(piece.data(), static_cast<std::size_t>(count));
    if (bytes.size() >= kFrameLimit) return refuse("descriptorLimit");
  }
  struct stat after {};
  if (::fstat(file, &after) != 0 || !sameFile(before, after) ||
      bytes.size() != static_cast<std::size_t>(before.st_size)) {
    return refuse("descriptorChanged");
  }
  return bytes;
}

Decoded<std::string> socketPathOf(std::string_view bytes, std::string_view root, std::string_view generation,
                                  std::string_view sessionId) {
  auto value = lifecycle_protocol::parseLifecycleFrame(bytes);
  if (!value) return std::unexpected(std::move(value).error());
  const foundation::JsonObject* object = value->ifObject();
  if (object == nullptr || !std::ranges::all_of(*object, [](const auto& member) {
        return std::ranges::find(kDescriptorMembers, member.first) != kDescriptorMembers.end();
      })) {
    return refuse("schemaInvalid");
  }
  if (object->size() != kDescriptorMembers.size()) return refuse("descriptorSchemaInvalid");
  auto descriptor = foundation::decodeJSON<lifecycle_protocol::Descriptor>(*value);
  if (!descriptor) return std::unexpected(LifecycleError(std::move(descriptor).error()));
  if (descriptor->version != lifecycle_protocol::kProtocolVersion || descriptor->generation != generation ||
      descriptor->sessionId != sessionId) {
    return refuse("descriptorBindingMismatch");
  }
  const std::string prefix = std::string(root) + "/s-";
  constexpr std::string_view suffix = ".sock";
  const std::string_view path = descriptor->socketPath;
  if (path.size() < prefix.size() + suffix.size() || !path.starts_with(prefix) || !path.ends_with(suffix) ||
      !lifecycle_protocol::isCanonicalUUIDText(
          path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()))) {
    return refuse("descriptorSocketInvalid");
  }
  return std::move(descriptor->socketPath);
}

}  // namespace

std::string sessionDescriptorName(std::string_view sessionId) {
  std::string name = foundation::base64Encode(foundation::sha256(sessionId));
  std::ranges::replace(name, '+', '-');
  std::ranges::replace(name, '/', '_');
  std::erase(name, '=');
  return name + ".json";
}

lifecycle_protocol::Result<void> checkRegistryDirectory(int directory) {
  struct stat status {};
  if (::fstat(directory, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
      (status.st_mode & 0777) != 0700) {
    return lifecycle_protocol::failed("registryDirectoryInvalid");
  }
  return {};
}

Decoded<std::optional<std::string>> findSessionEndpoint(std::string_view root, std::string_view generation,
                                                        std::string_view sessionId) {
  const std::string rootText(root);
  const foundation::UniqueDescriptor rootDirectory(openDirectoryAt(AT_FDCWD, rootText.c_str()));
  if (!rootDirectory.isOpen()) return refuse("registryRootUnavailable");
  if (auto checked = checkRegistryDirectory(rootDirectory.get()); !checked) return refuse(checked.error().code);
  const foundation::UniqueDescriptor sessions(openDirectoryAt(rootDirectory.get(), "sessions"));
  if (!sessions.isOpen()) return refuse("registrySessionsUnavailable");
  if (auto checked = checkRegistryDirectory(sessions.get()); !checked) return refuse(checked.error().code);

  const std::string name = sessionDescriptorName(sessionId);
  const foundation::UniqueDescriptor file(
      ::openat(sessions.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.isOpen() && errno == ENOENT) return std::optional<std::string>();
  if (!file.isOpen()) return refuse("descriptorOpenFailed");
  auto bytes = readDescriptor(file.get());
  if (!bytes) return std::unexpected(std::move(bytes).error());
  auto socketPath = socketPathOf(*bytes, root, generation, sessionId);
  if (!socketPath) return std::unexpected(std::move(socketPath).error());
  return std::optional<std::string>(std::move(*socketPath));
}

}  // namespace lifecycle_helper
