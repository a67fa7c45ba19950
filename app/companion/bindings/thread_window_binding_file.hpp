#pragma once
// The binding file's bytes on disk: read whole with a size limit, and replaced whole and atomically.
// The file is created with mode 0600 and the folders made for it with mode 0700: it ties conversations
// to other applications' windows, which no other user of the machine should read. Folders that exist
// already are used as they are, and nothing here ever repairs, moves or removes a file.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ThreadWindowBindingFileFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Kind,
    directoryCreationFailed,
    readFailed,
    writeFailed,
    // Above kMaximumBindingFileBytes: refused before any parsing.
    tooLarge
  );

  Kind kind;
  std::int64_t code = 0;  // the system's error number; 0 for tooLarge

  friend bool operator==(const ThreadWindowBindingFileFailure&, const ThreadWindowBindingFileFailure&) = default;
};

inline constexpr std::size_t kMaximumBindingFileBytes = std::size_t{16} << 20;

class ThreadWindowBindingFile {
 public:
  // The read and write seams are the real ones unless a test brings reads or writes that fail as only
  // the file system can.
  explicit ThreadWindowBindingFile(std::filesystem::path fileURL, foundation::AtomicFileWriter writeFile = {},
                                   foundation::RegularFileReader readFile = {});

  const std::filesystem::path& fileURL() const { return fileURL_; }

  // The whole file; nothing when there is no file at the path (also when a folder of the path is a file).
  std::expected<std::optional<std::string>, ThreadWindowBindingFileFailure> read() const;

  // Creates the missing folders, then replaces the file in one rename; on failure the previous file
  // is left as it was.
  std::expected<void, ThreadWindowBindingFileFailure> write(std::string_view bytes) const;

 private:
  std::filesystem::path fileURL_;
  foundation::AtomicFileWriter writeFile_;
  foundation::RegularFileReader readFile_;
};

}  // namespace wayfern
