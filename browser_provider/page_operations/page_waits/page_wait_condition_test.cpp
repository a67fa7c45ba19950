// The wait condition's decoding by kind, and how a condition and a match are rendered.
#include <gtest/gtest.h>

#include "browser_provider/page_operations/page_waits/page_wait_condition.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

std::string conditionOutcome(std::string_view text) {
  auto decoded = decodePageWaitCondition(foundation::readJson(text).value());
  if (decoded) return foundation::writeJson(pageWaitConditionJSON(*decoded)).value();
  return decoded.error().payloadAs<std::string>();
}

TEST(PageWaitCondition, DecodesEachKindStrictly) {
  const std::string longest(1'024, 'x');
  // "é" is one UTF-16 unit in two bytes; "😀" two units in four.
  std::string wide;
  for (int i = 0; i < 512; ++i) wide += "\xF0\x9F\x98\x80";
  const struct {
    std::string condition;
    std::string expected;
  } cases[] = {
      {R"({"kind": "load", "state": "domcontentloaded"})", R"({"kind":"load","state":"domcontentloaded"})"},
      {R"({"kind": "load", "state": "networkidle"})", "page.waitFor load condition invalid"},
      {R"({"kind": "load", "state": "load", "timeout": 1})", "page.waitFor load condition invalid"},
      {R"({"kind": "text", "text": "  Hello  ", "state": "hidden"})",
       R"({"kind":"text","matching":"normalizedCaseInsensitiveSubstring","state":"hidden","text":"  Hello  "})"},
      {R"({"kind": "text", "text": " \n\t ", "state": "visible"})", "page.waitFor text condition invalid"},
      {R"({"kind": "text", "text": "x", "state": "Visible"})", "page.waitFor text condition invalid"},
      {R"({"kind": "text", "text": 5, "state": "visible"})", "page.waitFor text condition invalid"},
      {R"({"kind": "text", "text": ")" + longest + R"(", "state": "attached"})", "ok"},
      {R"({"kind": "text", "text": ")" + longest + R"(x", "state": "attached"})",
       "page.waitFor text condition invalid"},
      {R"({"kind": "text", "text": ")" + wide + R"(", "state": "attached"})", "ok"},
      {R"({"kind": "text", "text": ")" + wide + R"(x", "state": "attached"})", "page.waitFor text condition invalid"},
      {R"({"kind": "element", "snapshotId": "s", "elementRef": "e1", "state": "detached"})",
       R"({"elementRef":"e1","kind":"element","snapshotId":"s","state":"detached"})"},
      {R"({"kind": "element", "snapshotId": "", "elementRef": "e1", "state": "detached"})",
       "page.waitFor element condition invalid"},
      {R"({"kind": "element", "snapshotId": "s", "state": "detached"})", "page.waitFor element condition invalid"},
      {R"({"kind": "network"})", "page.waitFor condition kind invalid"},
      {R"({"kind": 1})", "page.waitFor condition invalid"},
      {R"({})", "page.waitFor condition invalid"},
      {R"("load")", "page.waitFor condition invalid"},
  };
  for (const auto& each : cases) {
    const auto seen = conditionOutcome(each.condition);
    if (each.expected == "ok") {
      EXPECT_TRUE(seen.starts_with("{")) << seen.substr(0, 80);
    } else {
      EXPECT_EQ(seen, each.expected) << each.condition.substr(0, 80);
    }
  }
}

TEST(PageWaitCondition, RendersOnlyTheMatchMembersThePollSaw) {
  const BrowserPageMainFrame frame{"F", "L", "https://site-a.test/"};
  EXPECT_EQ(foundation::writeJson(pageWaitMatchJSON({"complete", frame, 1, std::nullopt, std::nullopt,
                                                     std::nullopt}))
                .value(),
            R"({"document":{"frameId":"F","loaderId":"L","url":"https://site-a.test/"},"observedState":"complete"})");
  EXPECT_EQ(foundation::writeJson(pageWaitMatchJSON({"visible", frame, 3, std::nullopt, 12, 40})).value(),
            R"({"document":{"frameId":"F","loaderId":"L","url":"https://site-a.test/"},"observedCharacters":40,)"
            R"("observedState":"visible","sourceNodeCount":12})");
}

}  // namespace
}  // namespace browser_provider
