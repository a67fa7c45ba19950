#pragma once
// The git change groups of one conversation page: places every selected change of a turn in the git
// repository that holds it, prepares one group per repository through its MacOSConversationGitChanges,
// and gathers what cannot be placed into "unavailable" groups by reason. The preparation objects stay
// registered under "<thread>:<turn>:<group id>" for the page's later apply, for the life of the page.
// Used on one executor (the main context).
#include <cstddef>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/git_changes/git/conversation_git_change_group.hpp"
#include "app/conversation/git_changes/git/macos_conversation_git_changes.hpp"
#include "app/conversation/git_changes/git/macos_conversation_git_process.hpp"

namespace wayfern {

class MacOSConversationGitChangeGroups : public std::enable_shared_from_this<MacOSConversationGitChangeGroups> {
 public:
  template <class T>
  using Result = std::expected<T, ConversationGitChangeError>;
  using Actions = std::map<std::string, std::shared_ptr<MacOSConversationGitChanges>>;
  // Directory path to the repository root found for it; "" for a folder in no repository.
  using DirectoryCache = std::map<std::string, std::string>;

  static constexpr std::size_t largestChangeCount = 500;
  static constexpr std::size_t largestRepositoryCount = 16;
  static constexpr std::size_t largestActionCount = 100;

  // `privateTemporaryRoot` holds the work folders; `gitProgram` is the system's git outside tests;
  // `blocking` reads and copies the changed files, and outlives the groups.
  MacOSConversationGitChangeGroups(foundation::Clock& clock, foundation::BlockingExecutor& blocking,
                                   std::filesystem::path privateTemporaryRoot,
                                   std::filesystem::path gitProgram = std::filesystem::path(
                                       MacOSConversationGitProcess::systemGitPath));

  // `key` is "<thread>:<turn>"; `workspace` resolves relative change paths; `lists` hold one non-empty
  // list per file-change item of the turn, in the order they were made. Repository groups come first
  // (by root), then the unavailable groups (by reason).
  boost::asio::awaitable<Result<std::vector<ConversationGitChangeGroup>>> prepareGroups(
      std::string key, std::string workspace, MacOSConversationGitChanges::History lists);

  // The root of the repository holding the file at `path` (absolute, standardised).
  boost::asio::awaitable<Result<std::string>> repositoryRoot(std::string path, DirectoryCache& cache,
                                                             std::filesystem::path discoveryFolder);

  // The path a change is shown under: its move destination when it has one, else its path.
  static std::string displayPath(const ConversationRuntimeFileChange& change, const std::string& workspace);

  const Actions& actions() const { return actions_; }
  std::shared_ptr<MacOSConversationGitChanges> action(const std::string& actionKey) const;

 private:
  foundation::Clock& clock_;
  foundation::BlockingExecutor& blocking_;
  std::filesystem::path temporaryRoot_;
  std::filesystem::path gitProgram_;
  MacOSConversationGitProcess git_;
  Actions actions_;
};

}  // namespace wayfern
