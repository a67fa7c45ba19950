#include "browser_provider/approvals/upload/browser_upload_selected_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <set>

#include "browser_provider/approvals/upload/browser_upload_failure.hpp"

namespace browser_provider {

namespace {

constexpr std::size_t kMinimumPathBytes = 2;
constexpr std::size_t kMaximumPathBytes = 4'096;
constexpr std::size_t kMaximumNameBytes = 1'024;

std::optional<std::string> canonicalPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

}  // namespace

std::expected<BrowserProgramResolvedUploadFile, BrowserProgramFailure> validateSelectedFile(std::string_view path) {
  if (path.size() < kMinimumPathBytes || path.size() > kMaximumPathBytes || !path.starts_with('/') ||
      path.find('\0') != std::string_view::npos) {
    return selectionInvalid("selected-path-invalid");
  }
  const std::string selected(path);
  struct stat own {};
  if (::lstat(selected.c_str(), &own) != 0 || S_ISLNK(own.st_mode)) {
    return selectionInvalid("selected-file-symlink-or-unavailable");
  }
  const auto canonical = canonicalPath(selected);
  if (!canonical) return selectionInvalid("selected-file-canonicalization-failed");
  struct stat status {};
  if (::stat(canonical->c_str(), &status) != 0 || !S_ISREG(status.st_mode) || ::access(canonical->c_str(), R_OK) != 0 ||
      status.st_size < 0) {
    return selectionInvalid("selected-file-not-readable-regular-file");
  }
  const std::string name = canonical->substr(canonical->rfind('/') + 1);
  if (name.empty() || name.size() > kMaximumNameBytes) return selectionInvalid("selected-name-invalid");
  return BrowserProgramResolvedUploadFile{.path = *canonical,
                                          .name = name,
                                          .byteCount = static_cast<std::int64_t>(status.st_size),
                                          .device = static_cast<std::uint64_t>(status.st_dev),
                                          .inode = static_cast<std::uint64_t>(status.st_ino),
                                          .modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec),
                                          .modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

std::expected<std::vector<BrowserProgramResolvedUploadFile>, BrowserProgramFailure> resolveSelectedFiles(
    const std::vector<std::string>& paths) {
  std::vector<BrowserProgramResolvedUploadFile> files;
  std::set<std::string, std::less<>> seen;
  for (const auto& path : paths) {
    auto file = validateSelectedFile(path);
    if (!file) return std::unexpected(std::move(file.error()));
    if (!seen.insert(file->path).second) return selectionInvalid("duplicate-selected-file");
    files.push_back(std::move(*file));
  }
  return files;
}

}  // namespace browser_provider
