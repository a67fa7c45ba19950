#pragma once
// One file the user picked for an upload, as it was when it was checked.
#include <cstdint>
#include <string>

namespace browser_provider {

struct BrowserProgramResolvedUploadFile {
  std::string path;  // canonical absolute path, links resolved
  std::string name;  // last component of `path`
  std::int64_t byteCount = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  friend bool operator==(const BrowserProgramResolvedUploadFile&, const BrowserProgramResolvedUploadFile&) = default;
};

}  // namespace browser_provider
