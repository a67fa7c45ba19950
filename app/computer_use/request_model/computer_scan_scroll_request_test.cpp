#include "app/computer_use/request_model/computer_scan_scroll_request.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using wayfern::testing::text;

std::string scanOutcome(const std::string& arguments) {
  auto decoded = ComputerScanScrollRequest::decode(json(arguments));
  return decoded ? std::to_string(decoded->maximumScrolls) : text(decoded.error().jsonValue());
}

const std::string kAccessibilityRegion = R"("region":{"kind":"accessibility","elementId":"0/3"})";

std::string scan(const std::string& extra, const std::string& region = kAccessibilityRegion) {
  return R"({"windowId":7,"direction":"down",)" + region + (extra.empty() ? "" : "," + extra) + "}";
}

std::string pointerRegion(const std::string& point, const std::string& delivery = "backgroundOnly",
                          const std::string& bounds = R"({"x":10,"y":10,"width":100,"height":50})") {
  return R"("region":{"kind":"pointer","bounds":)" + bounds + R"(,"point":)" + point + R"(,"delivery":")" + delivery + "\"}";
}

TEST(ComputerScanScrollRequest, Decoding) {
  const std::string batchOptions = R"({"error":"invalidReadRegionBatchOptions"})";
  const std::string invalidRegion = R"({"error":"invalidRegion"})";
  const std::pair<std::string, std::string> cases[] = {
      {"[]", R"({"error":"expectedObject"})"},
      {R"({"windowId":7,"pages":1})", R"({"error":"unknownFields","fields":["pages"]})"},
      {R"({"direction":"down"})", R"({"error":"missingWindowId"})"},
      {R"({"windowId":0})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":7})", R"({"error":"missingDirection"})"},
      {R"({"windowId":7,"direction":"Down"})", R"({"error":"invalidDirection"})"},
      {R"({"windowId":7,"direction":"down"})", R"({"error":"missingRegion"})"},
      {scan(""), "15"},
      {scan(R"("maxScreens":1)"), "0"},
      {scan(R"("maxScreens":101)"), "100"},
      {scan(R"("maxScreens":0)"), batchOptions},
      {scan(R"("maxScreens":102)"), batchOptions},
      {scan(R"("maxScrolls":101)"), R"({"error":"invalidMaxScrolls"})"},
      {scan(R"("maxScrolls":-1)"), R"({"error":"invalidMaxScrolls"})"},
      {scan(R"("maxScrolls":3,"maxScreens":4)"), batchOptions},
      {scan(R"("timeoutMs":249)"), batchOptions},
      {scan(R"("timeoutMs":60001)"), batchOptions},
      {scan(R"("timeoutMs":250)"), "15"},
      {scan(R"("timeoutMs":60000)"), "15"},
      {scan(R"("source":"ocr")"), "15"},
      {scan(R"("source":"pixels")"), batchOptions},
      {scan(R"("continuation":"")"), batchOptions},
      {scan(R"("continuation":")" + std::string(101, 'c') + "\""), batchOptions},
      {scan(R"("continuation":")" + std::string(100, 'c') + "\""), "15"},
      {scan(R"("startAt":"0/3/1")"), "15"},
      {scan(R"("startAt":"e1")"), batchOptions},
      {scan(R"("startAt":"0/3/1","continuation":"c")"), batchOptions},
      {scan(R"("startAt":"0/3/1")", pointerRegion(R"({"x":20,"y":20})")), batchOptions},
      {scan("", pointerRegion(R"({"x":20,"y":20})")), "15"},
      {scan("", pointerRegion(R"({"x":110,"y":60})")), "15"},  // the far corner is inside
      {scan("", pointerRegion(R"({"x":111,"y":60})")), invalidRegion},
      {scan("", pointerRegion(R"({"x":20,"y":20})", "backgroundPreferred")), invalidRegion},
      {scan("", pointerRegion(R"({"x":20,"y":20})", "foregroundOnly", R"({"x":10,"y":10,"width":0,"height":50})")), invalidRegion},
      {scan("", R"("region":{"kind":"accessibility","elementId":"0/3","extra":1})"), invalidRegion},
      {scan("", R"("region":{"kind":"accessibility","elementId":"e3"})"), invalidRegion},
      {scan("", R"("region":{"kind":"window"})"), invalidRegion},
      {scan("", R"("region":"0/3")"), invalidRegion},
  };
  for (const auto& [arguments, expected] : cases) EXPECT_EQ(scanOutcome(arguments), expected) << arguments;
}

}  // namespace
}  // namespace wayfern
