#include "browser_provider/targeting/native_window/browser_native_chrome_window.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace browser_provider {
namespace {

namespace windowKey = platform::window_record_key;
using NativeWindowFailure = BrowserNativeChromeWindowFailure;
using platform::RecordValue;

constexpr std::uint32_t kSourceWindow = 812;
constexpr std::int32_t kChromeProcess = 4242;

RecordValue nativeWindowRecord(std::int64_t number, std::int64_t owner, std::int64_t layer,
                               platform::DesktopRect bounds) {
  return RecordValue::dictionary({{std::string(windowKey::windowNumber), RecordValue::integer(number)},
                                  {std::string(windowKey::ownerPID), RecordValue::integer(owner)},
                                  {std::string(windowKey::layer), RecordValue::integer(layer)},
                                  {std::string(windowKey::bounds), platform::boundsRecord(bounds)}});
}

RecordValue recordWithout(RecordValue record, std::string_view name,
                          std::optional<RecordValue> replacement = std::nullopt) {
  RecordValue::Dictionary entries;
  for (const auto& entry : *record.dictionaryValue()) {
    if (entry.first != name) {
      entries.push_back(entry);
    } else if (replacement) {
      entries.emplace_back(entry.first, *replacement);
    }
  }
  return RecordValue::dictionary(std::move(entries));
}

const platform::DesktopRect kSourceFrame{0, 25, 1512, 920};

// `record` with the bounds its client-side shadow gives it, or with a text in their place.
RecordValue withClientShadow(RecordValue record, std::optional<platform::DesktopRect> shadowed) {
  auto entries = *record.dictionaryValue();
  entries.emplace_back(std::string(windowKey::boundsWithClientShadow),
                       shadowed ? platform::boundsRecord(*shadowed) : RecordValue::text("4,4,0,4"));
  return RecordValue::dictionary(std::move(entries));
}

BrowserCompanionTurnSource turnSourceWith(std::optional<BrowserProgramJSONValue> evidence = std::nullopt) {
  BrowserCompanionTurnSource source;
  source.sourceKind = "companionWindow";
  source.nativeWindowID = kSourceWindow;
  source.processIdentifier = kChromeProcess;
  source.bundleIdentifier = "com.google.Chrome";
  source.chromeWindowEvidence = std::move(evidence);
  return source;
}

std::expected<BrowserNativeChromeWindow, NativeWindowFailure> resolveAmong(
    std::vector<RecordValue> records, const BrowserCompanionTurnSource& source = turnSourceWith()) {
  const auto accepted = [](std::int32_t, std::string_view) -> std::expected<std::string, NativeWindowFailure> {
    return std::string("googleDeveloperID");
  };
  return BrowserNativeChromeWindow::resolve(source, accepted,
                                            [&] { return std::optional(RecordValue::array(std::move(records))); });
}

TEST(BrowserNativeChromeWindowResolution, RefusesTheSourceEntryOnItsFirstFault) {
  const auto source = nativeWindowRecord(kSourceWindow, kChromeProcess, 0, kSourceFrame);
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    std::vector<RecordValue> records;
    NativeWindowFailure failure;
  } cases[] = {
      {"empty list", {}, NativeWindowFailure::sourceWindowUnavailable},
      {"not listed",
       {nativeWindowRecord(9, kChromeProcess, 0, kSourceFrame)},
       NativeWindowFailure::sourceWindowUnavailable},
      {"not a record", {source, RecordValue::integer(1)}, NativeWindowFailure::sourceWindowUnavailable},
      {"other owner",
       {nativeWindowRecord(kSourceWindow, 7, 0, kSourceFrame)},
       NativeWindowFailure::sourceWindowOwnerMismatch},
      {"owner unknown", {recordWithout(source, windowKey::ownerPID)}, NativeWindowFailure::sourceWindowOwnerMismatch},
      {"layer missing", {recordWithout(source, windowKey::layer)}, NativeWindowFailure::sourceWindowLayerUnavailable},
      {"layer a text",
       {recordWithout(source, windowKey::layer, RecordValue::text("0"))},
       NativeWindowFailure::sourceWindowLayerUnavailable},
      {"above the normal layer",
       {nativeWindowRecord(kSourceWindow, kChromeProcess, 3, kSourceFrame)},
       NativeWindowFailure::sourceWindowLayerUnsupported},
      {"no width",
       {nativeWindowRecord(kSourceWindow, kChromeProcess, 0, {0, 25, 0, 920})},
       NativeWindowFailure::sourceWindowGeometryInvalid},
      {"infinite",
       {nativeWindowRecord(kSourceWindow, kChromeProcess, 0, {infinity, 25, 10, 10})},
       NativeWindowFailure::sourceWindowGeometryInvalid},
      {"no bounds", {recordWithout(source, windowKey::bounds)}, NativeWindowFailure::sourceWindowGeometryInvalid},
      {"a shadow of no height",
       {withClientShadow(source, platform::DesktopRect{-4, 25, 1520, 0})},
       NativeWindowFailure::sourceWindowGeometryInvalid},
      {"a shadow that is no bounds",
       {withClientShadow(source, std::nullopt)},
       NativeWindowFailure::sourceWindowGeometryInvalid},
      {"a sibling without bounds",
       {source, recordWithout(nativeWindowRecord(9, kChromeProcess, 0, kSourceFrame), windowKey::bounds)},
       NativeWindowFailure::sourceWindowGeometryInvalid},
      {"the source listed twice elsewhere",
       {source, nativeWindowRecord(kSourceWindow, kChromeProcess, 0, {5, 25, 1512, 920})},
       NativeWindowFailure::sourceWindowGeometryInvalid},
  };
  for (const auto& c : cases) {
    const auto resolved = resolveAmong(c.records);
    ASSERT_FALSE(resolved) << c.name;
    EXPECT_EQ(resolved.error(), c.failure) << c.name;
  }
  // Another process's unusable window, or one on another layer, is none of the scan's business.
  const auto resolved =
      resolveAmong({source, recordWithout(nativeWindowRecord(9, 7, 0, kSourceFrame), windowKey::bounds),
                    recordWithout(nativeWindowRecord(10, kChromeProcess, 3, kSourceFrame), windowKey::bounds)});
  ASSERT_TRUE(resolved);
  EXPECT_FALSE(resolved->requiresContentMatch);
}

