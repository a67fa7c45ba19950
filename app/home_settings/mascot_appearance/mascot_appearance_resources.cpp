#include "app/home_settings/mascot_appearance/mascot_appearance_resources.hpp"

#include <string>
#include <system_error>

namespace wayfern {
namespace {

bool isPlainAssetName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<std::filesystem::path> MascotAppearanceResources::manifest() const {
  auto path = resourcesDirectory_ / (std::string(kManifestName) + "." + std::string(kManifestExtension));
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return std::nullopt;
  return path;
}

bool MascotAppearanceResources::hasImage(std::string_view assetName) const {
  if (!isPlainAssetName(assetName)) return false;
  for (const char* extension : {".png", ".svg"}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(resourcesDirectory_ / kImagesFolder / (std::string(assetName) + extension), error)) {
      return true;
    }
  }
  return false;
}

}  // namespace wayfern
