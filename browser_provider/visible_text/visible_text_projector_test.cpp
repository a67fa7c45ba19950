// The projector against answers no honest script gives: each row changes one part of a valid answer and
// names the refusal, or that the answer stands. The character count is always recomputed here.
#include "browser_provider/visible_text/visible_text_projector.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "browser_provider/visible_text/visible_text_expression.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

const BrowserPageFrame kProjectedFrame{"frame-1", "loader-1", "http://site-a.test/page", true};

JsonObject projectorBlock(std::string localRef, std::string text, JsonObject attributes = {}) {
  return {{"localRef", std::move(localRef)},
          {"tagName", "button"},
          {"text", std::move(text)},
          {"interactive", true},
          {"attributes", std::move(attributes)},
          {"bounds", JsonObject{{"x", 1}, {"y", 2}, {"width", 30}, {"height", 10.5}}}};
}

// The page's count for `blocks`: each line and a break between lines.
std::int64_t honestCount(const JsonArray& blocks) {
  std::int64_t count = 0;
  for (const auto& block : blocks) {
    count += visibleTextMarkupLength(*block.findString("tagName"), *block.findString("localRef"),
                                     *block.find("attributes")->ifObject(), *block.findString("text")) +
             (count > 0 ? 1 : 0);
  }
  return count;
}

JsonObject projectorValue(JsonArray blocks) {
  const auto count = honestCount(blocks);
  const auto size = static_cast<std::int64_t>(blocks.size());
  return {{"schemaVersion", 1},
          {"documentURL", kProjectedFrame.url},
          {"title", "Page"},
          {"viewport", JsonObject{{"x", 0}, {"y", 0}, {"width", 800}, {"height", 600}, {"scale", 1}}},
          {"blocks", std::move(blocks)},
          {"examinedCandidateCount", size},
          {"emittedElementCount", size},
          {"serializedCharacters", count},
          {"truncationReasons", JsonArray{}},
          {"frameElements", JsonArray{}}};
}

Json projectorAnswer(JsonObject value) {
  return JsonObject{{"result", JsonObject{{"type", "object"}, {"value", std::move(value)}}}};
}

std::string projectorEvidence(const std::expected<BrowserVisibleTextFrameProjection, BrowserProgramFailure>& result) {
  if (result) return "";
  EXPECT_EQ(result.error().payloadAs<SnapshotInvalidPayload>().component, "Runtime.evaluate");
  return result.error().payloadAs<SnapshotInvalidPayload>().evidence;
}

TEST(VisibleTextProjector, MarkupLinesAreMeasuredInUTF16UnitsAsThePageDoes) {
  EXPECT_EQ(visibleTextMarkupLength("button", "node-3", JsonObject{{"type", "submit"}}, "OK"), 50);
  // Escapes count as written; a character beyond the basic plane counts two.
  EXPECT_EQ(visibleTextMarkupLength("b", "r", JsonObject{{"checked", true}}, "&\xF0\x9F\x98\x80"),
            static_cast<std::int64_t>(std::string("<b node_id=\"r\" checked=\"true\">&amp;xx</b>").size()));
}

