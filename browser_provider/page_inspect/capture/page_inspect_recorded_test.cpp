// Captures recorded once from Debian chromium (the fixture pages page_inspect_structures.html and
// page_inspect_credentials.html: frame, accessibility tree and DOM snapshot) projected into the result the
// model reads, compared byte for byte with the result written when they were recorded. Snapshot and
// element identifiers are fresh each time, so each is written as its ordinal of first appearance.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "browser_provider/page_inspect/capture/corvane_zurirevi_page_inspector.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {
namespace {

std::string recorded(const std::string& name) {
  return foundation::testing::readTestFile(
      std::filesystem::path(foundation::testing::buildPath("CT_PAGE_INSPECT_TESTDATA")) / name);
}

// `text` with each snapshot and element identifier replaced by its kind and ordinal.
std::string withOrdinalIdentifiers(const std::string& text) {
  static const std::regex kIdentifier("(snapshot|element)-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  std::map<std::string, std::string> ordinals;
  std::string written;
  auto at = text.cbegin();
  for (std::sregex_iterator match(text.begin(), text.end(), kIdentifier), end; match != end; ++match) {
    written.append(at, (*match)[0].first);
    const auto [kept, added] =
        ordinals.try_emplace(match->str(), (*match)[1].str() + "-" + std::to_string(ordinals.size() + 1));
    written += kept->second;
    at = (*match)[0].second;
  }
  written.append(at, text.cend());
  return written;
}

TEST(PageInspectRecordedCapture, ProjectsEachRecordedPageIntoTheResultItGaveWhenRecorded) {
  for (const std::string page : {"structures", "credentials"}) {
    SCOPED_TRACE(page);
    auto frame = fromJSON(testJSON(recorded(page + "_frame.json")), foundation::JsonTag<BrowserPageMainFrame>{});
    ASSERT_TRUE(frame);
    std::string snapshot = recorded(page + "_dom_snapshot.json");
    const std::size_t length = snapshot.size();
    auto source = pageInspectCaptureSource(*frame, recorded(page + "_ax_tree.json"),
                                           BrowserProgramJSONText{std::move(snapshot), 0, length});
    auto invocation = page_state_testing::newInvocationContext();
    const auto result = CorvaneZurireviPageInspector::projectCapture(std::move(source), page_state_testing::pageTab(4),
                                                                     false, *invocation);
    ASSERT_TRUE(result) << result.error().code();
    const auto written = withOrdinalIdentifiers(encodedData(*result).value_or(""));
    EXPECT_EQ(written, recorded(page + "_result.json"));
  }
}

}  // namespace
}  // namespace browser_provider
