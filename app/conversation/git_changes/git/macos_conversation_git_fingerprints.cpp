// The fingerprints and file summaries of MacOSConversationGitChanges.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "app/conversation/git_changes/git/macos_conversation_git_changes.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/text/errno_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using FingerprintFailureKind = ConversationGitChangeFailureKind;

std::vector<std::string> pathComponents(std::string_view path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) components.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

ConversationGitChangeError fingerprintFileError(const std::string& what, const std::filesystem::path& path, int error) {
  return ConversationGitChangeError::other("cannot " + what + " " + path.string() + ": " + foundation::errnoText(error));
}

// An item that is there but is not what the walk needs: unsupportedFile; anything else the call's error.
ConversationGitChangeError openFailure(int directory, const std::string& component, const std::filesystem::path& path,
                                       int error) {
  struct stat status {};
  if ((error == ELOOP || error == ENOTDIR || error == ENXIO || error == EISDIR) &&
      ::fstatat(directory, component.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    return FingerprintFailureKind::unsupportedFile;
  }
  return fingerprintFileError("open", path, error);
}

std::optional<std::int64_t> countOf(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char character : text) {
    if (character < '0' || character > '9' || value > (INT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + (character - '0');
  }
  return value;
}

}  // namespace

MacOSConversationGitChanges::Result<MacOSConversationGitChanges::FingerprintTable>
MacOSConversationGitChanges::fingerprints(const std::vector<std::string>& paths, const std::filesystem::path& root) {
  FingerprintTable table;
  std::uintmax_t total = 0;
  for (const std::string& path : paths) {
    const std::vector<std::string> components = pathComponents(path);
    if (components.empty()) return std::unexpected(FingerprintFailureKind::unsupportedFile);
    // Each step is opened from the folder before it without following a link, so nothing can be
    // swapped in between the checks and the read.
    foundation::UniqueDescriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) return std::unexpected(fingerprintFileError("open", root, errno));
    std::filesystem::path reached = root;
    bool missing = false;
    for (std::size_t index = 0; index + 1 < components.size() && !missing; ++index) {
      reached /= components[index];
      foundation::UniqueDescriptor next(
          ::openat(folder.get(), components[index].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.isOpen()) {
        if (errno == ENOENT) {
          missing = true;
          break;
        }
        return std::unexpected(openFailure(folder.get(), components[index], reached, errno));
      }
      struct stat nested {};
      if (::fstatat(next.get(), ".git", &nested, AT_SYMLINK_NOFOLLOW) == 0) {
        return std::unexpected(FingerprintFailureKind::outsideRepository);
      }
      folder = std::move(next);
    }
    if (missing) continue;
    reached /= components.back();
    foundation::UniqueDescriptor file(
        ::openat(folder.get(), components.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.isOpen()) {
      if (errno == ENOENT) continue;
      return std::unexpected(openFailure(folder.get(), components.back(), reached, errno));
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return std::unexpected(fingerprintFileError("inspect", reached, errno));
    if (!S_ISREG(status.st_mode)) return std::unexpected(FingerprintFailureKind::unsupportedFile);
    const auto size = static_cast<std::uintmax_t>(status.st_size);
    if (size > largestFingerprintedFileByteCount || total + size > largestFingerprintedTotalByteCount) {
      return std::unexpected(FingerprintFailureKind::resourceLimit);
    }
    total += size;
    auto contents = foundation::readRegularFile(file.get(), reached, largestFingerprintedFileByteCount);
    if (!contents) {
      if (contents.error().kind == foundation::FileReadFailure::Kind::tooLarge) {
        return std::unexpected(FingerprintFailureKind::resourceLimit);
      }
      return std::unexpected(ConversationGitChangeError::other(contents.error().describe()));
    }
    table.emplace(path, Fingerprint{foundation::sha256Hex(contents->bytes),
                                    static_cast<std::uint32_t>(status.st_mode & 07777)});
  }
  return table;
}

MacOSConversationGitChanges::Result<std::vector<ConversationGitFileSummary>> MacOSConversationGitChanges::fileSummaries(
    std::string_view output, const std::string& root, const std::set<std::string>& paths) {
  if (!foundation::text::isValidUTF8(output)) return std::unexpected(FingerprintFailureKind::unsupportedFile);
  std::vector<std::string_view> components;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = output.find('\0', start);
    components.push_back(output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::vector<ConversationGitFileSummary> summaries;
  if (components.size() < 2) return summaries;
  const ConversationGitChangeError malformed(FingerprintFailureKind::invalidHistory);
  for (std::size_t index = 0; index + 1 < components.size(); index += 3) {
    const std::string_view counts = components[index];
    const std::size_t firstTab = counts.find('\t');
    const std::size_t secondTab = firstTab == std::string_view::npos ? firstTab : counts.find('\t', firstTab + 1);
    if (secondTab == std::string_view::npos || secondTab + 1 != counts.size()) return std::unexpected(malformed);
    if (index + 2 >= components.size()) return std::unexpected(malformed);
    const std::string_view oldName = components[index + 1];
    const std::string_view newName = components[index + 2];
    if (oldName != "/dev/null" && !oldName.starts_with("after/")) return std::unexpected(malformed);
    std::string path;
    if (newName == "/dev/null") {
      path = std::string(oldName.substr(6));
    } else {
      if (!newName.starts_with("before/")) return std::unexpected(malformed);
      path = std::string(newName.substr(7));
    }
    if (!paths.contains(path)) return std::unexpected(malformed);
    if (oldName != "/dev/null" && oldName.substr(6) != path) return std::unexpected(malformed);
    summaries.push_back({root == "/" ? "/" + path : root + "/" + path, countOf(counts.substr(0, firstTab)),
                         countOf(counts.substr(firstTab + 1, secondTab - firstTab - 1))});
  }
  return summaries;
}

}  // namespace wayfern
