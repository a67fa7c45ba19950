#include "platform/analytics/json_lines_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr ::mode_t kFileMode = 0600;
constexpr std::size_t kMaximumLineDepth = 64;
// Rotation keeps a file near its bound, a few MiB; a larger one is not read (EFBIG).
constexpr std::size_t kLargestReadFile = 64 << 20;

// Where the last complete line ends: the size of the file without a trailing line that lacks its
// line feed.
std::expected<std::uint64_t, int> endOfLastLine(int descriptor, std::uint64_t size) {
  std::array<char, 4096> block{};
  std::uint64_t end = size;
  while (end > 0) {
    const std::uint64_t start = end > block.size() ? end - block.size() : 0;
    const auto length = static_cast<std::size_t>(end - start);
    const ssize_t read = ::pread(descriptor, block.data(), length, static_cast<off_t>(start));
    if (read < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (static_cast<std::size_t>(read) != length) return std::unexpected(EIO);
    for (std::size_t index = length; index > 0; --index) {
      if (block[index - 1] == '\n') return start + index;
    }
    end = start;
  }
  return 0;
}

// A regular file of this user: the kind of file the store writes.
std::expected<struct stat, int> ownRegularFile(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return std::unexpected(errno);
  if (!S_ISREG(status.st_mode)) return std::unexpected(EINVAL);
  if (status.st_uid != ::geteuid()) return std::unexpected(EPERM);
  return status;
}

bool sameFile(const struct stat& left, const struct stat& right) {
  return left.st_dev == right.st_dev && left.st_ino == right.st_ino;
}

}  // namespace

JsonLinesFile::JsonLinesFile(fs::path path, std::uint64_t maximumBytes)
    : path_(std::move(path)), maximumBytes_(maximumBytes) {}

fs::path JsonLinesFile::rotatedPath(const fs::path& path) {
  fs::path rotated = path;
  rotated += ".1";
  return rotated;
}

std::expected<void, int> JsonLinesFile::openIfNeeded() {
  if (descriptor_) return {};
  const int descriptor = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (descriptor < 0) return std::unexpected(errno);
  descriptor_.emplace(descriptor);
  auto refuse = [this](int errorNumber) {
    descriptor_.reset();
    return std::unexpected(errorNumber);
  };
  const auto own = ownRegularFile(descriptor);
  if (!own) return refuse(own.error());
  const struct stat& status = *own;
  // The umask may have taken bits away from a new file, and an old one may have been loosened.
  if ((status.st_mode & 07777) != kFileMode && ::fchmod(descriptor, kFileMode) != 0) return refuse(errno);
  auto end = endOfLastLine(descriptor, static_cast<std::uint64_t>(status.st_size));
  if (!end) return refuse(end.error());
  if (*end != static_cast<std::uint64_t>(status.st_size) && ::ftruncate(descriptor, static_cast<off_t>(*end)) != 0) {
    return refuse(errno);
  }
  size_ = *end;
  return {};
}

fs::path JsonLinesFile::restPath() const {
  fs::path rest = rotatedPath(path_);
  rest += ".rest";
  return rest;
}

std::expected<void, int> JsonLinesFile::rotate() {
  if (::rename(path_.c_str(), rotatedPath(path_).c_str()) != 0) return std::unexpected(errno);
  descriptor_.reset();
  return {};
}

std::expected<void, int> JsonLinesFile::append(std::string_view line) {
  const std::lock_guard lock(mutex_);
  if (auto opened = openIfNeeded(); !opened) return opened;
  const std::uint64_t total = line.size() + 1;
  if (size_ > 0 && size_ + total > maximumBytes_) {
    if (auto rotated = rotate(); !rotated) return rotated;
    if (auto reopened = openIfNeeded(); !reopened) return reopened;
  }
  char lineFeed = '\n';
  std::array<iovec, 2> parts{{{const_cast<char*>(line.data()), line.size()}, {&lineFeed, 1}}};
  ssize_t written = -1;
  do {
    written = ::writev(descriptor_->get(), parts.data(), static_cast<int>(parts.size()));
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(total)) {
    size_ += total;
    return {};
  }
  const int failure = written < 0 ? errno : ENOSPC;
  // A part of the line may have reached the file: take it away again.
  if (written > 0 && ::ftruncate(descriptor_->get(), static_cast<off_t>(size_)) != 0) descriptor_.reset();
  return std::unexpected(failure);
}

