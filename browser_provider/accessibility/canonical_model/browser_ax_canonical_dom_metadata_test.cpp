#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_model.hpp"
#include "browser_provider/accessibility/canonical_model/testing/canonical_model_testdata.hpp"
#include "browser_provider/accessibility/canonical_model/credential_field_pattern.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Selected = std::unordered_set<std::int64_t>;

// Frame "F1": an input (backend 5) at (110, 300) of 20 x 10 scrolled by (100, 250), a div (backend 6) without
// attributes; frame "F2": a button (backend 9).
constexpr const char* kSmallSnapshot = R"({"strings":["F1","INPUT","id","mail","type","email","ID","Upper","F2",
  "DIV","role","note","BUTTON","aria-description"],
  "documents":[{"frameId":0,"nodes":{"backendNodeId":[5,6],"nodeName":[1,9],"attributes":[[2,3,4,5,6,7,10,11,13,-1],[]]},
                "layout":{"nodeIndex":[0,1],"bounds":[[110,300,20,10],[0.5,1e9,0,0]]},
                "scrollOffsetX":100,"scrollOffsetY":250},
               {"frameId":8,"nodes":{"backendNodeId":[9],"nodeName":[12],"attributes":[[]]},
                "layout":{"nodeIndex":[],"bounds":[]}}]})";

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string failureEvidence(const std::string& snapshot, const Selected& selected, std::string_view frame = "F1") {
  const auto read = BrowserAXCanonicalDOMMetadata::read(testJSON(snapshot), frame, selected);
  if (read) return "<read>";
  EXPECT_EQ(read.error().payloadAs<SnapshotInvalidPayload>().component, "browser.ax.canonical.dom");
  return read.error().payloadAs<SnapshotInvalidPayload>().evidence;
}

TEST(BrowserAXCanonicalDOMMetadata, RefusesSnapshotsThatBreakARuleWithTheRuleBroken) {
  const std::string small = kSmallSnapshot;
  struct Case {
    std::string snapshot;
    Selected selected;
    std::string evidence;
  };
  const std::vector<Case> cases{
      {"[]", {5}, "snapshot-shape-invalid"},
      {"{}", {5}, "snapshot-shape-invalid"},
      {R"({"strings":[],"documents":{}})", {5}, "snapshot-shape-invalid"},
      {R"({"documents":[]})", {5}, "snapshot-shape-invalid"},
      // An id below 1 is refused before the string table is read.
      {R"({"strings":[1],"documents":[]})", {5, 0}, "snapshot-shape-invalid"},
      {R"({"strings":[1],"documents":[]})", {5}, "string-table-entry-invalid"},
      {R"({"strings":["F1"],"documents":[]})", {5}, "document-frame-identity-ambiguous-or-missing"},
      {replaced(small, R"("frameId":8)", R"("frameId":0)"), {5}, "document-frame-identity-ambiguous-or-missing"},
      // An empty document anywhere is found before the duplicate frame.
      {replaced(replaced(small, R"("frameId":8)", R"("frameId":0)"), "}}]}", "}},{}]}"), {5},
       "document-frame-id-missing"},
      {replaced(small, R"("frameId":8,)", ""), {5}, "document-frame-id-missing"},
      {replaced(small, R"("frameId":8)", R"("frameId":-1)"), {5}, "string-table-index-invalid"},
      {replaced(small, R"("frameId":8)", R"("frameId":14)"), {5}, "string-table-index-invalid"},
      {replaced(small, R"("frameId":8)", R"("frameId":"8")"), {5}, "string-table-index-invalid"},
      {replaced(small, R"("nodes":{"backendNodeId":[9])", R"("nodes":{"backendNodeIds":[9])"), {5},
       "document-arrays-invalid"},
      {small, {5, 9}, "selected-backend-outside-frame-document"},
      {replaced(small, R"("nodeName":[1,9])", R"("nodeName":[1])"), {5}, "document-arrays-invalid"},
      {replaced(small, R"("layout":{"nodeIndex":[0,1],)", R"("layout":{"nodeIndex":[0],)"), {5},
       "document-arrays-invalid"},
      {replaced(small, R"("scrollOffsetX":100)", R"("scrollOffsetX":"100")"), {5}, "scroll-offset-invalid"},
      {replaced(small, R"("scrollOffsetY":250)", R"("scrollOffsetY":1.5e9)"), {5}, "scroll-offset-invalid"},
      {replaced(small, R"("scrollOffsetY":250)", R"("scrollOffsetY":null)"), {5}, "scroll-offset-invalid"},
      {replaced(small, "[5,6]", "[5,0]"), {5}, "backend-identity-invalid"},
      {replaced(small, "[5,6]", "[5,5]"), {5}, "backend-identity-invalid"},
      {replaced(small, "[5,6]", R"([5,"6"])"), {5}, "backend-identity-invalid"},
      {replaced(small, R"("nodeIndex":[0,1])", R"("nodeIndex":[0,2])"), {5}, "layout-node-index-invalid"},
      {replaced(small, "[110,300,20,10]", "[110,300,20]"), {5}, "layout-bounds-invalid"},
      {replaced(small, "[110,300,20,10]", "[110,1.5e9,20,10]"), {5}, "layout-coordinate-invalid"},
      {replaced(small, "[110,300,20,10]", R"([110,"300",20,10])"), {5}, "layout-coordinate-invalid"},
      {replaced(small, "[110,300,20,10]", "[110,300,-0.5,10]"), {5}, "layout-size-invalid"},
      {replaced(small, "[2,3,4,5,6,7,10,11,13,-1]", "[2,3,4]"), {5}, "selected-attributes-or-identity-invalid"},
      {replaced(small, "[2,3,4,5,6,7,10,11,13,-1]", "{}"), {5}, "selected-attributes-or-identity-invalid"},
      {replaced(small, "[2,3,4,5,6,7,10,11,13,-1]", "[2,99]"), {5}, "string-table-index-invalid"},
      {replaced(small, R"("nodeName":[1,9])", R"("nodeName":[-2,9])"), {5}, "string-table-index-invalid"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(failureEvidence(testCase.snapshot, testCase.selected), testCase.evidence) << testCase.snapshot;
  }
  EXPECT_EQ(failureEvidence(small, {5}, ""), "snapshot-shape-invalid");
}

TEST(BrowserAXCanonicalDOMMetadata, ReadsTheSelectedNodesOfTheFramesOwnDocument) {
  const std::string small = kSmallSnapshot;
  // Bounds in viewport coordinates; the unselected node's bad bounds are never looked at.
  const auto read = BrowserAXCanonicalDOMMetadata::read(
      testJSON(replaced(small, "[0.5,1e9,0,0]", "[1,2]")), "F1", {5, 77});
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 1U);
  const auto& input = read->at(5);
  EXPECT_TRUE(input.credential);
  EXPECT_EQ(input.tagName, "input");
  EXPECT_EQ(input.bounds, testJSON("[10.0,50.0,20.0,10.0]"));
  // "ID" and "id" both count, in the snapshot's letter case; an attribute without a value reads as empty.
  const std::map<std::string, std::string, std::less<>> attributes{
      {"ID", "Upper"}, {"id", "mail"}, {"role", "note"}, {"aria-description", ""}};
  EXPECT_EQ(input.attributes, attributes);

  const auto edges = BrowserAXCanonicalDOMMetadata::read(testJSON(small), "F1", {6});
  ASSERT_TRUE(edges.has_value());
  EXPECT_EQ(edges->at(6), (BrowserAXCanonicalDOMMetadata{false, "div", testJSON("[-99.5,999999750.0,0.0,0.0]"), {}}));

  const auto noLayout = BrowserAXCanonicalDOMMetadata::read(testJSON(small), "F2", {9});
  ASSERT_TRUE(noLayout.has_value());
  EXPECT_EQ(noLayout->at(9), (BrowserAXCanonicalDOMMetadata{false, "button", std::nullopt, {}}));
}

