#pragma once
// Maps between applications and their agent workspace folders (root / application / workspace): the
// folders of one application, and the application of one workspace path. The history services reach
// the resolver through `ConversationHistoryWorkspaceResolver`, which is unavailable when the workspaces
// root could not be located at start-up.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "app/agent_runtime/history_projection/conversation_history_application_identifier.hpp"
#include "app/agent_runtime/history_projection/conversation_history_workspace_resolution_failure.hpp"

namespace wayfern {

class ConversationHistoryWorkspaceResolving {
 public:
  virtual ~ConversationHistoryWorkspaceResolving() = default;
  // The application's workspace folders, links resolved, sorted by path; empty without a folder.
  virtual std::expected<std::vector<std::filesystem::path>, ConversationHistoryWorkspaceResolutionFailure>
  workspaceURLs(const ConversationHistoryApplicationIdentifier& application) const = 0;
  // The application whose workspace holds `workspace`; nothing outside the workspaces root.
  virtual std::expected<std::optional<ConversationHistoryApplicationIdentifier>,
                        ConversationHistoryWorkspaceResolutionFailure>
  applicationIdentifier(const std::filesystem::path& workspace) const = 0;
};

// The file-system resolver. Stateless apart from its root, so it is safe to call from any thread.
class FileSystemConversationHistoryWorkspaceResolver final : public ConversationHistoryWorkspaceResolving {
 public:
  // Resolves the root's symbolic links once.
  explicit FileSystemConversationHistoryWorkspaceResolver(const std::filesystem::path& root);

  std::expected<std::vector<std::filesystem::path>, ConversationHistoryWorkspaceResolutionFailure> workspaceURLs(
      const ConversationHistoryApplicationIdentifier& application) const override;
  std::expected<std::optional<ConversationHistoryApplicationIdentifier>, ConversationHistoryWorkspaceResolutionFailure>
  applicationIdentifier(const std::filesystem::path& workspace) const override;

 private:
  std::filesystem::path root_;
};

class ConversationHistoryWorkspaceResolver {
 public:
  static ConversationHistoryWorkspaceResolver available(std::shared_ptr<const ConversationHistoryWorkspaceResolving> resolver) {
    return ConversationHistoryWorkspaceResolver(std::move(resolver));
  }
  static ConversationHistoryWorkspaceResolver unavailable(ConversationHistoryWorkspaceResolutionFailure failure) {
    return ConversationHistoryWorkspaceResolver(std::move(failure));
  }

  // The resolver's answer, or the stored failure when it is unavailable.
  std::expected<std::vector<std::filesystem::path>, ConversationHistoryWorkspaceResolutionFailure> workspaceURLs(
      const ConversationHistoryApplicationIdentifier& application) const;
  std::expected<std::optional<ConversationHistoryApplicationIdentifier>, ConversationHistoryWorkspaceResolutionFailure>
  applicationIdentifier(const std::filesystem::path& workspace) const;

 private:
  using State = std::variant<std::shared_ptr<const ConversationHistoryWorkspaceResolving>,
                             ConversationHistoryWorkspaceResolutionFailure>;
  explicit ConversationHistoryWorkspaceResolver(State state) : state_(std::move(state)) {}
  State state_;
};

}  // namespace wayfern
