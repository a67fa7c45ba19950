#pragma once
// What a conversation's turn does in its working folder: tell whether the folder is in a git working
// tree, add lines to a file there (reported as the runtime reports a file change), and list the folder.
#include <expected>
#include <filesystem>
#include <string>

#include "foundation/json/json.hpp"
#include "stand_ins/app_server/scenario.hpp"

namespace stand_in {

// An absolute folder inside a git working tree: it or a folder above it holds ".git".
bool inGitWorkingTree(const std::filesystem::path& folder);

// Adds the edit's lines to its file in `folder` (creating it with its first lines when missing) and
// gives the change as `{"path", "kind": {"type": "add" | "update"}, "diff"}`: the whole content for a
// new file, else one hunk that turns the old content into the new. The file is replaced atomically and
// keeps its permissions; a symbolic link is refused. The failure says what went wrong.
std::expected<foundation::Json, std::string> applyFolderEdit(const std::filesystem::path& folder, const FolderEdit& edit);

struct FolderListing {
  std::string output;
  int exitCode = 0;
};

// What "ls -A" prints for `folder`: its entries by name, one a line (at most the first 200, then how
// many more there are); or why it cannot be read, with exit code 2.
FolderListing listFolder(const std::filesystem::path& folder);

}  // namespace stand_in
