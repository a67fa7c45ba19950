#pragma once
// For tests: DevTools replies captured once from Debian chromium on the fixture page
// ax_canonical_model.html (stand_ins/fixture_pages), with a same-site and a cross-site iframe, the page
// scrolled by 40 pixels. The layout of the snapshots is cut to the members the reader uses.
#include <string>
#include <string_view>

#include "browser_provider/values/json/browser_program_json_testing.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {

inline constexpr std::string_view kTopFrameID = "F89C5F725E80BA1FA65427665D3C0155";
inline constexpr std::string_view kSameSiteFrameID = "344C61BCC81E62CF93377CB4F1845EA7";
// The cross-site frame was read through its own target, whose id is the frame's.
inline constexpr std::string_view kCrossSiteFrameID = "CD57B04FAACEC9D0C94786B0507515BB";
// The backend ids of the two iframe elements in the top frame's document.
inline constexpr std::int64_t kSameSiteOwnerBackendID = 57;
inline constexpr std::int64_t kCrossSiteOwnerBackendID = 59;
// The values typed into the page's credential fields and the title of the email field.
inline constexpr std::string_view kFixtureSecretMarker = "fixture-secret";

inline BrowserProgramJSONValue canonicalModelTestdata(std::string_view name) {
  return testJSON(foundation::testing::readTestFile(
      std::filesystem::path(foundation::testing::buildPath("CT_AX_CANONICAL_TESTDATA")) / name));
}

}  // namespace browser_provider
