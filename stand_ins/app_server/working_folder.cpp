#include "stand_ins/app_server/working_folder.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"

namespace stand_in {
namespace {

using foundation::Json;
using foundation::JsonObject;

// A notes file the stand-in appends to stays far below this.
constexpr std::size_t kLargestEditedFileBytes = std::size_t{1} << 20;
constexpr std::size_t kLargestListedEntryCount = 200;

std::size_t lineCount(std::string_view text) {
  const auto feeds = static_cast<std::size_t>(std::ranges::count(text, '\n'));
  return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

std::string lineRange(std::size_t count) { return count == 0 ? "0,0" : "1," + std::to_string(count); }

// The lines of `text`, each after `sign`, the last one marked when it has no line feed.
void appendHunkSide(std::string& hunk, char sign, std::string_view text) {
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    hunk += sign;
    if (end == std::string_view::npos) {
      hunk.append(text.substr(start));
      hunk += "\n\\ No newline at end of file\n";
      return;
    }
    hunk.append(text.substr(start, end - start + 1));
    start = end + 1;
  }
}

// One hunk that replaces every line of `before` with every line of `after`: always applicable, in
// either direction, to exactly that content.
std::string replacementHunk(std::string_view before, std::string_view after) {
  std::string hunk = "@@ -" + lineRange(lineCount(before)) + " +" + lineRange(lineCount(after)) + " @@\n";
  appendHunkSide(hunk, '-', before);
  appendHunkSide(hunk, '+', after);
  return hunk;
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

bool inGitWorkingTree(const std::filesystem::path& folder) {
  if (!folder.is_absolute()) return false;
  std::error_code error;
  for (std::filesystem::path current = folder.lexically_normal();; current = current.parent_path()) {
    if (std::filesystem::exists(current / ".git", error)) return true;
    if (current == current.root_path()) return false;
  }
}

std::expected<Json, std::string> applyFolderEdit(const std::filesystem::path& folder, const FolderEdit& edit) {
  const std::filesystem::path file = folder / edit.fileName;
  auto existing = foundation::readRegularFile(file, kLargestEditedFileBytes, foundation::SymbolicLinks::refuse);
  const bool created = !existing && existing.error().kind == foundation::FileReadFailure::Kind::notFound;
  if (!existing && !created) return std::unexpected(existing.error().describe());
  const std::string before = created ? std::string() : existing->bytes;
  std::string after = before;
  if (!after.empty() && after.back() != '\n') after += '\n';
  if (created) after += joinedLines(edit.createdLines);
  after += joinedLines(edit.appendedLines);
  const ::mode_t mode = created ? 0644 : existing->status.st_mode & 07777;
  if (auto written = foundation::writeFileAtomically(file, after, {.mode = mode}); !written) {
    return std::unexpected(written.error().describe());
  }
  return Json(JsonObject{{"diff", Json(created ? after : replacementHunk(before, after))},
                         {"kind", JsonObject{{"type", Json(created ? "add" : "update")}}},
                         {"path", Json(edit.fileName)}});
}

FolderListing listFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end; entries.increment(error)) {
    names.push_back(entries->path().filename().string());
  }
  if (error) return {"ls: cannot open directory '" + folder.string() + "': " + error.message() + "\n", 2};
  std::ranges::sort(names);
  FolderListing listing;
  for (std::size_t index = 0; index < names.size() && index < kLargestListedEntryCount; ++index) listing.output += names[index] + "\n";
  if (names.size() > kLargestListedEntryCount) {
    listing.output += "… and " + std::to_string(names.size() - kLargestListedEntryCount) + " more\n";
  }
  return listing;
}

}  // namespace stand_in
