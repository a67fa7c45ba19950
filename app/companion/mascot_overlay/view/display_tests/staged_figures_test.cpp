// The application package the build staged holds, in its resources' Images folder, a loadable image
// for every name its appearance manifest gives: each appearance's own and its reclining top-edge image.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_manifest.hpp"
#include "foundation/testing/build_paths.hpp"

namespace wayfern {
namespace {

TEST(StagedMascotFiguresTest, ThePackageHoldsAnImageForEveryNameItsManifestGives) {
  const std::filesystem::path resources =
      std::filesystem::path(foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE")) / "Contents" / "Resources";
  const auto manifest =
      decodeMascotAppearanceManifest(foundation::testing::readTestFile(resources / "MascotAppearances.json"));
  ASSERT_TRUE(manifest) << "the staged package's manifest does not decode";
  std::vector<std::string> names;
  for (const MascotAppearanceDescriptor& appearance : manifest->appearances) {
    names.push_back(appearance.id.rawValue());
    if (appearance.topEdgeAssetName) names.push_back(*appearance.topEdgeAssetName);
  }
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    const std::filesystem::path image = resources / "Images" / (name + ".png");
    GError* error = nullptr;
    GdkTexture* texture = gdk_texture_new_from_filename(image.c_str(), &error);
    EXPECT_NE(texture, nullptr) << image << ": " << (error != nullptr ? error->message : "no image");
    if (texture != nullptr) g_object_unref(texture);
    g_clear_error(&error);
  }
}

}  // namespace
}  // namespace wayfern