TEST(BrowserAXCanonicalDOMMetadata, IgnoresAttributesWithoutAName) {
  // A name index of -1 is an empty name: neither kept nor a hint, so "email" makes no credential.
  const auto read = BrowserAXCanonicalDOMMetadata::read(
      testJSON(R"({"strings":["F1","input","email"],"documents":[{"frameId":0,"nodes":{"backendNodeId":[3],)"
               R"("nodeName":[1],"attributes":[[-1,2]]},"layout":{"nodeIndex":[],"bounds":[]}}]})"),
      "F1", {3});
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->at(3), (BrowserAXCanonicalDOMMetadata{false, "input", std::nullopt, {}}));
}

TEST(BrowserAXCanonicalDOMMetadata, MatchesCredentialHintsAsWholeWordsWhereTheyMustStandAlone) {
  struct Case {
    std::string hints;
    bool credential;
  };
  const std::vector<Case> cases{
      {"text Enter your E-mail", true}, {"email", true},        {"e_mail", true},     {"E MAIL", true},
      {"username", true},               {"User-Name", true},    {"one-time-code", true}, {"onetimecode", true},
      {"Password", true},               {"passcode", true},     {"passwd", true},     {"telephone", true},
      {"Mobile", true},                 {"tel", true},          {"type TEL", true},   {"phone-tel", true},
      {"hotel", false},                 {"tell", false},        {"tel_1", false},     {"OTP", true},
      {"otp-code", true},               {"my_otp", false},      {"otp2", false},      {"totp", false},
      {"2FA token", true},              {"mfa", true},          {"x2fa", false},      {"mfa_code", false},
      {"\u00e9otp", true},              {"city Where you live", false},               {"", false},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(matchesCredentialFieldPattern(testCase.hints), testCase.credential) << testCase.hints;
  }
}

TEST(BrowserAXCanonicalDOMMetadata, TellsCredentialFieldsOfARealPageByTheirInputsAttributes) {
  const auto snapshot = canonicalModelTestdata("tab_dom_snapshot.json");
  // Backend ids of the page's form: email, code, password, E-mail placeholder, city, hotel, the textarea
  // named password, the select, the heading and the cross-site iframe.
  const Selected selected{3, 4, 5, 6, 7, 8, 9, 10, 28, 59};
  const auto read = BrowserAXCanonicalDOMMetadata::read(snapshot, kTopFrameID, selected);
  ASSERT_TRUE(read.has_value()) << read.error().code();
  ASSERT_EQ(read->size(), selected.size());
  for (const std::int64_t credential : {3, 4, 5, 6}) EXPECT_TRUE(read->at(credential).credential) << credential;
  for (const std::int64_t plain : {7, 8, 9, 10, 28, 59}) EXPECT_FALSE(read->at(plain).credential) << plain;
  EXPECT_EQ(read->at(9).tagName, "textarea");
  EXPECT_EQ(read->at(28).attributes, (std::map<std::string, std::string, std::less<>>{{"class", "title main"},
                                                                                       {"id", "heading"}}));
  // The page is scrolled down by 40 pixels; the heading's box starts 21.4375 below the document's top.
  EXPECT_EQ(read->at(28).bounds, testJSON("[0.0,-18.5625,985.0,38.0]"));
  // The same-site frame's phone input (backend 12) is in another document of the same snapshot.
  EXPECT_EQ(failureEvidence(*encodedData(snapshot), {3, 12}, kTopFrameID), "selected-backend-outside-frame-document");
}

}  // namespace
}  // namespace browser_provider
