#pragma once
// The empty repository that runs on files use in place of the one around them. Its attribute file
// switches every conversion of content off, so a repository that lacks it, or holds other bytes there,
// would let a run convert what it reads or writes: a found one is used only when the files we write are
// there exactly as we write them, and is made again otherwise. It is built whole in a temporary sibling
// and renamed into place, so no run ever sees half of one. Blocks: call it on the blocking executor.
#include <expected>
#include <filesystem>
#include <string_view>

namespace wayfern {

struct ConversationGitIsolatedRepository {
  // The attributes of every path: content passes unconverted, and git decides from the content alone
  // whether a file is text.
  static constexpr std::string_view attributes = "* -text -eol -filter -ident -working-tree-encoding !diff\n";
  // Empty: every setting a run needs comes on its command line.
  static constexpr std::string_view config = "";
  static constexpr std::string_view head = "ref: refs/heads/main\n";

  // Makes sure `repository` is one as we make it; the error number of what failed otherwise.
  static std::expected<void, int> ensure(const std::filesystem::path& repository);
};

}  // namespace wayfern
