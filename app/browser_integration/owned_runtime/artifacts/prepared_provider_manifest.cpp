#include "app/browser_integration/owned_runtime/artifacts/prepared_provider_manifest.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "foundation/files/bounded_file_read.hpp"
#include "foundation/text/errno_text.hpp"
#include "foundation/text/uuid.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/code_identity/packaged_manifest_location.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLargestManifestFile = 1 << 20;
constexpr fs::perms kPrivateFolder = fs::perms::owner_all;

std::unexpected<std::string> failedAt(const fs::path& path, std::string_view what) {
  return std::unexpected(std::string(what) + " " + path.string());
}

bool sameBytes(const fs::path& one, const fs::path& other) {
  const auto first = foundation::readRegularFile(one, kLargestManifestFile);
  const auto second = foundation::readRegularFile(other, kLargestManifestFile);
  return first && second && first->bytes == second->bytes;
}

struct FileCopy {
  fs::path from;
  fs::path name;
};

// Copies `files` into a fresh private folder beside `destination`, then swaps it in for `destination`.
std::expected<void, std::string> replaceFolderWith(const fs::path& destination, const std::vector<FileCopy>& files) {
  const fs::path staged = destination.parent_path() /
                          ("." + destination.filename().string() + "-" + foundation::Uuid::random().lowercaseText());
  std::error_code error;
  // Whatever is left at the staged name on the way out (a failed copy, or the folder swapped out).
  struct Removal {
    const fs::path& path;
    ~Removal() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } removal{staged};
  if (!fs::create_directory(staged, error) || error) return failedAt(staged, "cannot create the folder");
  fs::permissions(staged, kPrivateFolder, fs::perm_options::replace, error);
  if (error) return failedAt(staged, "cannot make the folder private");
  for (const auto& file : files) {
    fs::copy_file(file.from, staged / file.name, error);
    if (error) return failedAt(file.from, "cannot copy (" + error.message() + ")");
  }
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE) == 0) return {};
  if (errno == ENOENT && ::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
    return {};
  }
  return failedAt(destination, "cannot move the manifest into place (" + foundation::errnoText(errno) + ")");
}

}  // namespace

std::expected<void, std::string> placePackageManifestBesidePreparedProvider(const ExecutableIdentityCheck& packageCheck,
                                                                            const fs::path& preparedProvider,
                                                                            std::string_view label,
                                                                            std::string_view identifier) {
  const auto placed = packagedManifestOfHelper(preparedProvider);
  if (!placed) return failedAt(preparedProvider, "no manifest place beside the prepared provider");
  const fs::path& source = packageCheck.manifest();
  if (!sameBytes(source, *placed) || !sameBytes(codeSigningSignaturePath(source), codeSigningSignaturePath(*placed))) {
    auto replaced = replaceFolderWith(
        placed->parent_path(), {{source, placed->filename()},
                                {codeSigningSignaturePath(source), codeSigningSignaturePath(*placed).filename()}});
    if (!replaced) return replaced;
  }
  auto verified = packageCheck.overManifest(*placed).verify(preparedProvider, label, identifier);
  if (!verified) {
    const auto& refused = verified.error();
    return std::unexpected("prepared-manifest-" +
                           (refused.reason.empty() ? "hardened-runtime-missing" : refused.reason));
  }
  return {};
}

}  // namespace wayfern
