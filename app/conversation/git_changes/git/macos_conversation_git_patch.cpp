#include "app/conversation/git_changes/git/macos_conversation_git_patch.hpp"

#include <algorithm>
#include <cstdio>

#include "app/agent_runtime/process/launch/standardized_file_path.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using PatchFailureKind = ConversationGitChangeFailureKind;

bool isGitDataName(std::string_view component) { return foundation::text::lowercased(component) == ".git"; }

std::string wholeFilePatch(const std::string& header, bool added, const std::string& source,
                           const std::string& destination, const std::string& content) {
  using Patch = MacOSConversationGitPatch;
  std::string text = header + (added ? "new file mode 100644\n" : "deleted file mode 100644\n");
  if (content.empty()) return text;
  std::size_t lineCount = 0;
  for (const char character : content) lineCount += character == '\n' ? 1 : 0;
  const bool endsWithLineFeed = content.back() == '\n';
  if (!endsWithLineFeed) ++lineCount;
  if (added) {
    text += "--- /dev/null\n+++ " + Patch::quotedPath("b/" + destination) + "\n@@ -0,0 +1," +
            std::to_string(lineCount) + " @@\n";
  } else {
    text += "--- " + Patch::quotedPath("a/" + source) + "\n+++ /dev/null\n@@ -1," + std::to_string(lineCount) +
            " +0,0 @@\n";
  }
  const char sign = added ? '+' : '-';
  std::size_t start = 0;
  for (std::size_t line = 0; line < lineCount; ++line) {
    const std::size_t end = content.find('\n', start);
    text += sign;
    text.append(content, start, end == std::string::npos ? std::string::npos : end - start);
    text += '\n';
    start = end == std::string::npos ? content.size() : end + 1;
  }
  if (!endsWithLineFeed) text += "\\ No newline at end of file\n";
  return text;
}

bool holdsOnlyWhiteSpace(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

}  // namespace

std::string resolvedConversationChangePath(std::string_view path, std::string_view cwd) {
  if (path.starts_with("/")) return standardizedFilePath(path);
  return standardizedFilePath(std::string(cwd) + "/" + std::string(path));
}

std::expected<std::string, ConversationGitChangeFailure> MacOSConversationGitPatch::relativePath(
    std::string_view path) const {
  const std::string resolved = resolvedConversationChangePath(path, cwd);
  const std::string prefix = repository == "/" ? "/" : repository + "/";
  if (!resolved.starts_with(prefix)) return std::unexpected(PatchFailureKind::outsideRepository);
  std::string relative = resolved.substr(prefix.size());
  if (relative.empty() || relative.find('\0') != std::string::npos) {
    return std::unexpected(PatchFailureKind::unsupportedFile);
  }
  std::size_t start = 0;
  while (start <= relative.size()) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    if (isGitDataName(std::string_view(relative).substr(start, end - start))) {
      return std::unexpected(PatchFailureKind::unsupportedFile);
    }
    start = end + 1;
  }
  return relative;
}

std::string MacOSConversationGitPatch::quotedPath(std::string_view path) {
  std::string quoted = "\"";
  for (const char character : path) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += character;
    } else if (byte >= 0x20 && byte <= 0x7e) {
      quoted += character;
    } else {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", byte);
      quoted += octal;
    }
  }
  return quoted + "\"";
}

std::expected<std::string, ConversationGitChangeFailure> MacOSConversationGitPatch::text(
    const ConversationRuntimeFileChange& change) const {
  auto source = relativePath(change.path);
  if (!source) return std::unexpected(source.error());
  std::string destination = *source;
  if (change.kind.move_path) {
    auto moved = relativePath(*change.kind.move_path);
    if (!moved) return std::unexpected(moved.error());
    destination = *moved;
  }
  const std::string header = "diff --git " + quotedPath("a/" + *source) + " " + quotedPath("b/" + destination) + "\n";
  if (change.kind.type == "add") return wholeFilePatch(header, true, *source, destination, change.diff);
  if (change.kind.type == "delete") return wholeFilePatch(header, false, *source, destination, change.diff);
  if (change.kind.type != "update") return std::unexpected(PatchFailureKind::invalidHistory);

  std::string_view body = change.diff;
  if (change.kind.move_path) {
    const std::string ending = "\n\nMoved to: " + *change.kind.move_path;
    if (!body.ends_with(ending)) return std::unexpected(PatchFailureKind::invalidHistory);
    body.remove_suffix(ending.size());
  }
  const std::string renameBlock =
      *source == destination ? "" : "rename from " + quotedPath(*source) + "\nrename to " + quotedPath(destination) + "\n";
  std::size_t hunks = std::string_view::npos;
  if (body.starts_with("@@ ")) {
    hunks = 0;
  } else if (const std::size_t found = body.find("\n@@ "); found != std::string_view::npos) {
    hunks = found + 1;
  }
  if (hunks == std::string_view::npos) {
    if (*source != destination && holdsOnlyWhiteSpace(body)) return header + "similarity index 100%\n" + renameBlock;
    return std::unexpected(PatchFailureKind::invalidHistory);
  }
  std::string text = header + renameBlock + "--- " + quotedPath("a/" + *source) + "\n+++ " +
                     quotedPath("b/" + destination) + "\n" + std::string(body.substr(hunks));
  if (!text.ends_with('\n')) text += '\n';
  return text;
}

}  // namespace wayfern
