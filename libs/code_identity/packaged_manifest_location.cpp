#include "libs/code_identity/packaged_manifest_location.hpp"

#include <algorithm>
#include <system_error>

namespace wayfern {
namespace {

bool isLowercaseSHA256Hex(const std::string& text) {
  return text.size() == 64 && std::ranges::all_of(text, [](char each) {
           return (each >= '0' && each <= '9') || (each >= 'a' && each <= 'f');
         });
}

}  // namespace

std::optional<std::filesystem::path> packagedManifestOfHelper(const std::filesystem::path& executable) {
  if (!executable.is_absolute()) return std::nullopt;
  const auto folder = executable.parent_path();
  const auto parent = folder.parent_path();
  if (folder.filename() == "Helpers" && parent.filename() == "Contents") {
    return parent / "Resources" / kPackagedCodeSigningManifestPath;
  }
  if (isLowercaseSHA256Hex(folder.filename().string()) && parent.filename() == "Provider" &&
      parent.parent_path().filename() == "Browser") {
    return folder / kPackagedCodeSigningManifestPath;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> packagedManifestOfRunningHelper() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return packagedManifestOfHelper(executable);
}

}  // namespace wayfern
