#pragma once
// Where the application package keeps the mascot's resources: the manifest "MascotAppearances.json"
// among the package's resources, and the images under "Images", each named by its asset name with the
// extension ".png" or ".svg".
#include <filesystem>
#include <optional>
#include <string_view>

namespace wayfern {

class MascotAppearanceResources {
 public:
  static constexpr std::string_view kManifestName = "MascotAppearances";
  static constexpr std::string_view kManifestExtension = "json";
  static constexpr std::string_view kImagesFolder = "Images";

  explicit MascotAppearanceResources(std::filesystem::path resourcesDirectory)
      : resourcesDirectory_(std::move(resourcesDirectory)) {}

  // The manifest's path when something is there; none when the package carries no manifest.
  std::optional<std::filesystem::path> manifest() const;
  // Whether an image of that asset name is a regular file of the package. A name that is no plain file
  // name (empty, "." or "..", with "/" or NUL) names no image: the manifest cannot point elsewhere.
  bool hasImage(std::string_view assetName) const;

 private:
  std::filesystem::path resourcesDirectory_;
};

}  // namespace wayfern
