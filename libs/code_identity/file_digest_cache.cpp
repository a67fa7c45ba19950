#include "libs/code_identity/file_digest_cache.hpp"

namespace wayfern {
namespace {

// Far more files than a package holds: beyond it the cache starts over rather than grow.
constexpr std::size_t kLargestCache = 4096;

}  // namespace

FileDigestCache::Key FileDigestCache::keyOf(const struct ::stat& status) {
  return {status.st_dev,          status.st_ino,         status.st_size,        status.st_mtim.tv_sec,
          status.st_mtim.tv_nsec, status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
}

void FileDigestCache::keep(const Key& key, std::string digest) {
  if (digests_.size() >= kLargestCache) digests_.clear();
  digests_.emplace(key, std::move(digest));
}

std::expected<std::string, foundation::FileDigestFailure> FileDigestCache::digestOfOpenFile(
    int descriptor, const std::filesystem::path& path) {
  struct ::stat status {};
  if (::fstat(descriptor, &status) != 0) return foundation::sha256HexOfOpenFile(descriptor, path);
  const Key key = keyOf(status);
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
  keep(key, *digest);
  return digest;
}

void FileDigestCache::remember(const struct ::stat& status, std::string digest) {
  const std::lock_guard lock(mutex_);
  keep(keyOf(status), std::move(digest));
}

std::size_t FileDigestCache::filesRead() const {
  const std::lock_guard lock(mutex_);
  return filesRead_;
}

}  // namespace wayfern
