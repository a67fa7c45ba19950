#pragma once
// A private folder for one git operation: "<temporary root>/Corvane Talvo/<purpose>/<new UUID>", each
// missing folder made with mode 0700; removed with everything in it when the object goes, on every way
// out. Removal errors are ignored: the folder lies in the user's private temporary root.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/conversation/git_changes/records/conversation_git_change_failure.hpp"

namespace wayfern {

class ConversationGitScratchFolder {
 public:
  static std::expected<ConversationGitScratchFolder, ConversationGitChangeError> create(
      const std::filesystem::path& temporaryRoot, std::string_view purpose);

  ConversationGitScratchFolder(ConversationGitScratchFolder&& other) noexcept;
  ConversationGitScratchFolder& operator=(ConversationGitScratchFolder&&) = delete;
  ~ConversationGitScratchFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit ConversationGitScratchFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Writes `bytes` as a new 0600 file at `path` (never through a link, never over an existing file).
std::expected<void, ConversationGitChangeError> writeConversationGitScratchFile(const std::filesystem::path& path,
                                                                               std::string_view bytes);

}  // namespace wayfern
