#include "browser_provider/targeting/development_window_context/development_window_context_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "foundation/files/write_all.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserDevelopmentWindowContextFailure;
constexpr std::size_t kBindingBytes = 16'384;

std::unexpected<Failure> failure(std::string_view name) { return std::unexpected(Failure::of(name)); }

// Every missing folder of the path made with mode 0700; folders already there keep their mode.
bool createFolders(const std::filesystem::path& directory) {
  std::filesystem::path partial;
  for (const auto& component : directory) {
    partial /= component;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

std::expected<BrowserDevelopmentWindowContextStore, Failure> BrowserDevelopmentWindowContextStore::open(
    std::string_view directory, bool create) {
  if (!directory.starts_with('/') || directory.find('\0') != std::string_view::npos) {
    return failure("directoryInvalid");
  }
  const std::string path(directory);
  if (create && !createFolders(path)) return failure("operationFailed");
  foundation::UniqueDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
  if (!descriptor.isOpen()) return failure("directoryUnavailable");
  struct stat status{};
  if (::fstat(descriptor.get(), &status) != 0 || status.st_uid != ::geteuid() || !S_ISDIR(status.st_mode) ||
      (status.st_mode & 07777) != 0700) {
    return failure("directoryIdentityInvalid");
  }
  return BrowserDevelopmentWindowContextStore(std::move(descriptor));
}

std::expected<std::string, Failure> BrowserDevelopmentWindowContextStore::fileName(std::string_view threadID) {
  const auto uuid = foundation::Uuid::parse(threadID);
  if (!uuid) return failure("threadIDInvalid");
  return uuid->lowercaseText() + ".json";
}

std::expected<std::optional<BrowserDevelopmentWindowBinding>, Failure> BrowserDevelopmentWindowContextStore::load(
    std::string_view threadID) const {
  const auto name = fileName(threadID);
  if (!name) return std::unexpected(name.error());
  foundation::UniqueDescriptor file(
      ::openat(descriptor_.get(), name->c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!file.isOpen()) {
    if (errno == ENOENT) return std::nullopt;
    return failure("fileUnavailable");
  }
  struct stat status{};
  if (::fstat(file.get(), &status) != 0 || status.st_uid != ::geteuid() || !S_ISREG(status.st_mode) ||
      (status.st_mode & 07777) != 0600 || status.st_nlink != 1 || status.st_size < 1 ||
      status.st_size > static_cast<off_t>(kBindingBytes)) {
    return failure("fileIdentityInvalid");
  }
  std::string bytes(kBindingBytes + 1, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const auto got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return failure("invalid");
    }
    filled += static_cast<std::size_t>(got);
  }
  if (filled != static_cast<std::size_t>(status.st_size)) return failure("schemaInvalid");
  bytes.resize(filled);
  const auto value = foundation::readJson(bytes);
  if (!value) return failure("invalid");
  auto binding = decodeStoredBinding(*value, threadID);
  if (!binding) return std::unexpected(binding.error());
  return std::move(*binding);
}

std::expected<void, Failure> BrowserDevelopmentWindowContextStore::save(
    const BrowserDevelopmentWindowBinding& binding) const {
  const auto target = fileName(binding.threadID);
  if (!target) return std::unexpected(target.error());
  const auto temporary = "." + foundation::Uuid::random().lowercaseText() + ".tmp";
  foundation::UniqueDescriptor file(::openat(descriptor_.get(), temporary.c_str(),
                                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.isOpen()) return failure("writeFailed");
  // From here on every failure removes the temporary file.
  const auto abandon = [&](std::string_view code) {
    file.close();
    ::unlinkat(descriptor_.get(), temporary.c_str(), 0);
    return failure(code);
  };
  if (::fchmod(file.get(), 0600) != 0) return abandon("writeFailed");
  const auto text = foundation::writeJson(foundation::Json(bindingJSON(binding)));
  if (!text || !foundation::writeAll(file.get(), *text)) return abandon("operationFailed");
  if (::fsync(file.get()) != 0) return abandon("writeOutcomeUnknown");
  if (::renameat(descriptor_.get(), temporary.c_str(), descriptor_.get(), target->c_str()) != 0) {
    return abandon("writeOutcomeUnknown");
  }
  file.close();
  if (::fsync(descriptor_.get()) != 0) return failure("writeOutcomeUnknown");
  return {};
}

std::expected<void, Failure> BrowserDevelopmentWindowContextStore::remove(std::string_view threadID) const {
  const auto name = fileName(threadID);
  if (!name) return std::unexpected(name.error());
  if (::unlinkat(descriptor_.get(), name->c_str(), 0) != 0 && errno != ENOENT) return failure("clearFailed");
  if (::fsync(descriptor_.get()) != 0) return failure("clearOutcomeUnknown");
  return {};
}

}  // namespace browser_provider
