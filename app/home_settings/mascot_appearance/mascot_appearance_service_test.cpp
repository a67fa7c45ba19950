#include "app/home_settings/mascot_appearance/mascot_appearance_service.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <cerrno>
#include <functional>

#include "app/home_settings/mascot_appearance_catalog/testing/mascot_catalog_values.hpp"
#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"
#include "app/home_settings/settings_store/testing/settings_file_fixture.hpp"
#include "foundation/testing/failing_files.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using testing::mascotID;
using ServiceFailure = MascotAppearanceCompositionFailure;

// A package's resources in a temporary folder: the manifest and the images the test puts there.
class MascotAppearanceServiceTest : public ::testing::Test {
 public:
  std::filesystem::path manifestPath() const { return resources_.path() / "MascotAppearances.json"; }
  void placeManifest(std::string_view text) const { foundation::testing::writeTestFile(manifestPath(), text); }
  void placeImage(std::string_view name, std::string_view extension = ".png") const {
    foundation::testing::writeTestFile(resources_.path() / "Images" / (std::string(name) + std::string(extension)), "image");
  }
  // Every image the consistent manifest names.
  void placeEveryImage() const {
    for (const auto& appearance : testing::consistentMascotManifest().appearances) {
      placeImage(appearance.id.rawValue());
      if (appearance.topEdgeAssetName) placeImage(*appearance.topEdgeAssetName, ".svg");
    }
  }
  MascotAppearanceService load(foundation::RegularFileReader read = {},
                               WayfernSettingsAccess access = WayfernSettingsAccess::unavailable({})) {
    return MascotAppearanceService::load(access, resources_.path(), io_.get_executor(), std::move(read));
  }

  foundation::testing::TemporaryDirectory resources_;
  boost::asio::io_context io_;
};

TEST_F(MascotAppearanceServiceTest, AConsistentManifestWithEveryImageComposesTheModelsOnTheDefaultAppearance) {
  placeManifest(testing::mascotManifestText(testing::consistentMascotManifest()));
  placeEveryImage();

  // Whatever the settings hold ("wren" here), loading reads none of them.
  boost::asio::io_context storeIo;
  testing::SettingsFileFixture settings;
  settings.placeSettings(testing::settingsFixtureText(13));
  auto store = std::make_shared<MacOSWayfernSettingsStore>(storeIo.get_executor(), SettingsFile(settings.settingsPath()),
                                                           std::make_shared<ConversationHistoryDeletedThreads>());
  const auto service = load({}, WayfernSettingsAccess::available(WayfernSettingsHandle::create(io_.get_executor(), store)));

  ASSERT_FALSE(service.failure()) << service.failure()->describe();
  const auto* application = service.application();
  ASSERT_TRUE(application);
  EXPECT_EQ(application->model->selection().id, mascotID("corvid"));
  EXPECT_EQ(application->preference->selection().id, mascotID("corvid"));
  EXPECT_EQ(application->preference->appearances().size(), 8u);
  EXPECT_EQ(application->preference->homeAppearanceList().ids(), testing::mascotIDs(testing::homeDefaultMascotNames()));
  EXPECT_EQ(application->preference->appearanceModel(), application->model);
  EXPECT_EQ(storeIo.poll() + io_.poll(), 0u);
}

TEST_F(MascotAppearanceServiceTest, EveryFailureLeavesTheServiceUnavailableWithTheFirstOneFound) {
  const auto manifest = testing::consistentMascotManifest();
  const auto path = manifestPath().string();
  struct Case {
    const char* name;
    std::function<void(MascotAppearanceServiceTest&)> arrange;
    foundation::RegularFileReader read;
    ServiceFailure expected;
  };
  const Case cases[] = {
      {"no manifest", [](auto& t) { t.placeEveryImage(); }, {}, ServiceFailure::resourceMissing("MascotAppearances")},
      {"unreadable manifest",
       [&](auto& t) {
         t.placeManifest(testing::mascotManifestText(manifest));
         t.placeEveryImage();
       },
       foundation::testing::readFailingWith(foundation::FileReadFailure::Kind::openFailed, EACCES),
       ServiceFailure::resourceReadFailed(path, EACCES)},
      {"a folder in the manifest's place",
       [&](auto& t) { std::filesystem::create_directories(t.manifestPath()); },
       {},
       ServiceFailure::resourceReadFailed(path, EISDIR)},
      {"not JSON", [](auto& t) { t.placeManifest(R"({"schemaVersion":2,)"); }, {}, ServiceFailure::decodingFailed(path)},
      {"an ID with a space",
       [&](auto& t) {
         auto changed = manifest;
         changed.appearances.push_back({mascotID("ibis"), std::nullopt});
         auto text = testing::mascotManifestText(changed);
         text.replace(text.rfind("\"ibis\""), 6, "\"snow owl\"");
         t.placeManifest(text);
       },
       {},
       ServiceFailure::decodingFailed(path)},
      {"six home defaults",
       [&](auto& t) {
         auto changed = manifest;
         changed.homeDefaultAppearanceIDs.pop_back();
         t.placeManifest(testing::mascotManifestText(changed));
         t.placeEveryImage();
       },
       {},
       ServiceFailure::catalog(MascotAppearanceCatalogFailure::invalidHomeDefaultCount(6, 7))},
      {"an image missing",
       [&](auto& t) {
         t.placeManifest(testing::mascotManifestText(manifest));
         t.placeEveryImage();
         std::filesystem::remove(t.resources_.path() / "Images" / "otter.png");
         std::filesystem::remove(t.resources_.path() / "Images" / "ibis.png");
       },
       {},
       ServiceFailure::assetMissing(mascotID("otter"))},
      {"a top-edge image missing beside its main image",
       [&](auto& t) {
         t.placeManifest(testing::mascotManifestText(manifest));
         t.placeEveryImage();
         std::filesystem::remove(t.resources_.path() / "Images" / "heron_top_edge.svg");
       },
       {},
       ServiceFailure::topEdgeAssetMissing(mascotID("heron"), "heron_top_edge")},
      {"a top-edge name that leaves the images folder",
       [&](auto& t) {
         auto changed = manifest;
         changed.appearances[1].topEdgeAssetName = "../MascotAppearances";
         t.placeManifest(testing::mascotManifestText(changed));
         t.placeEveryImage();
         foundation::testing::writeTestFile(t.resources_.path() / "MascotAppearances.png", "image");
       },
       {},
       ServiceFailure::topEdgeAssetMissing(mascotID("heron"), "../MascotAppearances")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(resources_.path() / "Images");
    std::filesystem::remove_all(manifestPath());
    c.arrange(*this);
    const auto service = load(c.read);
    ASSERT_TRUE(service.failure());
    EXPECT_EQ(*service.failure(), c.expected) << service.failure()->describe();
    EXPECT_FALSE(service.application());
  }
  EXPECT_EQ(ServiceFailure::catalog(MascotAppearanceCatalogFailure::invalidHomeDefaultCount(6, 7)).describe(),
            "catalog(invalidHomeDefaultCount(6, 7))");
  EXPECT_EQ(ServiceFailure::resourceMissing("MascotAppearances").describe(), "resourceMissing(MascotAppearances)");
}

}  // namespace
}  // namespace wayfern
