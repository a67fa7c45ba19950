// The file base names tab titles give: the site's suffix, the characters a path cannot hold, and the
// length a file name may have.
#include "browser_provider/export/files/export_file_names.hpp"

#include <gtest/gtest.h>

#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

TEST(ExportFileBaseName, FollowsTheTitleRules) {
  struct Case {
    const char* name;
    std::optional<std::string> title;
    std::string expected;
  };
  const Case cases[] = {
      {"site suffix dropped", "Plan - Budget - Suite Sheets", "Plan - Budget"},
      {"other last part kept", "Notes - Summary", "Notes - Summary"},
      {"suffix alone is no part list", "Suite Docs", "Suite Docs"},
      {"path characters", "Q3: plan?", "Q3_ plan_"},
      {"all ten", "a/b\\c?d%e*f|g\"h<i>j:k", "a_b_c_d_e_f_g_h_i_j_k"},
      {"blanks", "   ", "Exported"},
      {"no title", std::nullopt, "Asset"},
      {"control characters and a NUL go", std::string("a\x01" "b\nc\0d", 8), "abcd"},
      {"format characters go", "x\u200By", "xy"},
      {"line breaks around are trimmed", "\n Report \t", "Report"},
      {"only a suffix part after a dash", " - Suite", "Exported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(exportFileBaseName(c.title, "Suite"), c.expected);
  }
}

TEST(ExportFileBaseName, StaysWithinGraphemesAndBytesCutBetweenClusters) {
  // 200 ASCII letters: 180 clusters. 100 CJK characters of 3 bytes: cut at 66 (198 bytes).
  EXPECT_EQ(exportFileBaseName(std::string(200, 'a'), "Suite"), std::string(180, 'a'));
  std::string cjk;
  for (int i = 0; i < 100; ++i) cjk += "\u6587";
  const auto name = exportFileBaseName(cjk, "Suite");
  EXPECT_EQ(name.size(), 198u);
  EXPECT_TRUE(foundation::text::isValidUTF8(name));
  // A flag is one cluster of 8 bytes: never split in two.
  std::string flags;
  for (int i = 0; i < 30; ++i) flags += "\U0001F1E9\U0001F1EA";
  const auto flagName = exportFileBaseName(flags, "Suite");
  EXPECT_EQ(flagName.size(), 200u);
  EXPECT_EQ(foundation::text::graphemeCount(flagName), 25u);
}

}  // namespace
}  // namespace browser_provider
