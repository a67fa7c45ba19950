// The argument rules the accessibility calls share: key sets and the index range.
#include "browser_provider/accessibility/service/ax_call_arguments.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;

TEST(AXCallArguments, IndicesRunFromZeroToTheLargestSignedValue) {
  const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(axIndexArgument(Json(std::int64_t{0})), 0);
  EXPECT_EQ(axIndexArgument(Json(largest)), largest);
  EXPECT_EQ(axIndexArgument(Json(static_cast<std::uint64_t>(largest))), largest);
  for (const Json& refused : {Json(std::int64_t{-1}), Json(std::numeric_limits<std::uint64_t>::max()),
                              Json(static_cast<std::uint64_t>(largest) + 1), Json(1.0), Json("1"), Json(true)}) {
    EXPECT_FALSE(axIndexArgument(refused)) << encodedData(refused).value_or("?");
  }
}

TEST(AXCallArguments, KeySetsAreExactOrRequiredWithinAllowed) {
  const Json both(JsonObject{{"target", 1}, {"index", 2}});
  EXPECT_NE(objectWithExactKeys(both, {"target", "index"}), nullptr);
  EXPECT_EQ(objectWithExactKeys(both, {"target"}), nullptr);
  EXPECT_EQ(objectWithExactKeys(both, {"target", "index", "pages"}), nullptr);
  EXPECT_NE(objectWithKeys(both, {"target", "index"}, {"pages"}), nullptr);
  EXPECT_EQ(objectWithKeys(both, {"target", "direction"}, {"index"}), nullptr);
  EXPECT_EQ(objectWithKeys(Json(JsonObject{}), {}, {"pages"}), nullptr);
  EXPECT_EQ(objectWithKeys(Json(JsonObject{{"pages", 1}, {"x", 1}}), {}, {"pages"}), nullptr);
  EXPECT_EQ(objectWithExactKeys(Json("target"), {"target"}), nullptr);
}

}  // namespace
}  // namespace browser_provider
