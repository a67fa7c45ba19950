#include "libs/code_identity/file_digest_cache.hpp"

namespace wayfern {
namespace {

// Far more files than a package holds: beyond it the cache starts over rather than grow.
constexpr std::size_t kLargestCache = 4096;

}  // namespace

std::expected<std::string, foundation::FileDigestFailure> FileDigestCache::digestOfOpenFile(
    int descriptor, const std::filesystem::path& path) {
  struct ::stat status {};
  if (::fstat(descriptor, &status) != 0) return foundation::sha256HexOfOpenFile(descriptor, path);
  const Key key{status.st_dev,          status.st_ino,           status.st_size,          status.st_mtim.tv_sec,
                status.st_mtim.tv_nsec, status.st_ctim.tv_sec,   status.st_ctim.tv_nsec};
  {
    const std::lock_guard lock(mutex_);
    if (const auto known = digests_.find(key); known != digests_.end()) return known->second;
  }
  auto digest = foundation::sha256HexOfOpenFile(descriptor, path);
  if (!digest) return digest;
  // Kept only when nothing changed the file while it was read.
  struct ::stat after {};
  if (::fstat(descriptor, &after) != 0 || after.st_ctim.tv_sec != status.st_ctim.tv_sec ||
      after.st_ctim.tv_nsec != status.st_ctim.tv_nsec || after.st_size != status.st_size) {
    return digest;
  }
  const std::lock_guard lock(mutex_);
  ++filesRead_;
  if (digests_.size() >= kLargestCache) digests_.clear();
  digests_.emplace(key, *digest);
  return digest;
}

std::size_t FileDigestCache::filesRead() const {
  const std::lock_guard lock(mutex_);
  return filesRead_;
}

}  // namespace wayfern
