#pragma once
// SHA-256 digests of files already checked, kept by what identifies a file's content without reading
// it: device, inode, size, and the modification and status-change times. Any write changes the
// status-change time, which no user can set back, so a file written since gives another key and is read
// again. Copies of a check share one cache; it is safe to use from several threads.
#include <sys/stat.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "foundation/crypto/sha256.hpp"

namespace wayfern {

class FileDigestCache {
 public:
  // The digest of the open file, read only when this cache does not know its key yet.
  std::expected<std::string, foundation::FileDigestFailure> digestOfOpenFile(int descriptor,
                                                                            const std::filesystem::path& path);
  // A digest its caller read itself, from a file whose status was `status` before and after that read:
  // a later check of the file, while it stays unchanged, uses it instead of reading the file again.
  void remember(const struct ::stat& status, std::string digest);
  // How many files were read so far: for tests of the cache itself.
  std::size_t filesRead() const;

 private:
  using Key = std::tuple<std::uint64_t, std::uint64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t>;
  static Key keyOf(const struct ::stat& status);
  void keep(const Key& key, std::string digest);  // with mutex_ held

  mutable std::mutex mutex_;
  std::map<Key, std::string> digests_;
  std::size_t filesRead_ = 0;
};

}  // namespace wayfern
