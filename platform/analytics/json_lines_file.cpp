#include "platform/analytics/json_lines_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "foundation/files/read_all.hpp"
#include "foundation/json/json_text.hpp"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr ::mode_t kFileMode = 0600;
constexpr std::size_t kMaximumLineDepth = 64;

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
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return refuse(errno);
  if (!S_ISREG(status.st_mode)) return refuse(EINVAL);
  if (status.st_uid != ::geteuid()) return refuse(EPERM);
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

std::expected<void, int> JsonLinesFile::rotate() {
  if (::rename(path_.c_str(), rotatedPath(path_).c_str()) != 0) return std::unexpected(errno);
  descriptor_.reset();
  return openIfNeeded();
}

std::expected<void, int> JsonLinesFile::append(std::string_view line) {
  if (auto opened = openIfNeeded(); !opened) return opened;
  const std::uint64_t total = line.size() + 1;
  if (size_ > 0 && size_ + total > maximumBytes_) {
    if (auto rotated = rotate(); !rotated) return rotated;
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

std::expected<std::vector<foundation::Json>, int> readJsonLines(const fs::path& path) {
  std::vector<foundation::Json> lines;
  for (const fs::path& file : {JsonLinesFile::rotatedPath(path), path}) {
    auto bytes = foundation::readWholeFile(file);
    if (!bytes) {
      if (bytes.error() == ENOENT) continue;
      return std::unexpected(bytes.error());
    }
    std::string_view rest = *bytes;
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
