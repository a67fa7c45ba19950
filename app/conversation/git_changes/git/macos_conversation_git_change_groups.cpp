#include "app/conversation/git_changes/git/macos_conversation_git_change_groups.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "app/agent_runtime/process/launch/standardized_file_path.hpp"
#include "app/conversation/git_changes/git/conversation_git_scratch_folder.hpp"
#include "app/conversation/git_changes/git/macos_conversation_git_patch.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using GroupsFailureKind = ConversationGitChangeFailureKind;

constexpr std::string_view crossRepositoryMoveReason = "crossRepositoryMove";

}  // namespace

MacOSConversationGitChangeGroups::MacOSConversationGitChangeGroups(foundation::Clock& clock,
                                                                   foundation::BlockingExecutor& blocking,
                                                                   std::filesystem::path privateTemporaryRoot,
                                                                   std::filesystem::path gitProgram)
    : clock_(clock),
      blocking_(blocking),
      temporaryRoot_(std::move(privateTemporaryRoot)),
      gitProgram_(std::move(gitProgram)),
      git_(clock, blocking, gitProgram_) {}

std::shared_ptr<MacOSConversationGitChanges> MacOSConversationGitChangeGroups::action(const std::string& actionKey) const {
  const auto found = actions_.find(actionKey);
  return found == actions_.end() ? nullptr : found->second;
}

std::string MacOSConversationGitChangeGroups::displayPath(const ConversationRuntimeFileChange& change,
                                                          const std::string& workspace) {
  return resolvedConversationChangePath(change.kind.move_path ? *change.kind.move_path : change.path, workspace);
}

boost::asio::awaitable<MacOSConversationGitChangeGroups::Result<std::string>> MacOSConversationGitChangeGroups::repositoryRoot(
    std::string path, DirectoryCache& cache, std::filesystem::path discoveryFolder) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  while (!folder.empty() && folder != "/" && !std::filesystem::exists(folder, error)) folder = folder.parent_path();
  const std::string lookup = folder.empty() ? std::string("/") : folder.string();
  if (const auto cached = cache.find(lookup); cached != cache.end()) {
    if (cached->second.empty()) co_return std::unexpected(GroupsFailureKind::notGitRepository);
    co_return cached->second;
  }
  auto outputRun = git_.run({"rev-parse", "--show-toplevel"}, lookup, discoveryFolder);
  auto output = co_await std::move(outputRun);
  if (!output) co_return std::unexpected(ConversationGitChangeError::other("git did not run: " + output.error().describe()));
  std::string_view root = output->stdoutBytes;
  while (!root.empty() && root.back() == '\n') root.remove_suffix(1);
  while (!root.empty() && root.front() == '\n') root.remove_prefix(1);
  if (output->status != 0 || !foundation::text::isValidUTF8(output->stdoutBytes) || !root.starts_with("/")) {
    cache[lookup] = "";
    co_return std::unexpected(GroupsFailureKind::notGitRepository);
  }
  cache[lookup] = std::string(root);
  co_return std::string(root);
}

boost::asio::awaitable<MacOSConversationGitChangeGroups::Result<std::vector<ConversationGitChangeGroup>>>
MacOSConversationGitChangeGroups::prepareGroups(std::string key, std::string workspace,
                                                MacOSConversationGitChanges::History lists) {
  const auto self = shared_from_this();
  std::size_t changeCount = 0;
  for (const auto& list : lists) changeCount += list.size();
  if (changeCount > largestChangeCount) co_return std::unexpected(GroupsFailureKind::resourceLimit);
  auto discovery = ConversationGitScratchFolder::create(temporaryRoot_, "Git Discovery");
  if (!discovery) co_return std::unexpected(discovery.error());

  DirectoryCache cache;
  std::map<std::string, MacOSConversationGitChanges::History> repositories;
  std::map<std::string, std::vector<std::string>> unavailable;
  const auto bucketOf = [&](const std::string& root) -> MacOSConversationGitChanges::History& {
    auto& bucket = repositories[root];
    if (bucket.empty()) bucket.resize(lists.size());
    return bucket;
  };
  for (std::size_t index = 0; index < lists.size(); ++index) {
    for (const auto& change : lists[index]) {
      const std::string source = resolvedConversationChangePath(change.path, workspace);
      const std::optional<std::string> destination =
          change.kind.move_path ? std::optional(resolvedConversationChangePath(*change.kind.move_path, workspace))
                                : std::nullopt;
      auto sourceLookup = repositoryRoot(source, cache, discovery->path());
      auto sourceRoot = co_await std::move(sourceLookup);
      if (!sourceRoot) {
        unavailable[conversationGitChangeFailureCode(sourceRoot.error())].push_back(destination.value_or(source));
        continue;
      }
      if (destination) {
        auto destinationLookup = repositoryRoot(*destination, cache, discovery->path());
        auto destinationRoot = co_await std::move(destinationLookup);
        if (!destinationRoot) {
          unavailable[conversationGitChangeFailureCode(destinationRoot.error())].push_back(*destination);
          continue;
        }
        if (*destinationRoot != *sourceRoot) {
          auto& paths = unavailable[std::string(crossRepositoryMoveReason)];
          paths.push_back(source);
          paths.push_back(*destination);
          continue;
        }
      }
      bucketOf(*sourceRoot)[index].push_back(change);
    }
  }
  if (repositories.size() > largestRepositoryCount) co_return std::unexpected(GroupsFailureKind::resourceLimit);

  std::vector<ConversationGitChangeGroup> groups;
  for (auto& [root, bucket] : repositories) {
    const std::string id = foundation::sha256Hex(root);
    const std::string actionKey = key + ":" + id;
    MacOSConversationGitChanges::History nonEmpty;
    std::set<std::string> paths;
    for (auto& list : bucket) {
      if (list.empty()) continue;
      for (const auto& change : list) paths.insert(displayPath(change, workspace));
      nonEmpty.push_back(std::move(list));
    }
    if (actions_.size() >= largestActionCount && !actions_.contains(actionKey)) {
      co_return std::unexpected(GroupsFailureKind::resourceLimit);
    }
    auto& changes = actions_[actionKey];
    if (!changes) changes = std::make_shared<MacOSConversationGitChanges>(clock_, blocking_, temporaryRoot_, gitProgram_);
    const auto preparing = changes;
    auto preparation = preparing->prepare(actionKey, workspace, std::move(nonEmpty));
    auto presentation = co_await std::move(preparation);
    ConversationGitChangeGroup group{id, root, std::vector<std::string>(paths.begin(), paths.end()), std::nullopt,
                                     std::nullopt};
    if (presentation) {
      group.value = std::move(*presentation);
    } else {
      group.reason = conversationGitChangeFailureCode(presentation.error());
    }
    groups.push_back(std::move(group));
  }
  for (auto& [reason, paths] : unavailable) {
    std::set<std::string> unique(paths.begin(), paths.end());
    groups.push_back({"unavailable:" + reason, std::nullopt, std::vector<std::string>(unique.begin(), unique.end()),
                      std::nullopt, reason});
  }
  co_return groups;
}

}  // namespace wayfern
