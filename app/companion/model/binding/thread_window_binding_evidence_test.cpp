#include "app/companion/model/binding/thread_window_binding_evidence.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/companion/model/binding/testing/binding_test_samples.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using namespace binding_samples;
using Evidence = ThreadWindowBindingEvidence;
using Kind = foundation::DecodingFailure::Kind;

constexpr std::string_view kInstanceJSON =
    R"({"captureScopeID":{"rawValue":"5C0FE000-0000-4000-8000-000000000002"},"capturedAt":1798675200123.456,)"
    R"("identity":{"processID":77,"windowID":4201},"observationID":{"rawValue":"0B5E0000-0000-4000-8000-000000000001"}})";

TEST(ThreadWindowBindingEvidence, WritesEachCaseInTheStoredForm) {
  const struct {
    Evidence evidence;
    std::string json;
  } cases[] = {
      {Evidence::userConfirmed(), R"({"userConfirmed":{}})"},
      {Evidence::currentWindowInstance(windowInstance()),
       R"({"currentWindowInstance":{"_0":)" + std::string(kInstanceJSON) + "}}"},
      {Evidence::accessibilityParent({WindowIdentity{1, 2}, WindowIdentity{3, 4}, kObservation, kScope,
                                      microsecondsSince1970(1500)}),
       R"({"accessibilityParent":{"_0":{"captureScopeID":{"rawValue":"5C0FE000-0000-4000-8000-000000000002"},)"
       R"("capturedAt":1.5,"childIdentity":{"processID":4,"windowID":3},)"
       R"("observationID":{"rawValue":"0B5E0000-0000-4000-8000-000000000001"},)"
       R"("parentIdentity":{"processID":2,"windowID":1}}}})"},
      {toolCreatedBy(kToolCall),
       R"({"toolCreated":{"_0":{"captureScopeID":{"rawValue":"5C0FE000-0000-4000-8000-000000000002"},)"
       R"("capturedAt":1798675200123.456,"identity":{"processID":77,"windowID":4201},)"
       R"("observationID":{"rawValue":"0B5E0000-0000-4000-8000-000000000001"},)"
       R"("toolCallID":{"rawValue":"7001CA11-0000-4000-8000-000000000003"}}}})"},
      {successorConfirmedBy("call_9"),
       R"({"agentConfirmedSuccessor":{"_0":{"predecessorIdentity":{"processID":77,"windowID":4100},)"
       R"("successorInstance":)" + std::string(kInstanceJSON) + R"(,"toolCallID":{"rawValue":"call_9"}}}})"},
  };
  for (const auto& [evidence, json] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(written(evidence), json);
    EXPECT_EQ(readAs<Evidence>(json), evidence);
  }
}

TEST(ThreadWindowBindingEvidence, ReadsExactlyOneCaseMemberWithItsPayload) {
  const std::string instance(kInstanceJSON);
  const struct {
    std::string json;
    std::optional<Evidence> evidence;
    std::string_view description;
  } cases[] = {
      {R"({"userConfirmed":{"ignored":1},"note":"x"})", Evidence::userConfirmed(), ""},
      {R"({"agentConfirmedSuccessor":{"_0":{"predecessorIdentity":{"processID":77,"windowID":4100},)"
       R"("successorInstance":)" + instance + R"(,"toolCallID":{"rawValue":""}}}})",
       successorConfirmedBy(""), ""},
      {R"({"userConfirmed":{},"toolCreated":{}})", std::nullopt, "Invalid number of keys found, expected one."},
      {R"({"note":{}})", std::nullopt, "Invalid number of keys found, expected one."},
      {R"({"userConfirmed":null})", std::nullopt, ""},
      {R"({"currentWindowInstance":{}})", std::nullopt, ""},
      {R"({"currentWindowInstance":)" + instance + "}", std::nullopt, ""},
      {R"({"currentWindowInstance":{"_0":{"identity":{"processID":77,"windowID":4201}}}})", std::nullopt, ""},
      {R"({"currentWindowInstance":{"_0":)" + instance.substr(0, instance.size() - 1) +
           R"(,"capturedAt":"yesterday"}}})",
       std::nullopt, ""},
  };
  for (const auto& [json, evidence, description] : cases) {
    SCOPED_TRACE(json);
    const auto decoded = readAs<Evidence>(json);
    if (evidence) {
      EXPECT_EQ(decoded, *evidence);
      continue;
    }
    ASSERT_FALSE(decoded);
    if (!description.empty()) {
      EXPECT_EQ(decoded.error().kind, Kind::typeMismatch);
      EXPECT_EQ(decoded.error().description, description);
    }
  }
}

TEST(ThreadWindowBindingEvidence, ItemsAreEqualOnlyInTheSameCaseWithEqualPayloads) {
  EXPECT_EQ(Evidence::userConfirmed(), Evidence::userConfirmed());
  EXPECT_NE(Evidence::currentWindowInstance(windowInstance(4201, kCapturedAt)),
            Evidence::currentWindowInstance(windowInstance(4201, microsecondsSince1970(1798675200123457))));
  EXPECT_NE(toolCreatedBy(kToolCall), successorConfirmedBy("call_9"));
  EXPECT_EQ(successorConfirmedBy("call-caf\u00e9"), successorConfirmedBy("call-cafe\u0301"));
}

TEST(ThreadWindowBindingEvidence, AListSurvivesTheStoredFormInOrder) {
  const std::vector<Evidence> list{successorConfirmedBy("call_9"), Evidence::currentWindowInstance(windowInstance()),
                                   Evidence::userConfirmed(), toolCreatedBy(kToolCall)};
  const auto text = *foundation::writeJson(foundation::toJSON(list));
  EXPECT_EQ(foundation::decodeJSON<std::vector<Evidence>>(*foundation::readJson(text)), list);
}

TEST(ThreadWindowBindingTime, KeepsMicrosecondsThroughTheMillisecondForm) {
  const struct {
    std::int64_t microseconds;
    std::string_view json;
  } cases[] = {
      {1798675200123456, "1798675200123.456"},
      {1798675200123000, "1798675200123.0"},
      {1798675200000001, "1798675200000.001"},
      {0, "0.0"},
      {-1500, "-1.5"},
  };
  for (const auto& [microseconds, json] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(*foundation::writeJson(toJSON(microsecondsSince1970(microseconds))), json);
    EXPECT_EQ(foundation::decodeJSON<ThreadWindowBindingTime>(*foundation::readJson(json)),
              microsecondsSince1970(microseconds));
  }
  // Whole milliseconds written by other writers, and finer fractions, read to the nearest microsecond.
  EXPECT_EQ(foundation::decodeJSON<ThreadWindowBindingTime>(*foundation::readJson("1798675200123")),
            microsecondsSince1970(1798675200123000));
  EXPECT_EQ(foundation::decodeJSON<ThreadWindowBindingTime>(*foundation::readJson("1.0004")),
            microsecondsSince1970(1000));
  for (const std::string_view refused : {R"("1798675200123")", "1e300", "null"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(foundation::decodeJSON<ThreadWindowBindingTime>(*foundation::readJson(refused)));
  }
}

}  // namespace
}  // namespace wayfern
