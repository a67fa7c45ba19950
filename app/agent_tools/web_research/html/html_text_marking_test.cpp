#include "app/agent_tools/web_research/html/html_text_marking.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(HtmlTextMarkingTest, MarkerIsDursaAndThirtyTwoUpperCaseHexDigits) {
  std::string marker = newHtmlEndMarker();
  ASSERT_EQ(marker.size(), 38u);
  EXPECT_TRUE(marker.starts_with("dursa_"));
  for (char digit : marker.substr(6)) EXPECT_TRUE((digit >= '0' && digit <= '9') || (digit >= 'A' && digit <= 'F')) << marker;
  EXPECT_NE(newHtmlEndMarker(), marker);
}

struct MarkingCase {
  const char* name;
  const char* text;
  const char* marked;  // with the marker "M"
};

class HtmlTextMarkingTableTest : public ::testing::TestWithParam<MarkingCase> {};

TEST_P(HtmlTextMarkingTableTest, InsertsTheMarkerOnlyWhereItBelongs) {
  EXPECT_EQ(markHtmlText(GetParam().text, "M"), GetParam().marked);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HtmlTextMarkingTableTest,
    ::testing::Values(
        MarkingCase{"outside_pre_nothing", "<p>a<!-- c --></p>", "<p>a<!-- c --></p>"},
        MarkingCase{"every_tag_inside_pre", "<pre> a<b>c</b></pre>x", "<pre> aM<b>cM</b>M</pre>x"},
        MarkingCase{"comment_inside_pre", "<pre>a<!-- <b> -->b</pre>", "<pre>aM<!-- <b> -->bM</pre>"},
        MarkingCase{"text_ending_inside_pre", "<PRE>a", "<PRE>aM"},
        MarkingCase{"text_ending_inside_a_tag", "<pre>a<b", "<pre>aM<b"},
        MarkingCase{"text_ending_inside_a_comment", "<pre>a<!-- b", "<pre>aM<!-- b"},
        MarkingCase{"quoted_angle_bracket", "<pre><a title='>'>x</a></pre>", "<pre>M<a title='>'>xM</a>M</pre>"},
        MarkingCase{"lone_angle_bracket_is_text", "<pre>a < b <3</pre>", "<pre>a < b <3M</pre>"},
        MarkingCase{"closings_never_go_below_zero", "</pre></pre><pre>a</pre>b", "</pre></pre><pre>aM</pre>b"},
        MarkingCase{"closing_script", "<script>a</b></script>", "<script>a</b>M</script>"},
        MarkingCase{"closing_script_any_case", "<SCRIPT>x</Script >y", "<SCRIPT>xM</Script >y"},
        MarkingCase{"longer_name_does_not_close", "<script>a</scripts>b</script>", "<script>a</scripts>bM</script>"},
        MarkingCase{"script_never_closed", "<script>x", "<script>xM"},
        MarkingCase{"raw_text_inside_pre", "<pre><title><i></title></pre>", "<pre>M<title><i>M</title>M</pre>"},
        MarkingCase{"style_text_is_not_scanned", "<style><pre></style>a", "<style><pre></style>a"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace wayfern
