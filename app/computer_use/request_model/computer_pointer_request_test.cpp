#include "app/computer_use/request_model/computer_pointer_request.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using wayfern::testing::text;

std::string pointerOutcome(const std::string& arguments) {
  auto decoded = ComputerPointerRequest::decode(json(arguments));
  return decoded ? std::string("ok") : text(decoded.error().jsonValue());
}

std::string pointerBatch(const std::string& actions) { return R"({"windowId":7,"actions":[)" + actions + "]}"; }

std::string pointerField(const std::string& operation, const std::string& field, const std::string& reason,
                         const std::string& range = "") {
  return R"({"actionIndex":0,"error":"invalidActionFields","invalidFields":[{)" + range + R"("field":")" + field +
         R"(","reason":")" + reason + R"("}],"operation":")" + operation + R"("})";
}

TEST(ComputerPointerRequest, Decoding) {
  const std::string click = R"({"operation":"click","point":{"x":1,"y":2}})";
  std::string seventeen;
  for (int index = 0; index < 17; ++index) seventeen += (index ? "," : "") + click;
  const std::pair<std::string, std::string> cases[] = {
      {"{}", R"({"error":"missingWindowId"})"},
      {"[]", R"({"error":"expectedObject"})"},
      {R"({"windowId":7,"actions":[],"extra":1})", R"({"error":"unknownFields","fields":["extra"]})"},
      {R"({"windowId":"7","actions":[]})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":0,"actions":[]})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":7,"delivery":"background","actions":[]})", R"({"error":"invalidDelivery"})"},
      {R"({"windowId":7,"delivery":"foregroundOnly","actions":[)" + click + "]}", "ok"},
      {R"({"windowId":7,"actions":{}})", R"({"error":"invalidActionsType"})"},
      {R"({"windowId":7})", R"({"error":"missingActions"})"},
      {pointerBatch(""), R"({"actual":0,"error":"invalidActionCount","maximum":16,"minimum":1})"},
      {pointerBatch(seventeen), R"({"actual":17,"error":"invalidActionCount","maximum":16,"minimum":1})"},
      {pointerBatch(R"({"operation":"tap","point":{"x":1,"y":2}})"), R"({"actionIndex":0,"error":"invalidAction"})"},
      {pointerBatch("{}"), R"({"actionIndex":0,"error":"invalidAction"})"},
      {pointerBatch(R"({"operation":"click","point":{"x":10,"y":20},"button":"left"})"),
       R"({"actionIndex":0,"error":"invalidActionFields","operation":"click","unexpectedFields":["button"]})"},
      {pointerBatch(R"({"operation":"drag","from":{"x":1,"y":2}})"),
       R"({"actionIndex":0,"error":"invalidActionFields","missingFields":["durationMs","to"],"operation":"drag"})"},
      {pointerBatch(R"({"operation":"doubleClick","point":{"x":3.5,"y":0}})"), "ok"},
      {pointerBatch(R"({"operation":"move","point":{"x":-1,"y":0}})"), pointerField("move", "point", "invalidValue")},
      {pointerBatch(R"({"operation":"move","point":{"x":1,"y":0,"z":0}})"), pointerField("move", "point", "invalidValue")},
      {pointerBatch(R"({"operation":"repeatClick","point":{"x":1,"y":0},"button":"left","count":4})"),
       pointerField("repeatClick", "count", "outOfRange", R"("acceptedRange":{"maximum":3,"minimum":1},)")},
      {pointerBatch(R"({"operation":"repeatClick","point":{"x":1,"y":0},"button":"left","count":2.0})"),
       pointerField("repeatClick", "count", "invalidValue")},
      {pointerBatch(R"({"operation":"repeatClick","point":{"x":1,"y":0},"button":"side","count":2})"),
       pointerField("repeatClick", "button", "invalidValue")},
      {pointerBatch(R"({"operation":"press","point":{"x":1,"y":0},"button":"left","durationMs":0})"),
       pointerField("press", "durationMs", "outOfRange", R"("acceptedRange":{"maximum":5000,"minimum":1},)")},
      {pointerBatch(R"({"operation":"drag","from":{"x":1,"y":0},"to":{"x":2,"y":0},"durationMs":0})"), "ok"},
      {pointerBatch(R"({"operation":"drag","from":{"x":1,"y":0},"to":{"x":2,"y":0},"durationMs":5001})"),
       pointerField("drag", "durationMs", "outOfRange", R"("acceptedRange":{"maximum":5000,"minimum":0},)")},
      {pointerBatch(R"({"operation":"drag","from":{"x":1,"y":0},"to":{"x":2,"y":0},"durationMs":0,"destinationWindowId":7})"),
       pointerField("drag", "destinationWindowId", "matchesSourceWindow")},
      {pointerBatch(R"({"operation":"drag","from":{"x":1,"y":0},"to":{"x":2,"y":0},"durationMs":0,"destinationWindowId":0})"),
       pointerField("drag", "destinationWindowId", "invalidValue")},
      {pointerBatch(R"({"operation":"drag","from":{"x":1,"y":0},"to":{"x":2,"y":0},"durationMs":0,"destinationWindowId":8})"), "ok"},
      {pointerBatch(R"({"operation":"scroll","point":{"x":1,"y":0},"deltaX":0,"deltaY":0})"), pointerField("scroll", "deltaY", "invalidValue")},
      {pointerBatch(R"({"operation":"scroll","point":{"x":1,"y":0},"deltaX":-2147483648,"deltaY":1})"),
       pointerField("scroll", "deltaX", "invalidValue")},
      {pointerBatch(R"({"operation":"scroll","point":{"x":1,"y":0},"deltaX":-2147483647,"deltaY":2147483647})"), "ok"},
  };
  for (const auto& [arguments, expected] : cases) EXPECT_EQ(pointerOutcome(arguments), expected) << arguments;
}

TEST(ComputerPointerRequest, OperationsOfDecodedActions) {
  auto request = ComputerPointerRequest::decode(json(pointerBatch(
      R"({"operation":"doubleClick","point":{"x":3.5,"y":0}},)"
      R"({"operation":"repeatClick","point":{"x":1,"y":1},"button":"right","count":2},)"
      R"({"operation":"repeatClick","point":{"x":1,"y":1},"button":"middle","count":1})")));
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->actions[0].operation(), ComputerPointerOperation::doubleClick);
  EXPECT_EQ(request->actions[0].point, (ComputerPointerPoint{3.5, 0}));
  EXPECT_EQ(request->actions[1].operation(), ComputerPointerOperation::repeatClick);
  EXPECT_EQ(request->actions[2].operation(), ComputerPointerOperation::middleClick);
}

}  // namespace
}  // namespace wayfern
