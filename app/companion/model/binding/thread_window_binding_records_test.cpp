#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/companion/model/binding/testing/binding_test_samples.hpp"
#include "app/companion/model/binding/thread_window_binding_snapshot.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using namespace binding_samples;
using Relation = ThreadWindowBindingRelation;
using Source = ThreadWindowBindingCreationSource;

constexpr std::string_view kKeyCountMessage = "Invalid number of keys found, expected one.";

TEST(ThreadWindowBindingRelation, WritesEachCaseAsACaseObject) {
  const struct {
    Relation relation;
    std::string_view json;
  } cases[] = {
      {Relation::origin(), R"({"origin":{}})"},
      {Relation::child(kBindingB), R"({"child":{"parentBindingID":{"rawValue":"B0000000-0000-4000-8000-00000000000B"}}})"},
      {Relation::successor(kBindingB),
       R"({"successor":{"predecessorBindingID":{"rawValue":"B0000000-0000-4000-8000-00000000000B"}}})"},
      {Relation::supporting(), R"({"supporting":{}})"},
      {Relation::toolCreated(kToolCall),
       R"({"toolCreated":{"toolCallID":{"rawValue":"7001CA11-0000-4000-8000-000000000003"}}})"},
  };
  for (const auto& [relation, json] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(written(relation), json);
    EXPECT_EQ(readAs<Relation>(json), relation);
  }
}

TEST(ThreadWindowBindingCreationSource, WritesEachCaseAsACaseObject) {
  const struct {
    Source source;
    std::string_view json;
  } cases[] = {
      {Source::userConfirmed(), R"({"userConfirmed":{}})"},
      {Source::agentTool(kToolCall), R"({"agentTool":{"toolCallID":{"rawValue":"7001CA11-0000-4000-8000-000000000003"}}})"},
      {Source::agentConfirmedSuccessor(AgentDynamicToolCallID{"call_9"}),
       R"({"agentConfirmedSuccessor":{"toolCallID":{"rawValue":"call_9"}}})"},
  };
  for (const auto& [source, json] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(written(source), json);
    EXPECT_EQ(readAs<Source>(json), source);
  }
}

TEST(ThreadWindowBindingRelation, ReadsOneCaseMemberHoldingAnObject) {
  const struct {
    std::string_view json;
    std::optional<Relation> relation;
    std::string_view description;
  } cases[] = {
      {R"({"origin":{"extra":1}})", Relation::origin(), ""},
      {R"({"supporting":{},"note":[]})", Relation::supporting(), ""},
      {R"({"child":{"parentBindingID":{"rawValue":"b0000000-0000-4000-8000-00000000000b"},"x":0}})",
       Relation::child(kBindingB), ""},
      {R"({"origin":{},"supporting":{}})", std::nullopt, kKeyCountMessage},
      {R"({"parent":{}})", std::nullopt, kKeyCountMessage},
      {R"({"supporting":true})", std::nullopt, ""},
      {R"({"child":{}})", std::nullopt, ""},
      {R"({"toolCreated":{"toolCallID":"7001CA11-0000-4000-8000-000000000003"}})", std::nullopt, ""},
      {R"(["origin"])", std::nullopt, ""},
  };
  for (const auto& [json, relation, description] : cases) {
    SCOPED_TRACE(json);
    const auto decoded = readAs<Relation>(json);
    if (relation) {
      EXPECT_EQ(decoded, *relation);
      continue;
    }
    ASSERT_FALSE(decoded);
    if (!description.empty()) {
      EXPECT_EQ(decoded.error().kind, foundation::DecodingFailure::Kind::typeMismatch);
      EXPECT_EQ(decoded.error().description, description);
    }
  }
  const auto missing = readAs<Relation>(R"({"child":{}})");
  EXPECT_EQ(missing.error().kind, foundation::DecodingFailure::Kind::keyNotFound);
  EXPECT_EQ(missing.error().codingPath, (std::vector<std::string>{"child", "parentBindingID"}));
}

TEST(ThreadWindowBindingCreationSource, RefusesMoreOrFewerThanOneCase) {
  for (const std::string_view json : {R"({"userConfirmed":{},"agentTool":{}})", R"({})",
                                      R"({"agentTool":{}})", R"({"userConfirmed":"yes"})"}) {
    SCOPED_TRACE(json);
    EXPECT_FALSE(readAs<Source>(json));
  }
  EXPECT_EQ(readAs<Source>(R"({"userConfirmed":{},"agent":{}})"), Source::userConfirmed());
}