std::expected<std::optional<JsonLinesFile::ClosedLines>, int> JsonLinesFile::takeClosedLines() {
  std::unique_lock lock(mutex_);
  const fs::path rotated = rotatedPath(path_);
  foundation::UniqueDescriptor closed(::open(rotated.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!closed.isOpen()) {
    if (errno != ENOENT) return std::unexpected(errno);
    // Nothing rotated: the current file's lines are next, if there is a current file.
    struct stat current {};
    if (!descriptor_ && ::lstat(path_.c_str(), &current) != 0) {
      if (errno == ENOENT) return std::nullopt;
      return std::unexpected(errno);
    }
    if (auto opened = openIfNeeded(); !opened) return std::unexpected(opened.error());
    if (size_ == 0) return std::nullopt;
    if (auto rotatedNow = rotate(); !rotatedNow) return std::unexpected(rotatedNow.error());
    closed = foundation::UniqueDescriptor(::open(rotated.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!closed.isOpen()) return std::unexpected(errno);
  }
  if (auto own = ownRegularFile(closed.get()); !own) return std::unexpected(own.error());
  // The rotated file never changes in place, so it is read without holding up appends.
  lock.unlock();
  auto contents = foundation::readRegularFile(closed.get(), rotated, kLargestReadFile);
  if (!contents) return std::unexpected(contents.error().errorNumber);
  return ClosedLines{std::move(contents->bytes), std::move(closed)};
}

std::expected<bool, int> JsonLinesFile::keepOnly(ClosedLines& taken, std::string_view rest) {
  if (rest.empty()) return replaceTakenFile(taken, nullptr);
  // The copy reaches the disk before it takes the rotated file's place, so a crash leaves one or the other.
  const fs::path copy = restPath();
  if (auto written = foundation::writeFileAtomically(copy, rest); !written) {
    return std::unexpected(written.error().errorNumber);
  }
  foundation::UniqueDescriptor copyFile(::open(copy.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!copyFile.isOpen()) return std::unexpected(errno);
  auto replaced = replaceTakenFile(taken, &copy);
  if (!replaced || !*replaced) {
    ::unlink(copy.c_str());
    return replaced;
  }
  taken.file = std::move(copyFile);
  return true;
}

std::expected<bool, int> JsonLinesFile::replaceTakenFile(const ClosedLines& taken, const fs::path* replacement) {
  struct stat takenStatus {};
  if (::fstat(taken.file.get(), &takenStatus) != 0) return std::unexpected(errno);
  const std::lock_guard lock(mutex_);
  const fs::path rotated = rotatedPath(path_);
  struct stat rotatedStatus {};
  if (::lstat(rotated.c_str(), &rotatedStatus) != 0) {
    if (errno == ENOENT) return false;
    return std::unexpected(errno);
  }
  if (!sameFile(takenStatus, rotatedStatus)) return false;
  const int result = replacement != nullptr ? ::rename(replacement->c_str(), rotated.c_str()) : ::unlink(rotated.c_str());
  if (result != 0) return std::unexpected(errno);
  return true;
}

std::expected<std::vector<foundation::Json>, int> readJsonLines(const fs::path& path) {
  std::vector<foundation::Json> lines;
  for (const fs::path& file : {JsonLinesFile::rotatedPath(path), path}) {
    auto contents = foundation::readRegularFile(file, kLargestReadFile, foundation::SymbolicLinks::refuse);
    if (!contents) {
      if (contents.error().kind == foundation::FileReadFailure::Kind::notFound) continue;
      return std::unexpected(contents.error().errorNumber);
    }
    std::string_view rest = contents->bytes;
    for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
      if (auto value = foundation::readJson(rest.substr(0, end), {.maximumDepth = kMaximumLineDepth})) {
        lines.push_back(std::move(*value));
      }
      rest.remove_prefix(end + 1);
    }
  }
  return lines;
}

}  // namespace platform
