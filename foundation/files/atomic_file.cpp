#include "foundation/files/atomic_file.hpp"

#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/files/write_all.hpp"
#include "foundation/text/errno_text.hpp"
#include "foundation/files/unique_descriptor.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

namespace foundation {
namespace {

namespace fs = std::filesystem;
using Stage = AtomicWriteFailure::Stage;

// Keeps the temporary name within NAME_MAX (255) however long the destination's name is.
constexpr std::size_t kMaximumNamePrefixLength = 100;
// A clash with another file's random name is unlikely; a few more draws settle it.
constexpr int kTemporaryNameAttempts = 8;

std::unexpected<AtomicWriteFailure> failure(Stage stage, int errorNumber, const fs::path& path) {
  return std::unexpected(AtomicWriteFailure{stage, errorNumber, path});
}

fs::path directoryOf(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

int openDirectory(const fs::path& directory) {
  int descriptor = -1;
  do {
    descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

int syncDescriptor(int descriptor) {
  int result = -1;
  do {
    result = ::fsync(descriptor);
  } while (result < 0 && errno == EINTR);
  return result < 0 ? errno : 0;
}

// 16 hex digits from the kernel's random source, so other users cannot guess the temporary name.
std::expected<std::string, int> randomSuffix() {
  std::array<unsigned char, 8> random{};
  std::size_t filled = 0;
  while (filled < random.size()) {
    const ssize_t count = ::getrandom(random.data() + filled, random.size() - filled, 0);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    filled += static_cast<std::size_t>(count);
  }
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string suffix;
  for (const unsigned char byte : random) {
    suffix += kDigits[byte >> 4];
    suffix += kDigits[byte & 0x0F];
  }
  return suffix;
}

// A temporary file in the destination's directory, removed again unless it was moved into place.
class TemporaryFile {
 public:
  TemporaryFile(int directory, std::string name, int descriptor)
      : directory_(directory), name_(std::move(name)), file_(descriptor) {}
  ~TemporaryFile() {
    if (!movedIntoPlace_) ::unlinkat(directory_, name_.c_str(), 0);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& name() const { return name_; }
  foundation::UniqueDescriptor& file() { return file_; }
  void markMovedIntoPlace() { movedIntoPlace_ = true; }

 private:
  int directory_;
  std::string name_;
  foundation::UniqueDescriptor file_;
  bool movedIntoPlace_ = false;
};

std::expected<std::string, int> temporaryNameFor(const std::string& targetName, const AtomicWriteOptions& options) {
  if (options.temporaryName) return options.temporaryName();
  const auto suffix = randomSuffix();
  if (!suffix) return std::unexpected(suffix.error());
  return "." + targetName.substr(0, kMaximumNamePrefixLength) + ".tmp-" + *suffix;
}

// The error number on failure. The mode is set with fchmod because open applies the umask.
std::expected<std::unique_ptr<TemporaryFile>, int> createTemporaryFile(int directory, const std::string& targetName,
                                                                       const AtomicWriteOptions& options) {
  const ::mode_t mode = options.mode;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    auto named = temporaryNameFor(targetName, options);
    if (!named) return std::unexpected(named.error());
    std::string name = std::move(*named);
    int descriptor = -1;
    do {
      descriptor = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(errno);
    }
    auto temporary = std::make_unique<TemporaryFile>(directory, std::move(name), descriptor);
    if (::fchmod(descriptor, mode) != 0) return std::unexpected(errno);
    return temporary;
  }
  return std::unexpected(EEXIST);
}

}  // namespace

std::string_view stageName(AtomicWriteFailure::Stage stage) {
  return foundation::caseName(stage);
}

std::string AtomicWriteFailure::describe() const {
  const std::string target = path.string();
  switch (stage) {
    case Stage::temporaryFileCreationFailed:
      return "could not create a temporary file in " + directoryOf(path).string() + " to write " + target + ": " +
             errnoText(errorNumber) + "; check that the directory exists and that this user may create files in it";
    case Stage::temporaryFileWriteFailed:
      return "could not write the new content of " + target + " to its temporary file: " + errnoText(errorNumber) +
             "; check the free space and disk quota of that file system";
    case Stage::temporaryFileSyncFailed:
      return "could not flush the new content of " + target + " to disk: " + errnoText(errorNumber) +
             "; check the storage device and its file system for errors";
    case Stage::atomicReplaceFailed:
      return "could not move the new content into place at " + target + ": " + errnoText(errorNumber) +
             "; check that the destination is not a directory and that its directory is writable";
    case Stage::destinationExists:
      return "did not write " + target +
             " because something already exists there; remove or rename it first, or choose another name";
    case Stage::directorySyncFailed:
      return "could not flush the directory " + target + " to disk: " + errnoText(errorNumber) +
             "; files just written or renamed in it may be lost in a crash, check the storage device";
  }
  return "atomic write of " + target + " failed: " + errnoText(errorNumber);
}

std::expected<void, AtomicWriteFailure> writeFileAtomically(const fs::path& path, std::string_view bytes,
                                                            const AtomicWriteOptions& options) {
  foundation::assertBlockingAllowed("writeFileAtomically", path.native());
  const std::string targetName = path.filename().string();
  if (targetName.empty()) return failure(Stage::temporaryFileCreationFailed, EISDIR, path);

  const fs::path directoryPath = directoryOf(path);
  const foundation::UniqueDescriptor directory(openDirectory(directoryPath));
  if (!directory.isOpen()) return failure(Stage::temporaryFileCreationFailed, errno, path);

  auto temporary = createTemporaryFile(directory.get(), targetName, options);
  if (!temporary) return failure(Stage::temporaryFileCreationFailed, temporary.error(), path);
  foundation::UniqueDescriptor& file = (*temporary)->file();

  if (auto written = writeAll(file.get(), bytes); !written) {
    return failure(Stage::temporaryFileWriteFailed, written.error(), path);
  }
  if (const int error = syncDescriptor(file.get()); error != 0) {
    return failure(Stage::temporaryFileSyncFailed, error, path);
  }
  // close can still report a write the kernel could not complete (network file systems).
  if (file.close() != 0 && errno != EINTR) return failure(Stage::temporaryFileWriteFailed, errno, path);

  const char* temporaryName = (*temporary)->name().c_str();
  if (options.replace == ReplacePolicy::failIfExists) {
    if (::renameat2(directory.get(), temporaryName, directory.get(), targetName.c_str(), RENAME_NOREPLACE) != 0) {
      return failure(errno == EEXIST ? Stage::destinationExists : Stage::atomicReplaceFailed, errno, path);
    }
  } else if (::renameat(directory.get(), temporaryName, directory.get(), targetName.c_str()) != 0) {
    return failure(Stage::atomicReplaceFailed, errno, path);
  }
  (*temporary)->markMovedIntoPlace();

  if (const int error = syncDescriptor(directory.get()); error != 0) {
    return failure(Stage::directorySyncFailed, error, directoryPath);
  }
  return {};
}

std::expected<void, AtomicWriteFailure> writeFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes,
                                                            const AtomicWriteOptions& options) {
  return writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                             options);
}

std::expected<void, AtomicWriteFailure> syncDirectory(const fs::path& directory) {
  foundation::assertBlockingAllowed("syncDirectory", directory.native());
  const foundation::UniqueDescriptor descriptor(openDirectory(directory));
  if (!descriptor.isOpen()) return failure(Stage::directorySyncFailed, errno, directory);
  if (const int error = syncDescriptor(descriptor.get()); error != 0) {
    return failure(Stage::directorySyncFailed, error, directory);
  }
  return {};
}

}  // namespace foundation
