#include "app/feedback_telemetry/updates/update_install_tree.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/application_package.hpp"

namespace wayfern {
namespace fs = std::filesystem;
namespace {

constexpr const char* kPackagedSuggestion =
    "This copy of Corvane Talvo was installed by the system's package manager. Update it with the package "
    "manager, or install Corvane Talvo in a folder of your own to let it update itself.";
constexpr const char* kNotWritableSuggestion =
    "Corvane Talvo cannot replace the folder it runs from. Install it in a folder you own and can write to "
    "to let it update itself.";

bool isWithin(const fs::path& path, const fs::path& prefix) {
  auto [end, unused] = std::mismatch(prefix.begin(), prefix.end(), path.begin(), path.end());
  (void)unused;
  return end == prefix.end();
}

bool listedByPackageManager(const fs::path& executable, const fs::path& listDirectory) {
  std::error_code error;
  for (fs::directory_iterator entry(listDirectory, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().extension() != ".list") continue;
    std::ifstream list(entry->path());
    for (std::string line; std::getline(list, line);)
      if (line == executable.string()) return true;
  }
  return false;
}

UpdateEngineError refused(std::int64_t code, std::string message, const char* suggestion) {
  UpdateEngineError error = UpdateEngineError::of(code, std::move(message));
  error.recoverySuggestion = suggestion;
  return error;
}

std::string systemText(int number) { return std::strerror(number); }

}  // namespace

std::expected<UpdateInstallTree, UpdateEngineError> UpdateInstallTree::ofExecutable(const fs::path& executable) {
  const auto packages = platform::locatePackages(executable);
  if (!packages)
    return std::unexpected(
        refused(UpdateEngineError::kTreeNotWritable, packages.error().describe(), kNotWritableSuggestion));
  return UpdateInstallTree{.root = packages->main.root(),
                           .executable = executable.lexically_relative(packages->main.root())};
}

std::expected<void, UpdateEngineError> checkReplaceable(const UpdateInstallTree& tree,
                                                        const PackageManagement& packages) {
  for (const fs::path& prefix : packages.systemPrefixes)
    if (isWithin(tree.root, prefix))
      return std::unexpected(
          refused(UpdateEngineError::kTreeManagedByPackages,
                  "The install tree " + tree.root.string() + " is under the system prefix " + prefix.string() + ".",
                  kPackagedSuggestion));
  if (listedByPackageManager(tree.root / tree.executable, packages.packageListDirectory))
    return std::unexpected(refused(UpdateEngineError::kTreeManagedByPackages,
                                   "The install tree " + tree.root.string() + " belongs to an installed package.",
                                   kPackagedSuggestion));
  struct stat status {};
  if (::lstat(tree.root.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
    return std::unexpected(refused(UpdateEngineError::kTreeNotWritable,
                                   "The install tree " + tree.root.string() + " is not a folder of this user.",
                                   kNotWritableSuggestion));
  // Both renames need write access to the tree's parent, and the tree itself is moved as a whole.
  for (const fs::path& folder : {tree.root, tree.root.parent_path()})
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
      return std::unexpected(refused(UpdateEngineError::kTreeNotWritable,
                                     "The folder " + folder.string() + " cannot be written: " + systemText(errno) + ".",
                                     kNotWritableSuggestion));
  return {};
}

fs::path stagingPathFor(const UpdateInstallTree& tree, const std::string& build) {
  return tree.root.parent_path() / ("." + tree.root.filename().string() + "-update-" + build);
}

fs::path previousTreePath(const UpdateInstallTree& tree) {
  return tree.root.parent_path() / ("." + tree.root.filename().string() + "-previous");
}

std::expected<void, UpdateEngineError> checkStagedLayout(const UpdateInstallTree& tree, const fs::path& staged) {
  struct stat status {};
  const fs::path executable = staged / tree.executable;
  if (::lstat(staged.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || ::lstat(executable.c_str(), &status) != 0 ||
      !S_ISREG(status.st_mode) || (status.st_mode & S_IXUSR) == 0)
    return std::unexpected(UpdateEngineError::of(
        UpdateEngineError::kUnpackFailed, "The update archive holds no program at " + tree.executable.string() + "."));
  return {};
}

int renamePath(const fs::path& from, const fs::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::expected<void, UpdateEngineError> swapInStagedTree(const UpdateInstallTree& tree, const fs::path& staged,
                                                        const RenameStep& rename) {
  const fs::path previous = previousTreePath(tree);
  std::error_code ignored;
  fs::remove_all(previous, ignored);
  if (const int failed = rename(tree.root, previous); failed != 0)
    return std::unexpected(UpdateEngineError::of(
        UpdateEngineError::kSwapFailed, "The install tree could not be moved aside: " + systemText(failed) + "."));
  if (const int failed = rename(staged, tree.root); failed != 0) {
    const int restored = rename(previous, tree.root);
    return std::unexpected(UpdateEngineError::of(
        UpdateEngineError::kSwapFailed,
        "The new build could not be moved into place (" + systemText(failed) + "); " +
            (restored == 0 ? std::string("the running build was put back.")
                           : "the running build stays at " + previous.string() + ": " + systemText(restored) + ".")));
  }
  return {};
}

}  // namespace wayfern
