#include "app/conversation/history_catalog/conversation_history_workspace_resolver.hpp"

#include <algorithm>
#include <system_error>

namespace wayfern {
namespace {

using ResolutionFailure = ConversationHistoryWorkspaceResolutionFailure;

// True when `path` lies strictly below `directory` (both without trailing separators).
bool liesBelow(const std::filesystem::path& path, const std::filesystem::path& directory) {
  const std::string& text = path.native();
  const std::string& prefix = directory.native();
  return text.size() > prefix.size() + 1 && text.starts_with(prefix) && text[prefix.size()] == '/';
}

std::int64_t codeOf(const std::error_code& error) { return static_cast<std::int64_t>(error.value()); }

}  // namespace

FileSystemConversationHistoryWorkspaceResolver::FileSystemConversationHistoryWorkspaceResolver(
    const std::filesystem::path& root) {
  std::error_code ignored;
  root_ = std::filesystem::weakly_canonical(root, ignored);
  if (root_.empty()) root_ = root.lexically_normal();
}

std::expected<std::vector<std::filesystem::path>, ResolutionFailure> FileSystemConversationHistoryWorkspaceResolver::workspaceURLs(
    const ConversationHistoryApplicationIdentifier& application) const {
  const std::filesystem::path folder = root_ / application.rawValue();
  std::error_code error;
  const std::filesystem::path resolvedFolder = std::filesystem::canonical(folder, error);
  if (error == std::errc::no_such_file_or_directory) return std::vector<std::filesystem::path>{};
  if (error) return std::unexpected(ResolutionFailure::directoryReadFailed(codeOf(error)));
  // An application folder that is itself a link could list folders anywhere: refuse it.
  if (resolvedFolder != folder) return std::unexpected(ResolutionFailure::workspaceEscapesApplicationDirectory(application.rawValue()));

  std::filesystem::directory_iterator entries(resolvedFolder, error);
  if (error) return std::unexpected(ResolutionFailure::directoryReadFailed(codeOf(error)));
  std::vector<std::filesystem::path> workspaces;
  for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) return std::unexpected(ResolutionFailure::directoryReadFailed(codeOf(error)));
    const std::string name = entries->path().filename().string();
    if (name.starts_with('.')) continue;
    const bool isDirectory = entries->is_directory(error);
    if (error && error != std::errc::no_such_file_or_directory) {
      return std::unexpected(ResolutionFailure::directoryReadFailed(codeOf(error)));
    }
    if (!isDirectory) return std::unexpected(ResolutionFailure::nonDirectoryEntry(name));
    const std::filesystem::path resolved = std::filesystem::canonical(entries->path(), error);
    if (error) return std::unexpected(ResolutionFailure::directoryReadFailed(codeOf(error)));
    if (!liesBelow(resolved, resolvedFolder)) return std::unexpected(ResolutionFailure::workspaceEscapesApplicationDirectory(name));
    workspaces.push_back(resolved);
  }
  if (error) return std::unexpected(ResolutionFailure::directoryReadFailed(codeOf(error)));
  std::sort(workspaces.begin(), workspaces.end(),
            [](const auto& a, const auto& b) { return a.native() < b.native(); });
  return workspaces;
}

std::expected<std::optional<ConversationHistoryApplicationIdentifier>, ResolutionFailure>
FileSystemConversationHistoryWorkspaceResolver::applicationIdentifier(const std::filesystem::path& workspace) const {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(workspace, error);
  if (error) resolved = workspace.lexically_normal();
  std::string text = resolved.native();
  while (text.size() > 1 && text.ends_with('/')) text.pop_back();
  if (!liesBelow(std::filesystem::path(text), root_)) return std::nullopt;

  const std::string rest = text.substr(root_.native().size() + 1);
  const std::size_t separator = rest.find('/');
  const bool twoPieces = separator != std::string::npos && separator > 0 && separator + 1 < rest.size() &&
                         rest.find('/', separator + 1) == std::string::npos;
  if (!twoPieces) return std::unexpected(ResolutionFailure::workspaceLayoutInvalid(rest));
  const std::string component = rest.substr(0, separator);
  auto identifier = ConversationHistoryApplicationIdentifier::init(component);
  if (!identifier) return std::unexpected(ResolutionFailure::applicationIdentifierInvalid(component, identifier.error()));
  return std::optional(std::move(*identifier));
}

std::expected<std::vector<std::filesystem::path>, ResolutionFailure> ConversationHistoryWorkspaceResolver::workspaceURLs(
    const ConversationHistoryApplicationIdentifier& application) const {
  if (const auto* failure = std::get_if<ResolutionFailure>(&state_)) return std::unexpected(*failure);
  return std::get<0>(state_)->workspaceURLs(application);
}

std::expected<std::optional<ConversationHistoryApplicationIdentifier>, ResolutionFailure>
ConversationHistoryWorkspaceResolver::applicationIdentifier(const std::filesystem::path& workspace) const {
  if (const auto* failure = std::get_if<ResolutionFailure>(&state_)) return std::unexpected(*failure);
  return std::get<0>(state_)->applicationIdentifier(workspace);
}

}  // namespace wayfern
