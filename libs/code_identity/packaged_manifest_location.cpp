#include "libs/code_identity/packaged_manifest_location.hpp"

#include <system_error>

namespace wayfern {

std::optional<std::filesystem::path> packagedManifestOfHelper(const std::filesystem::path& executable) {
  const auto helpers = executable.parent_path();
  const auto contents = helpers.parent_path();
  if (!executable.is_absolute() || helpers.filename() != "Helpers" || contents.filename() != "Contents") {
    return std::nullopt;
  }
  return contents / "Resources" / kPackagedCodeSigningManifestPath;
}

std::optional<std::filesystem::path> packagedManifestOfRunningHelper() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return packagedManifestOfHelper(executable);
}

}  // namespace wayfern
