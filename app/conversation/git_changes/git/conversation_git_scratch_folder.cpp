#include "app/conversation/git_changes/git/conversation_git_scratch_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/write_all.hpp"
#include "foundation/text/errno_text.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/private_directory.hpp"

namespace wayfern {

std::expected<ConversationGitScratchFolder, ConversationGitChangeError> ConversationGitScratchFolder::create(
    const std::filesystem::path& temporaryRoot, std::string_view purpose) {
  const std::filesystem::path parent = temporaryRoot / "Corvane Talvo" / std::string(purpose);
  if (auto made = platform::createMissingDirectories(parent); !made) {
    return std::unexpected(ConversationGitChangeError::other("cannot make the git work folder: " + made.error().describe()));
  }
  std::filesystem::path folder = parent / foundation::Uuid::random().text();
  if (::mkdir(folder.c_str(), 0700) != 0) {
    return std::unexpected(ConversationGitChangeError::other("cannot make the git work folder " + folder.string() +
                                                             ": " + foundation::errnoText(errno)));
  }
  return ConversationGitScratchFolder(std::move(folder));
}

ConversationGitScratchFolder::ConversationGitScratchFolder(ConversationGitScratchFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})) {}

ConversationGitScratchFolder::~ConversationGitScratchFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::expected<void, ConversationGitChangeError> writeConversationGitScratchFile(const std::filesystem::path& path,
                                                                               std::string_view bytes) {
  foundation::UniqueDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.isOpen()) {
    return std::unexpected(ConversationGitChangeError::other("cannot create " + path.string() + ": " +
                                                             foundation::errnoText(errno)));
  }
  if (auto written = foundation::writeAll(file.get(), bytes); !written) {
    return std::unexpected(ConversationGitChangeError::other("cannot write " + path.string() + ": " +
                                                             foundation::errnoText(written.error())));
  }
  return {};
}

}  // namespace wayfern