// The first message's binding as the bindings file holds it: keys sorted at every level, the title
// "Notes" only as its SHA-256.
constexpr std::string_view kFirstMessageJSON =
    R"({"createdAt":1798675200123.456,"creationSource":{"userConfirmed":{}},)"
    R"("evidence":[{"userConfirmed":{}},{"currentWindowInstance":{"_0":{"captureScopeID":)"
    R"({"rawValue":"5C0FE000-0000-4000-8000-000000000002"},"capturedAt":1798675200123.456,)"
    R"("identity":{"processID":77,"windowID":4201},"observationID":{"rawValue":"0B5E0000-0000-4000-8000-000000000001"}}}}],)"
    R"("id":{"rawValue":"A0000000-0000-4000-8000-00000000000A"},"lifecycle":{"active":{}},)"
    R"("recoveryDescriptor":{"accessibilityRole":"AXWindow","accessibilitySubrole":"AXStandardWindow",)"
    R"("bundleIdentifier":"org.example.Editor","titleDigest":{"hexadecimalSHA256":)"
    R"("8a7525b1492fb84833f5c4a69b30f4bfbb134f9b666b61a2c1872d63d234c085"}},)"
    R"("relation":{"origin":{}},"revision":{"rawValue":0},"threadID":"thr_first",)"
    R"("updatedAt":1798675200123.456})";

TEST(ThreadWindowBindingSnapshot, IsWrittenWithEveryMemberInSortedOrder) {
  const auto snapshot = ThreadWindowBindingSnapshot::createdBy(firstMessageCommand());
  EXPECT_EQ(written(snapshot), kFirstMessageJSON);
  EXPECT_EQ(readAs<ThreadWindowBindingSnapshot>(kFirstMessageJSON), snapshot);
}

TEST(ThreadWindowBindingSnapshot, ACreatedBindingStartsActiveAtRevisionZero) {
  const auto command = firstMessageCommand();
  const auto snapshot = ThreadWindowBindingSnapshot::createdBy(command);
  EXPECT_EQ(snapshot.revision, ThreadWindowBindingRevision::initial());
  EXPECT_EQ(snapshot.lifecycle, ThreadWindowBindingLifecycle::active);
  EXPECT_EQ(snapshot.createdAt, command.committedAt);
  EXPECT_EQ(snapshot.updatedAt, command.committedAt);
  EXPECT_EQ(snapshot.evidence, command.evidence);
}

TEST(ThreadWindowBindingSnapshot, ReadingRequiresEveryMemberAndChecksOnlyTheShape) {
  const auto full = *foundation::readJson(kFirstMessageJSON);
  for (const auto& [member, value] : *full.ifObject()) {
    SCOPED_TRACE(member);
    auto without = full;
    without.ifObject()->erase(member);
    const auto decoded = foundation::decodeJSON<ThreadWindowBindingSnapshot>(without);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, foundation::DecodingFailure::Kind::keyNotFound);
  }
  auto extra = full;
  extra.ifObject()->insert_or_assign("title", foundation::Json("Notes"));
  EXPECT_TRUE(foundation::decodeJSON<ThreadWindowBindingSnapshot>(extra));

  // Rules across fields are the validation's: an empty list or a reversed pair of times still reads.
  auto unjustified = full;
  unjustified.ifObject()->insert_or_assign("evidence", foundation::Json(foundation::JsonArray{}));
  unjustified.ifObject()->insert_or_assign("updatedAt", foundation::Json(1.5));
  const auto decoded = foundation::decodeJSON<ThreadWindowBindingSnapshot>(unjustified);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->evidence.empty());
  EXPECT_EQ(decoded->updatedAt, microsecondsSince1970(1500));

  auto emptyThread = full;
  emptyThread.ifObject()->insert_or_assign("threadID", foundation::Json(""));
  EXPECT_FALSE(foundation::decodeJSON<ThreadWindowBindingSnapshot>(emptyThread));
}

TEST(ThreadWindowBindingSnapshot, DatesCompareExactly) {
  const auto snapshot = ThreadWindowBindingSnapshot::createdBy(firstMessageCommand());
  auto later = snapshot;
  later.updatedAt.value += std::chrono::milliseconds(1);
  EXPECT_NE(later, snapshot);
  EXPECT_EQ(readAs<ThreadWindowBindingSnapshot>(written(later)), later);
}

}  // namespace
}  // namespace wayfern
