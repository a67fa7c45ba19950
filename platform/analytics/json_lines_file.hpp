#pragma once
// An append-only file of JSON lines with a size bound. When a line would take the file past its
// bound, the file becomes the rotated file "<name>.1" (replacing the older one) and a new file
// starts, so the pair never holds much more than twice the bound.
//
// A line is in the file whole or not at all: it goes out in one write of the descriptor opened with
// O_APPEND; a write the kernel cuts short (a full disk) is cut off again; a line left without its
// line feed by a crash during the write is removed when the file is next opened, and readers never
// count it. One writer per file: the process that owns the store.
//
// Sending takes the rotated file, which writing is done with (closing the current one first when
// there is none), and afterwards leaves only the lines not yet sent: a copy of them replaces the
// rotated file in one rename, or the file goes when nothing is left. Appends wait only for renames,
// never for reading or copying.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/json/json.hpp"

namespace platform {

class JsonLinesFile {
 public:
  // The content of the rotated file when it was taken for sending, and that file, held open so that
  // its identity cannot pass to a newer file.
  struct ClosedLines {
    std::string bytes;
    foundation::UniqueDescriptor file{-1};
  };

  JsonLinesFile(std::filesystem::path path, std::uint64_t maximumBytes);

  // Appends `line` and a line feed; `line` holds no line feed. Fails with a system error number; the
  // file is then as it was. The file is created (mode 0600) on first use; an existing file must be a
  // regular file of this user.
  std::expected<void, int> append(std::string_view line);

  // The rotated file for sending. When there is none and the current file holds a line, the current
  // file becomes the rotated one first. Nothing when no line is waiting.
  std::expected<std::optional<ClosedLines>, int> takeClosedLines();
  // Leaves `rest`, the lines of `taken` not sent yet, as the rotated file, or removes the file when
  // `rest` is empty. False, with nothing changed, when a rotation has replaced the taken file since
  // (the bound dropped what was left of it). `taken` then names the file that holds `rest`.
  std::expected<bool, int> keepOnly(ClosedLines& taken, std::string_view rest);

  static std::filesystem::path rotatedPath(const std::filesystem::path& path);

 private:
  std::expected<void, int> openIfNeeded();
  std::expected<void, int> rotate();
  std::expected<bool, int> replaceTakenFile(const ClosedLines& taken, const std::filesystem::path* replacement);
  std::filesystem::path restPath() const;

  std::mutex mutex_;  // the descriptor, the size and every rename of the two files
  std::filesystem::path path_;
  std::uint64_t maximumBytes_;
  std::optional<foundation::UniqueDescriptor> descriptor_;
  std::uint64_t size_ = 0;
};

// Every complete line of the rotated file, then of the file, read as JSON; a line that does not read
// is skipped, and so is a last line without its line feed. Missing files hold no lines; a symbolic
// link or a file over 64 MiB fails the read.
std::expected<std::vector<foundation::Json>, int> readJsonLines(const std::filesystem::path& path);

}  // namespace platform