TEST(VisibleTextProjector, RefusesEveryAnswerThatIsNotTheScripts) {
  using Change = std::function<void(JsonObject&)>;
  struct Row {
    const char* name;
    Change change;
    const char* evidence;  // empty: accepted
    bool reviewerOnly = true;
  };
  const auto block = [](JsonObject& value, const std::string& key, Json member) {
    (*(*value["blocks"].ifArray())[0].ifObject())[key] = std::move(member);
  };
  const auto recount = [](JsonObject& value) {
    value["serializedCharacters"] = honestCount(*value["blocks"].ifArray());
  };
  const std::string longText(160, 'x');
  const Row rows[] = {
      {"the answer as given", [](JsonObject&) {}, ""},
      {"one character more than the lines",
       [](JsonObject& v) { v["serializedCharacters"] = 1 + *v["serializedCharacters"].ifInteger(); },
       "visible-text-character-accounting-invalid"},
      {"no schema version", [](JsonObject& v) { v.erase("schemaVersion"); }, "runtime-result-shape-invalid"},
      {"another schema version", [](JsonObject& v) { v["schemaVersion"] = 2; }, "runtime-result-shape-invalid"},
      {"a url with a slash more", [](JsonObject& v) { v["documentURL"] = kProjectedFrame.url + "/"; },
       "runtime-result-shape-invalid"},
      {"a title past 256 KiB", [](JsonObject& v) { v["title"] = std::string(262'145, 't'); },
       "runtime-result-shape-invalid"},
      {"more blocks than the budget",
       [](JsonObject& v) { v["blocks"].ifArray()->resize(3, (*v["blocks"].ifArray())[0]); },
       "runtime-result-shape-invalid"},
      {"fewer examined than emitted", [](JsonObject& v) { v["examinedCandidateCount"] = 1; },
       "runtime-result-shape-invalid"},
      {"an emitted count that lies", [](JsonObject& v) { v["emittedElementCount"] = 3; },
       "runtime-result-shape-invalid"},
      {"characters beyond the budget", [](JsonObject& v) { v["serializedCharacters"] = 20'001; },
       "runtime-result-shape-invalid"},
      {"no viewport", [](JsonObject& v) { v.erase("viewport"); }, "visible-text-viewport-invalid"},
      {"a viewport of other keys", [](JsonObject& v) { v["viewport"].ifObject()->erase("scale"); },
       "visible-text-viewport-invalid"},
      {"a negative viewport scale", [](JsonObject& v) { (*v["viewport"].ifObject())["scale"] = -1; },
       "visible-text-viewport-number-invalid"},
      {"a reason only the reader gives", [](JsonObject& v) { v["truncationReasons"] = JsonArray{"frameLimit"}; },
       "visible-text-truncation-reason-invalid"},
      {"a reason twice",
       [](JsonObject& v) {
         v["truncationReasons"] = JsonArray{"elementLimit", "elementLimit"};
       },
       "duplicate-truncation-reason"},
      {"both page reasons",
       [](JsonObject& v) {
         v["truncationReasons"] = JsonArray{"characterLimit", "elementLimit"};
       },
       ""},
      {"a block of one key more", [&](JsonObject& v) { block(v, "role", "button"); }, "visible-text-block-invalid"},
      {"a reference twice in the frame",
       [&](JsonObject& v) {
         block(v, "localRef", "node-2");
         recount(v);
       },
       "visible-text-block-invalid"},
      {"an empty tag name", [&](JsonObject& v) { block(v, "tagName", ""); }, "visible-text-block-invalid"},
      {"text of 160 units",
       [&](JsonObject& v) {
         block(v, "text", longText);
         recount(v);
       },
       ""},
      {"text of 161 units",
       [&](JsonObject& v) {
         block(v, "text", longText + "x");
         recount(v);
       },
       "visible-text-block-invalid"},
      {"checked true",
       [&](JsonObject& v) {
         block(v, "attributes", JsonObject{{"checked", true}});
         recount(v);
       },
       ""},
      {"checked false",
       [&](JsonObject& v) {
         block(v, "attributes", JsonObject{{"checked", false}});
       },
       "visible-text-boolean-attribute-invalid"},
      {"role as a boolean",
       [&](JsonObject& v) {
         block(v, "attributes", JsonObject{{"role", true}});
       },
       "visible-text-boolean-attribute-invalid"},
      {"a value in visible-text mode",
       [&](JsonObject& v) {
         block(v, "attributes", JsonObject{{"value", "v"}});
       },
       "visible-text-attributes-invalid"},
      {"a value in element-state mode",
       [&](JsonObject& v) {
         block(v, "attributes", JsonObject{{"value", "v"}});
         recount(v);
       },
       "", false},
      {"an unknown attribute",
       [&](JsonObject& v) {
         block(v, "attributes", JsonObject{{"onclick", "x()"}});
       },
       "visible-text-attributes-invalid"},
      {"an attribute past 20,000 units",
       [&](JsonObject& v) {
         block(v, "attributes", JsonObject{{"title", std::string(20'001, 't')}});
       },
       "visible-text-attribute-oversized"},
      {"a number attribute",
       [&](JsonObject& v) {
         block(v, "attributes", JsonObject{{"title", 3}});
       },
       "visible-text-attribute-value-invalid"},
      {"bounds left of the viewport",
       [&](JsonObject& v) { (*(*(*v["blocks"].ifArray())[0].ifObject())["bounds"].ifObject())["x"] = -50; }, ""},
      {"a negative width",
       [&](JsonObject& v) { (*(*(*v["blocks"].ifArray())[0].ifObject())["bounds"].ifObject())["width"] = -1; },
       "visible-text-bound-number-invalid"},
      {"an x past 1e9",
       [&](JsonObject& v) { (*(*(*v["blocks"].ifArray())[0].ifObject())["bounds"].ifObject())["x"] = 2e9; },
       "visible-text-bound-number-invalid"},
      {"bounds of other keys",
       [&](JsonObject& v) {
         block(v, "bounds", JsonObject{{"x", 0}});
       },
       "visible-text-bounds-invalid"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto value = projectorValue(JsonArray{projectorBlock("node-1", "Send", JsonObject{{"type", "submit"}}),
                                          projectorBlock("node-2", "Cancel & <go>")});
    row.change(value);
    EXPECT_EQ(projectorEvidence(CorvaneZurireviVisibleTextProjector::project(projectorAnswer(value), kProjectedFrame,
                                                                             20'000, 2, row.reviewerOnly)),
              row.evidence);
  }
}

TEST(VisibleTextProjector, ProjectsBlocksAsCandidatesOfTheFrame) {
  const auto value = projectorValue(
      JsonArray{projectorBlock("node-1", "Send", JsonObject{{"type", "submit"}}), projectorBlock("node-2", "")});
  // Two blocks of 40 and 50 units need exactly 91 characters.
  EXPECT_EQ(*value.at("serializedCharacters").ifInteger(),
            visibleTextMarkupLength("button", "node-1", JsonObject{{"type", "submit"}}, "Send") +
                visibleTextMarkupLength("button", "node-2", {}, "") + 1);
  auto projection =
      CorvaneZurireviVisibleTextProjector::project(projectorAnswer(value), kProjectedFrame, 20'000, 200, true);
  ASSERT_TRUE(projection) << projectorEvidence(projection);
  ASSERT_EQ(projection->candidates.size(), 2U);
  const auto& first = projection->candidates[0];
  EXPECT_EQ(first.identity, "frame-1\x1floader-1\x1fnode-1");
  EXPECT_EQ(first.reference, (BrowserVisibleTextNodeReference{"frame-1", "loader-1", "node-1"}));
  EXPECT_EQ(first.semanticObject.size(), 6U);
  EXPECT_EQ(*foundation::findString(first.semanticObject, "frameId"), "frame-1");
  EXPECT_EQ(projection->documentTitle, "Page");
  EXPECT_EQ(projection->viewport.size(), 5U);

  // No blocks at all is a valid answer; an exception or a non-object is none.
  EXPECT_TRUE(
      CorvaneZurireviVisibleTextProjector::project(projectorAnswer(projectorValue({})), kProjectedFrame, 0, 0, true));
  for (const Json& answer : {Json(JsonObject{{"exceptionDetails", JsonObject{}}, {"result", JsonObject{}}}),
                             Json(JsonObject{{"result", JsonObject{{"type", "string"}, {"value", "x"}}}}), Json()}) {
    EXPECT_EQ(projectorEvidence(CorvaneZurireviVisibleTextProjector::project(answer, kProjectedFrame, 1, 1, true)),
              "runtime-result-shape-invalid");
  }
}

TEST(VisibleTextExpression, WritesThePreludeBeforeTheFixedBody) {
  const auto expression =
      visibleTextExpression(15'000, 150, false, JsonObject{{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}});
  EXPECT_TRUE(
      expression.starts_with("(() => {\n'use strict';\n  const maximumCharacters = 15000;\n"
                             "  const maximumElements = 150;\n  const maximumNodeCharacters = 160;\n"
                             "  const includeFrameElements = true;\n"
                             "  const requestedClip = {\"height\":4,\"width\":3,\"x\":1,\"y\":2};\n"
                             "  const frameElements = [];\n  const reviewerOnly = false;\n"))
      << expression.substr(0, 400);
  EXPECT_TRUE(expression.ends_with("})()\n"));
  EXPECT_NE(visibleTextExpression(1, 1, true)
                .find("const requestedClip = null;\n  const frameElements = [];\n"
                      "  const reviewerOnly = true;\n"),
            std::string::npos);
}

}  // namespace
}  // namespace browser_provider
