#pragma once
// The install tree an update replaces: the application package the running executable belongs to. It is replaced
// only when it is the user's own: a tree under a system prefix or listed by the package manager reports
// 1005, one the user cannot write or does not own reports 1003, each with what to do instead. A staged
// tree beside it is swapped in by two renames on one file system, and put back when the second fails.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/feedback_telemetry/updates/update_engine_error.hpp"

namespace wayfern {

struct UpdateInstallTree {
  std::filesystem::path root;        // the package folder
  std::filesystem::path executable;  // relative to root: "Contents/MacOS/corvane-talvo"

  // From the running executable's absolute path, which must lie inside a package.
  static std::expected<UpdateInstallTree, UpdateEngineError> ofExecutable(const std::filesystem::path& executable);
};

struct PackageManagement {
  std::vector<std::filesystem::path> systemPrefixes = {"/usr"};
  // The package manager's file lists ("*.list", one installed path a line).
  std::filesystem::path packageListDirectory = "/var/lib/dpkg/info";
};

// Whether this process may replace the tree.
std::expected<void, UpdateEngineError> checkReplaceable(const UpdateInstallTree& tree,
                                                        const PackageManagement& packages);

// The place beside the tree for a staged build, and the one the running tree moves to while swapping.
std::filesystem::path stagingPathFor(const UpdateInstallTree& tree, const std::string& build);
std::filesystem::path previousTreePath(const UpdateInstallTree& tree);

// A staged tree must hold an executable at the tree's executable path and no link at its top.
std::expected<void, UpdateEngineError> checkStagedLayout(const UpdateInstallTree& tree,
                                                         const std::filesystem::path& staged);

// rename(2) by default; tests make a step fail.
using RenameStep = std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)>;
int renamePath(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves the tree aside and the staged tree into its place; when the second move fails the tree is moved
// back, so the old build stays runnable. A previous tree left by an earlier swap is removed first.
std::expected<void, UpdateEngineError> swapInStagedTree(const UpdateInstallTree& tree,
                                                        const std::filesystem::path& staged,
                                                        const RenameStep& rename = renamePath);

}  // namespace wayfern
