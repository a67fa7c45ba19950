#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <unordered_set>

#include "app/companion/model/binding/thread_window_binding_id.hpp"
#include "app/companion/model/binding/thread_window_binding_lifecycle.hpp"
#include "app/companion/model/binding/thread_window_binding_revision.hpp"
#include "app/companion/model/binding/testing/binding_test_samples.hpp"

namespace wayfern {
namespace {

using binding_samples::readAs;
using binding_samples::written;
using Kind = foundation::DecodingFailure::Kind;

TEST(ThreadWindowBindingID, ReadsEitherCaseAndWritesUpperCase) {
  const auto lower = readAs<ThreadWindowBindingID>(R"({"rawValue":"0f8fad5b-d9cb-469f-a165-70867728950e"})");
  const auto upper = readAs<ThreadWindowBindingID>(R"({"rawValue":"0F8FAD5B-D9CB-469F-A165-70867728950E","x":1})");
  ASSERT_TRUE(lower && upper);
  EXPECT_EQ(*lower, *upper);
  EXPECT_EQ(written(*lower), R"({"rawValue":"0F8FAD5B-D9CB-469F-A165-70867728950E"})");
  const std::unordered_set<ThreadWindowBindingID> keys{*lower, *upper, ThreadWindowBindingID::fresh()};
  EXPECT_EQ(keys.size(), 2u);
}

TEST(ThreadWindowBindingID, RefusesWhatIsNoUuidRecord) {
  const struct {
    std::string_view json;
    Kind kind;
  } cases[] = {
      {R"({})", Kind::keyNotFound},
      {R"({"rawValue":"0F8FAD5B-D9CB-469F-A165-70867728950"})", Kind::dataCorrupted},
      {R"({"rawValue":"0F8FAD5BD9CB469FA16570867728950E"})", Kind::dataCorrupted},
      {R"({"rawValue":42})", Kind::typeMismatch},
      {R"("0F8FAD5B-D9CB-469F-A165-70867728950E")", Kind::typeMismatch},
  };
  for (const auto& [json, kind] : cases) {
    SCOPED_TRACE(json);
    const auto decoded = readAs<ThreadWindowBindingID>(json);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, kind);
  }
}

TEST(ThreadWindowBindingRevision, WritesAndReadsTheWholeUnsignedRange) {
  const struct {
    std::uint64_t value;
    std::string_view json;
  } cases[] = {
      {0, R"({"rawValue":0})"},
      {3, R"({"rawValue":3})"},
      {9223372036854775808u, R"({"rawValue":9223372036854775808})"},
      {ThreadWindowBindingRevision::kMaximum, R"({"rawValue":18446744073709551615})"},
  };
  for (const auto& [value, json] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(written(ThreadWindowBindingRevision{value}), json);
    EXPECT_EQ(readAs<ThreadWindowBindingRevision>(json), ThreadWindowBindingRevision{value});
  }
}

TEST(ThreadWindowBindingRevision, RefusesWhatIsNoUnsignedCount) {
  for (const std::string_view json : {R"({})", R"({"rawValue":-1})", R"({"rawValue":18446744073709551616})",
                                      R"({"rawValue":1.5})", R"({"rawValue":"3"})", R"(3)"}) {
    SCOPED_TRACE(json);
    EXPECT_FALSE(readAs<ThreadWindowBindingRevision>(json));
  }
}

TEST(ThreadWindowBindingRevision, AdvancesByOneAndStopsAtTheMaximum) {
  const struct {
    std::uint64_t current;
    std::optional<std::uint64_t> next;
  } cases[] = {
      {0, 1},
      {1, 2},
      {ThreadWindowBindingRevision::kMaximum - 1, ThreadWindowBindingRevision::kMaximum},
      {ThreadWindowBindingRevision::kMaximum, std::nullopt},
  };
  for (const auto& [current, next] : cases) {
    SCOPED_TRACE(current);
    const auto advanced = ThreadWindowBindingRevision{current}.next();
    EXPECT_EQ(advanced.transform([](auto revision) { return revision.rawValue; }), next);
  }
  EXPECT_EQ(ThreadWindowBindingRevision::initial().rawValue, 0u);
}

TEST(ThreadWindowBindingLifecycle, ReadsExactlyOneCaseMember) {
  const struct {
    std::string_view json;
    std::optional<ThreadWindowBindingLifecycle> lifecycle;
    std::string_view description;
  } cases[] = {
      {R"({"active":{}})", ThreadWindowBindingLifecycle::active, ""},
      {R"({"retired":{}})", ThreadWindowBindingLifecycle::retired, ""},
      {R"({"active":{"since":1},"note":true})", ThreadWindowBindingLifecycle::active, ""},
      {R"({"active":{},"retired":{}})", std::nullopt, "Invalid number of keys found, expected one."},
      {R"({})", std::nullopt, "Invalid number of keys found, expected one."},
      {R"({"note":{}})", std::nullopt, "Invalid number of keys found, expected one."},
      {R"({"active":true})", std::nullopt, ""},
      {R"("active")", std::nullopt, ""},
  };
  for (const auto& [json, lifecycle, description] : cases) {
    SCOPED_TRACE(json);
    const auto decoded = readAs<ThreadWindowBindingLifecycle>(json);
    if (lifecycle) {
      EXPECT_EQ(decoded, *lifecycle);
      continue;
    }
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, Kind::typeMismatch);
    if (!description.empty()) {
      EXPECT_EQ(decoded.error().description, description);
    }
  }
}

TEST(ThreadWindowBindingLifecycle, WritesTheCaseWithAnEmptyObject) {
  EXPECT_EQ(written(ThreadWindowBindingLifecycle::active), R"({"active":{}})");
  EXPECT_EQ(written(ThreadWindowBindingLifecycle::retired), R"({"retired":{}})");
}

}  // namespace
}  // namespace wayfern
