#include "app/companion/bindings/thread_window_binding_document.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wayfern {
namespace {

TEST(ThreadWindowBindingDocument, DecodesOnlyAWholeUnsignedSchemaVersionOfAnObject) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> version;
  };
  const Case cases[] = {
      {R"({"schemaVersion":3,"bindings":[]})", 3},
      {R"({"schemaVersion":0})", 0},
      {R"({"schemaVersion":4})", 4},
      {R"({"schemaVersion":4294967295})", 4294967295u},
      {R"({"schemaVersion":3.0})", 3},
      {R"({"other":1,"schemaVersion":2})", 2},
      {R"({"schemaVersion":4294967296})", std::nullopt},
      {R"({"schemaVersion":-1})", std::nullopt},
      {R"({"schemaVersion":2.5})", std::nullopt},
      {R"({"schemaVersion":"3"})", std::nullopt},
      {R"({"schemaVersion":null})", std::nullopt},
      {R"({"bindings":[]})", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto document = parseBindingDocument(c.text);
    ASSERT_TRUE(document) << c.text;
    EXPECT_EQ(decodeBindingSchemaHeader(*document), c.version) << c.text;
  }
}

TEST(ThreadWindowBindingDocument, RefusesTextThatIsNoObjectOfUniqueMembers) {
  for (const char* text : {"", " ", "3", "[]", "null", R"("schemaVersion")", "{", R"({"schemaVersion":3}x)",
                           R"({"schemaVersion":3,"schemaVersion":3})", "\xff"}) {
    EXPECT_FALSE(parseBindingDocument(text)) << text;
  }
}

TEST(ThreadWindowBindingDocument, AllowsTheDeepestRecordAndNothingDeeper) {
  const std::string deepestRecord =
      R"({"bindings":[{"evidence":[{"agentConfirmedSuccessor":{"_0":{"successorInstance":{"identity":{"windowID":7}}}}}]}],"schemaVersion":3})";
  EXPECT_TRUE(parseBindingDocument(deepestRecord));
  const std::string oneLevelMore =
      R"({"bindings":[{"evidence":[{"agentConfirmedSuccessor":{"_0":{"successorInstance":{"identity":{"windowID":[7]}}}}}]}],"schemaVersion":3})";
  EXPECT_FALSE(parseBindingDocument(oneLevelMore));
  const std::string deepAndWide = std::string(10'000, '[') + std::string(10'000, ']');
  EXPECT_FALSE(parseBindingDocument(R"({"bindings":)" + deepAndWide + "}"));
}

TEST(ThreadWindowBindingDocument, CountsTheElementsOfALegacyBindingsArray) {
  struct Case {
    std::string text;
    std::optional<std::size_t> count;
  };
  const Case cases[] = {
      {R"({"schemaVersion":1,"bindings":[]})", 0},
      {R"({"schemaVersion":1,"bindings":[{"whatever":true},2,"three"]})", 3},
      {R"({"schemaVersion":1})", std::nullopt},
      {R"({"schemaVersion":1,"bindings":{}})", std::nullopt},
      {R"({"schemaVersion":1,"bindings":null})", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto document = parseBindingDocument(c.text);
    ASSERT_TRUE(document) << c.text;
    EXPECT_EQ(legacyBindingCount(*document), c.count) << c.text;
  }
}

}  // namespace
}  // namespace wayfern