// The browser measures its window with the shadow of the frame it draws; the geometry group keeps the
// window list's bounds, which the application's evidence names.
TEST(BrowserNativeChromeWindowResolution, ComparesWithTheBrowserTheBoundsItsShadowIncludes) {
  const platform::DesktopRect shadowed{-4, 25, 1520, 924};
  const auto source = nativeWindowRecord(kSourceWindow, kChromeProcess, 0, kSourceFrame);
  const auto sibling = nativeWindowRecord(815, kChromeProcess, 0, {1, 25, 1512, 920});
  const std::string group = "812:0.0:25.0:1512.0:920.0;815:1.0:25.0:1512.0:920.0";
  const auto evidence = foundation::Json(
      foundation::JsonObject{{"url", "https://a.test/"}, {"urlUniqueInGeometryGroup", true}, {"geometryGroup", group}});
  const auto resolved = resolveAmong({withClientShadow(source, shadowed), sibling}, turnSourceWith(evidence));
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->browserBounds, shadowed);
  EXPECT_EQ(resolved->bounds, kSourceFrame);
  EXPECT_EQ(resolved->uniqueURL, "https://a.test/");
  EXPECT_EQ(resolveAmong({source})->browserBounds, kSourceFrame);
}

TEST(BrowserNativeChromeWindowResolution, TheIdentityIsProvenBeforeTheListIsRead) {
  bool listRead = false;
  const auto refused = BrowserNativeChromeWindow::resolve(
      turnSourceWith(),
      [](std::int32_t, std::string_view) -> std::expected<std::string, NativeWindowFailure> {
        return std::unexpected(NativeWindowFailure::sourceChromeSignatureInvalid);
      },
      [&] {
        listRead = true;
        return std::optional<RecordValue>();
      });
  EXPECT_EQ(refused.error(), NativeWindowFailure::sourceChromeSignatureInvalid);
  EXPECT_FALSE(listRead);
}

