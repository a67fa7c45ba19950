#include "app/conversation/git_changes/git/conversation_git_isolated_repository.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/write_all.hpp"

namespace wayfern {
namespace {

using IsolatedRepository = ConversationGitIsolatedRepository;

constexpr std::pair<const char*, std::string_view> isolatedRepositoryFiles[] = {
    {"HEAD", IsolatedRepository::head},
    {"config", IsolatedRepository::config},
    {"info/attributes", IsolatedRepository::attributes}};

bool isWholeIsolatedRepository(const std::filesystem::path& repository) {
  for (const char* folder : {"objects", "refs"}) {
    struct stat status {};
    if (::lstat((repository / folder).c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  }
  for (const auto& [name, content] : isolatedRepositoryFiles) {
    auto read = foundation::readRegularFile(repository / name, content.size() + 1, foundation::SymbolicLinks::refuse);
    if (!read || read->bytes != content) return false;
  }
  return true;
}

std::expected<void, int> writeIsolatedRepository(const std::filesystem::path& repository) {
  for (const char* folder : {"objects", "refs", "info"}) {
    if (::mkdir((repository / folder).c_str(), 0700) != 0) return std::unexpected(errno);
  }
  for (const auto& [name, content] : isolatedRepositoryFiles) {
    foundation::UniqueDescriptor file(
        ::open((repository / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isOpen()) return std::unexpected(errno);
    if (auto written = foundation::writeAll(file.get(), content); !written) return std::unexpected(written.error());
  }
  return {};
}

void removeQuietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace

std::expected<void, int> ConversationGitIsolatedRepository::ensure(const std::filesystem::path& repository) {
  foundation::assertBlockingAllowed("ConversationGitIsolatedRepository::ensure", repository.native());
  if (isWholeIsolatedRepository(repository)) return {};

  std::string building = repository.string() + ".XXXXXX";
  if (::mkdtemp(building.data()) == nullptr) return std::unexpected(errno);
  if (auto written = writeIsolatedRepository(building); !written) {
    removeQuietly(building);
    return written;
  }
  // In place of nothing; or in exchange for what is there, which then goes.
  if (::renameat2(AT_FDCWD, building.c_str(), AT_FDCWD, repository.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EEXIST ||
        ::renameat2(AT_FDCWD, building.c_str(), AT_FDCWD, repository.c_str(), RENAME_EXCHANGE) != 0) {
      const int error = errno;
      removeQuietly(building);
      return std::unexpected(error);
    }
  }
  removeQuietly(building);
  return {};
}

}  // namespace wayfern
