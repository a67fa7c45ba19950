#include "app/conversation/desktop_services/file_access/macos_conversation_local_file_access.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <regex>

#include "app/conversation/desktop_services/file_access/conversation_file_access_url.hpp"
#include "app/conversation/desktop_services/file_access/conversation_file_icon.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using LocalFileFailure = MacOSConversationLocalFileAccessFailure;

std::unexpected<LocalFileFailure> localFileRefusal(LocalFileFailure::Case kind) {
  return std::unexpected(LocalFileFailure{kind, std::nullopt});
}

// The path with its symbolic links resolved, or the error number.
std::expected<std::string, int> realPathOf(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::unexpected(errno);
  return std::string(resolved.get());
}

}  // namespace

std::vector<std::string> MacOSConversationLocalFileAccess::pathCandidates(std::string_view path) {
  std::vector<std::string> candidates{std::string(path)};
  static const std::regex lineSuffix(R"(:\d+(?::\d+)?$)");
  std::match_results<std::string_view::const_iterator> match;
  if (std::regex_search(path.begin(), path.end(), match, lineSuffix)) {
    candidates.emplace_back(path.substr(0, static_cast<std::size_t>(match.position(0))));
  }
  return candidates;
}

std::expected<MacOSConversationLocalFileAccess::ResolvedFile, LocalFileFailure>
MacOSConversationLocalFileAccess::resolve(std::string_view path) const {
  if (!isConversationAbsolutePath(path) || path.starts_with("//") ||
      foundation::text::graphemeCount(path) > kMaximumPathCharacters) {
    return localFileRefusal(LocalFileFailure::Case::invalidPath);
  }
  int lastError = ENOENT;
  for (const auto& candidate : pathCandidates(path)) {
    const std::string standardized = standardizeConversationFilePath(candidate);
    struct stat own {};
    if (::lstat(standardized.c_str(), &own) != 0) {
      lastError = errno;
      continue;
    }
    if (!S_ISREG(own.st_mode) && !S_ISDIR(own.st_mode) && !S_ISLNK(own.st_mode)) {
      return localFileRefusal(LocalFileFailure::Case::fileIdentityUnsupported);
    }
    const auto resolved = realPathOf(standardized);
    struct stat target {};
    if (!resolved) {
      lastError = resolved.error();
      continue;
    }
    if (::stat(resolved->c_str(), &target) != 0) {
      lastError = errno;
      continue;
    }
    // This desktop has no file packages: every folder is a folder.
    if (S_ISDIR(target.st_mode)) return ResolvedFile{*resolved, MacOSConversationLocalFileKind::folder};
    if (S_ISREG(target.st_mode)) return ResolvedFile{*resolved, MacOSConversationLocalFileKind::file};
    return localFileRefusal(LocalFileFailure::Case::fileIdentityUnsupported);
  }
  return std::unexpected(LocalFileFailure{LocalFileFailure::Case::fileUnavailable, lastError});
}

std::expected<ConversationSchemeResponse, LocalFileFailure> MacOSConversationLocalFileAccess::loadIcon(
    std::string_view url) const {
  const auto token = conversationFileAccessURLComponent(url, kScheme, "icon");
  if (!token) return localFileRefusal(LocalFileFailure::Case::invalidIconRequest);
  const auto path = decodeConversationPathToken(*token, true);
  if (!path) return localFileRefusal(LocalFileFailure::Case::invalidIconToken);
  const auto resolved = resolve(*path);
  if (!resolved) return std::unexpected(resolved.error());
  auto png = renderConversationFileIconPNG(resolved->path.string(), kIconSide, kMaximumIconBytes);
  if (!png) return localFileRefusal(LocalFileFailure::Case::iconRenderingFailed);
  return ConversationSchemeResponse{"image/png", std::move(*png)};
}

int MacOSConversationLocalFileAccess::errorCode(const LocalFileFailure& failure) {
  switch (failure.kind) {
    case LocalFileFailure::Case::invalidIconRequest: return 1;
    case LocalFileFailure::Case::invalidPath:
    case LocalFileFailure::Case::invalidIconToken: return 2;
    case LocalFileFailure::Case::fileUnavailable: return 5;
    case LocalFileFailure::Case::fileIdentityUnsupported: return 6;
    case LocalFileFailure::Case::iconRenderingFailed: return 7;
    case LocalFileFailure::Case::systemOpenRejected: return 8;
    case LocalFileFailure::Case::invalidMenuRequest: return 9;
    case LocalFileFailure::Case::clipboardWriteRejected: return 10;
  }
  return 1;
}

}  // namespace wayfern