TEST(BrowserNativeChromeWindowResolution, NearbyWindowsOfTheProcessRequireAContentMatch) {
  const auto source = nativeWindowRecord(kSourceWindow, kChromeProcess, 0, kSourceFrame);
  const auto resolved = resolveAmong({nativeWindowRecord(815, kChromeProcess, 0, {1, 25, 1512, 920}), source,
                                      nativeWindowRecord(816, kChromeProcess, 0, {0, 25, 1514, 920}),
                                      nativeWindowRecord(817, kChromeProcess, 0, {0, 25, 1514.5, 920}),
                                      nativeWindowRecord(818, kChromeProcess, 8, kSourceFrame),
                                      nativeWindowRecord(819, 7, 0, kSourceFrame)});
  ASSERT_TRUE(resolved);
  EXPECT_TRUE(resolved->requiresContentMatch);
  EXPECT_EQ(resolved->bounds.width, 1512);
  EXPECT_EQ(resolved->chromeIdentityPolicy, "googleDeveloperID");
  EXPECT_FALSE(resolveAmong({source})->requiresContentMatch);
  EXPECT_EQ(geometryGroupText({{815, {1, 25, 1512, 920}}, {812, kSourceFrame}}),
            "812:0.0:25.0:1512.0:920.0;815:1.0:25.0:1512.0:920.0");
  EXPECT_EQ(geometryGroupText({{3, {0.5, -2, 0.1, 1e3}}}), "3:0.5:-2.0:0.1:1000.0");
}

TEST(BrowserNativeChromeWindowResolution, TakesTheURLOnlyWhereTheEvidenceVouchesForIt) {
  const auto source = nativeWindowRecord(kSourceWindow, kChromeProcess, 0, kSourceFrame);
  const auto sibling = nativeWindowRecord(815, kChromeProcess, 0, {1, 25, 1512, 920});
  const std::string group = "812:0.0:25.0:1512.0:920.0;815:1.0:25.0:1512.0:920.0";
  const auto evidence = [](foundation::JsonObject members) {
    members.emplace("url", "https://a.test/");
    return std::optional<BrowserProgramJSONValue>(foundation::Json(std::move(members)));
  };
  const struct {
    const char* name;
    std::optional<BrowserProgramJSONValue> evidence;
    std::optional<std::string> url;
  } cases[] = {
      {"unique in the group", evidence({{"urlUniqueInGeometryGroup", true}, {"geometryGroup", group}}),
       "https://a.test/"},
      {"the group moved",
       evidence({{"urlUniqueInGeometryGroup", true},
                 {"geometryGroup", "812:0.0:0.0:1.0:1.0"},
                 {"urlUniqueInProcess", false}}),
       std::nullopt},
      {"the group moved but unique in the process",
       evidence({{"urlUniqueInGeometryGroup", true},
                 {"geometryGroup", "812:0.0:0.0:1.0:1.0"},
                 {"urlUniqueInProcess", true}}),
       "https://a.test/"},
      {"a text for true", evidence({{"urlUniqueInProcess", "true"}}), std::nullopt},
      {"not an object", BrowserProgramJSONValue(foundation::JsonArray{}), std::nullopt},
      {"null", BrowserProgramJSONValue(nullptr), std::nullopt},
      {"no URL text", BrowserProgramJSONValue(foundation::JsonObject{{"urlUniqueInProcess", true}, {"url", 3}}),
       std::nullopt},
  };
  for (const auto& c : cases) {
    const auto resolved = resolveAmong({source, sibling}, turnSourceWith(c.evidence));
    ASSERT_TRUE(resolved) << c.name;
    EXPECT_EQ(resolved->uniqueURL, c.url) << c.name;
  }
}

TEST(BrowserNativeChromeWindowFailureNames, AreTheCaseNames) {
  EXPECT_EQ(foundation::caseName(NativeWindowFailure::sourceWindowContentMappingAmbiguous),
            "sourceWindowContentMappingAmbiguous");
  EXPECT_EQ(foundation::caseFromName<NativeWindowFailure>("sourceChromeSignatureInvalid"),
            NativeWindowFailure::sourceChromeSignatureInvalid);
  EXPECT_EQ(foundation::caseFromName<NativeWindowFailure>("SourceChromeSignatureInvalid"), std::nullopt);
}

}  // namespace
}  // namespace browser_provider
