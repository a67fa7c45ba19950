#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_catalog.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/home_settings/mascot_appearance_catalog/home_mascot_appearance_list.hpp"
#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_model.hpp"
#include "app/home_settings/mascot_appearance_catalog/testing/mascot_catalog_values.hpp"

namespace wayfern {
namespace {

using testing::mascotAppearance;
using testing::mascotID;
using testing::mascotIDs;
using CatalogFailure = MascotAppearanceCatalogFailure;

TEST(MascotAppearanceCatalogTest, AConsistentManifestGivesItsAppearancesInOrderWithTheDefaultAndTheHomeDefaults) {
  const auto catalog = MascotAppearanceCatalog::make(testing::consistentMascotManifest());
  ASSERT_TRUE(catalog);
  ASSERT_EQ(catalog->appearances().size(), 8u);
  EXPECT_EQ(catalog->appearances().back().id, mascotID("ibis"));
  EXPECT_EQ(catalog->defaultAppearance().id, mascotID("corvid"));
  ASSERT_EQ(catalog->homeDefaultAppearances().size(), 7u);
  EXPECT_EQ(catalog->homeDefaultAppearances()[1],
            (MascotAppearanceDescriptor{mascotID("heron"), std::optional<std::string>("heron_top_edge")}));
  EXPECT_EQ(catalog->appearancesByID().size(), 8u);
  EXPECT_EQ(catalog->appearance(mascotID("ibis"))->id, mascotID("ibis"));
  EXPECT_EQ(catalog->appearance(mascotID("dodo")).error(), CatalogFailure::appearanceMissing(mascotID("dodo")));
  EXPECT_EQ(catalog->appearance(mascotID("dodo")).error().describe(), "appearanceMissing(dodo)");
}

TEST(MascotAppearanceCatalogTest, AnInconsistentManifestIsRefusedByTheFirstCheckItFails) {
  struct Case {
    const char* name;
    std::function<void(MascotAppearanceManifest&)> change;
    CatalogFailure expected;
  };
  const Case cases[] = {
      {"schema 1", [](auto& m) { m.schemaVersion = 1; }, CatalogFailure::unsupportedSchemaVersion(1, 2)},
      {"schema 3, with nothing else right",
       [](auto& m) {
         m.schemaVersion = 3;
         m.appearances.clear();
       },
       CatalogFailure::unsupportedSchemaVersion(3, 2)},
      {"no appearances", [](auto& m) { m.appearances.clear(); }, CatalogFailure::empty()},
      {"an ID twice", [](auto& m) { m.appearances.push_back({mascotID("otter"), std::nullopt}); },
       CatalogFailure::duplicateID(mascotID("otter"))},
      {"default unknown", [](auto& m) { m.defaultAppearanceID = mascotID("dodo"); },
       CatalogFailure::defaultAppearanceMissing(mascotID("dodo"))},
      {"six home defaults", [](auto& m) { m.homeDefaultAppearanceIDs.pop_back(); },
       CatalogFailure::invalidHomeDefaultCount(6, 7)},
      {"eight home defaults", [](auto& m) { m.homeDefaultAppearanceIDs.push_back(mascotID("ibis")); },
       CatalogFailure::invalidHomeDefaultCount(8, 7)},
      {"a home default twice", [](auto& m) { m.homeDefaultAppearanceIDs[6] = mascotID("corvid"); },
       CatalogFailure::duplicateHomeDefaultID(mascotID("corvid"))},
      {"a home default unknown", [](auto& m) { m.homeDefaultAppearanceIDs[3] = mascotID("dodo"); },
       CatalogFailure::homeDefaultAppearanceMissing(mascotID("dodo"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto manifest = testing::consistentMascotManifest();
    c.change(manifest);
    const auto catalog = MascotAppearanceCatalog::make(manifest);
    ASSERT_FALSE(catalog);
    EXPECT_EQ(catalog.error(), c.expected);
  }
  EXPECT_EQ(CatalogFailure::invalidHomeDefaultCount(6, 7).describe(), "invalidHomeDefaultCount(6, 7)");
  EXPECT_EQ(CatalogFailure::duplicateID(mascotID("otter")).describe(), "duplicateID(otter)");
}

TEST(MascotAppearanceManifestTest, ReadsTheFourMembersAndIgnoresOthers) {
  auto text = testing::mascotManifestText(testing::consistentMascotManifest());
  text.insert(1, R"("comment":"drawn by hand",)");
  const auto manifest = decodeMascotAppearanceManifest(text);
  ASSERT_TRUE(manifest) << manifest.error().message();
  EXPECT_EQ(*manifest, testing::consistentMascotManifest());
}

// The consistent manifest's text with another schema version, written as it is given.
std::string manifestTextWithSchemaVersion(std::string_view version) {
  auto text = testing::mascotManifestText(testing::consistentMascotManifest());
  const std::string_view written = R"("schemaVersion":2)";
  text.replace(text.find(written), written.size(), std::string(R"("schemaVersion":)") + std::string(version));
  return text;
}

// The version is an unsigned 64-bit number: any such number decodes and is refused by the catalog with
// the number found, and a negative one is no version at all.
TEST(MascotAppearanceManifestTest, TheSchemaVersionIsAnyUnsigned64BitNumberAndOnly2IsSupported) {
  struct Case {
    const char* version;
    std::optional<CatalogFailure> expected;  // none: the catalog is built
  };
  const Case cases[] = {
      {"2", std::nullopt},
      {"1", CatalogFailure::unsupportedSchemaVersion(1, 2)},
      {"3", CatalogFailure::unsupportedSchemaVersion(3, 2)},
      {"9223372036854775808", CatalogFailure::unsupportedSchemaVersion(9223372036854775808u, 2)},
      {"18446744073709551615", CatalogFailure::unsupportedSchemaVersion(18446744073709551615u, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const auto manifest = decodeMascotAppearanceManifest(manifestTextWithSchemaVersion(c.version));
    ASSERT_TRUE(manifest) << manifest.error().message();
    const auto catalog = MascotAppearanceCatalog::make(*manifest);
    if (c.expected) {
      ASSERT_FALSE(catalog);
      EXPECT_EQ(catalog.error(), *c.expected);
    } else {
      EXPECT_TRUE(catalog);
    }
  }
  EXPECT_FALSE(decodeMascotAppearanceManifest(manifestTextWithSchemaVersion("-1")));
}

TEST(MascotAppearanceManifestTest, AnAbsentAndANullTopEdgeImageDecodeAlike) {
  const std::string prefix = R"({"schemaVersion":2,"defaultAppearanceID":"a","homeDefaultAppearanceIDs":[],"appearances":)";
  const auto absent = decodeMascotAppearanceManifest(prefix + R"([{"id":"a"}]})");
  const auto null = decodeMascotAppearanceManifest(prefix + R"([{"id":"a","topEdgeAssetName":null}]})");
  ASSERT_TRUE(absent);
  ASSERT_TRUE(null);
  EXPECT_EQ(*absent, *null);
  EXPECT_EQ(null->appearances.at(0).topEdgeAssetName, std::nullopt);
}

TEST(MascotAppearanceManifestTest, BadTextMissingOrMistypedMembersAndInvalidIDsFailToDecode) {
  const char* const cases[] = {
      R"({"schemaVersion":2,"defaultAppearanceID":"corvid",)",
      R"([2])",
      R"({"defaultAppearanceID":"corvid","homeDefaultAppearanceIDs":[],"appearances":[]})",
      R"({"schemaVersion":"2","defaultAppearanceID":"corvid","homeDefaultAppearanceIDs":[],"appearances":[]})",
      R"({"schemaVersion":2,"defaultAppearanceID":"corvid","homeDefaultAppearanceIDs":{},"appearances":[]})",
      R"({"schemaVersion":2,"defaultAppearanceID":"corvid","homeDefaultAppearanceIDs":[],"appearances":[{"topEdgeAssetName":"x"}]})",
      R"({"schemaVersion":2,"defaultAppearanceID":"corvid","homeDefaultAppearanceIDs":[],"appearances":[{"id":"a","topEdgeAssetName":3}]})",
      R"({"schemaVersion":2,"defaultAppearanceID":"snow owl","homeDefaultAppearanceIDs":[],"appearances":[]})",
      R"({"schemaVersion":2,"defaultAppearanceID":"corvid","homeDefaultAppearanceIDs":["a.b"],"appearances":[]})",
      R"({"schemaVersion":2,"defaultAppearanceID":"corvid","homeDefaultAppearanceIDs":[],"appearances":[{"id":""}]})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(decodeMascotAppearanceManifest(text));
  }
  const std::string prefix = R"({"schemaVersion":2,"defaultAppearanceID":"a","homeDefaultAppearanceIDs":[],"appearances":[{"id":")";
  const auto longID = decodeMascotAppearanceManifest(prefix + std::string(129, 'a') + R"("}]})");
  ASSERT_FALSE(longID);
  EXPECT_NE(longID.error().message().find("Invalid mascot appearance ID: tooLong"), std::string::npos)
      << longID.error().message();
  EXPECT_TRUE(decodeMascotAppearanceManifest(prefix + std::string(128, 'a') + R"("}]})"));
}

TEST(HomeMascotAppearanceListTest, HoldsExactlySevenDistinctAppearancesAndPromotesANewChoiceToTheFront) {
  std::vector<MascotAppearanceDescriptor> seven;
  for (const auto& name : testing::homeDefaultMascotNames()) seven.push_back(mascotAppearance(name));
  auto six = seven;
  six.pop_back();
  EXPECT_EQ(HomeMascotAppearanceList::make(six).error(), HomeMascotAppearanceListFailure::invalidCount(6, 7));
  auto repeated = seven;
  repeated[4] = repeated[0];
  EXPECT_EQ(HomeMascotAppearanceList::make(repeated).error(),
            HomeMascotAppearanceListFailure::duplicateAppearance(mascotID("corvid")));

  const auto list = HomeMascotAppearanceList::make(seven).value();
  EXPECT_TRUE(list.contains(mascotID("wren")));
  EXPECT_FALSE(list.contains(mascotID("ibis")));
  EXPECT_EQ(list.including(mascotAppearance("ibis")).ids(),
            mascotIDs({"ibis", "corvid", "heron", "otter", "lynx", "moth", "newt"}));
}

TEST(HomeMascotAppearanceListTest, IncludingAnAppearanceAlreadyOnTheListLeavesItAsItIs) {
  std::vector<MascotAppearanceDescriptor> seven;
  for (const auto& name : testing::homeDefaultMascotNames()) seven.push_back(mascotAppearance(name));
  const auto list = HomeMascotAppearanceList::make(seven).value();
  for (const auto& name : {"corvid", "lynx", "wren"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(list.including(mascotAppearance(name)).ids(), list.ids());
  }
}

// Equality is about which IDs, in which order: a descriptor's other fields do not count.
TEST(HomeMascotAppearanceListTest, TwoListsAreEqualWhenTheyNameTheSameIDsInTheSameOrder) {
  std::vector<MascotAppearanceDescriptor> seven;
  for (const auto& name : testing::homeDefaultMascotNames()) seven.push_back(mascotAppearance(name));
  auto reordered = seven;
  std::swap(reordered[0], reordered[1]);
  auto otherImages = seven;
  otherImages[1].topEdgeAssetName = std::nullopt;
  otherImages[2].topEdgeAssetName = "otter_top_edge";
  const auto list = HomeMascotAppearanceList::make(seven).value();
  EXPECT_NE(list, HomeMascotAppearanceList::make(reordered).value());
  EXPECT_EQ(list, HomeMascotAppearanceList::make(otherImages).value());
}

TEST(MascotAppearanceModelTest, TellsItsObserversOfEveryAssignmentEvenOfTheSameAppearance) {
  MascotAppearanceModel model(mascotAppearance("corvid"));
  std::vector<MascotAppearanceID> told;
  model.addSelectionObserver([&](const MascotAppearanceDescriptor& selection) { told.push_back(selection.id); });
  model.setSelection(mascotAppearance("corvid"));
  model.setSelection(mascotAppearance("ibis"));
  EXPECT_EQ(told, mascotIDs({"corvid", "ibis"}));
  EXPECT_EQ(model.selection().id, mascotID("ibis"));
}

TEST(MascotAppearanceModelTest, AnObserverRemovedByItsTokenHearsNoMore) {
  MascotAppearanceModel model(mascotAppearance("corvid"));
  int stayingHeard = 0;
  int leavingHeard = 0;
  model.addSelectionObserver([&](const MascotAppearanceDescriptor&) { ++stayingHeard; });
  const auto leaving = model.addSelectionObserver([&](const MascotAppearanceDescriptor&) { ++leavingHeard; });
  model.setSelection(mascotAppearance("ibis"));
  model.removeSelectionObserver(leaving);
  model.setSelection(mascotAppearance("otter"));
  EXPECT_EQ(stayingHeard, 2);
  EXPECT_EQ(leavingHeard, 1);
  EXPECT_EQ(model.selectionObserverCount(), 1u);
}

}  // namespace
}  // namespace wayfern
