#include "app/agent_runtime/history_projection/conversation_history_started_thread_projection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using HistoryProjectionFailure = ConversationHistoryProjectionFailure;
using Projection = ConversationHistoryStartedThreadProjection;

// A valid thread record with the given "ephemeral" and "source" members (or others) appended.
std::string params(std::string_view members) {
  return R"({"thread":{"id":"t1","cwd":"/work/a","updatedAt":40,"status":{"type":"idle"})" + std::string(members) +
         "}}";
}

Projection started(bool visible) {
  return Projection{{{ThreadID::initValidatingAppServerValue("t1").value(),
                      ConversationHistoryTargetApplicationResolution::unidentified(), std::nullopt, "",
                      std::chrono::sys_seconds(std::chrono::seconds(40)), ConversationHistoryThreadStatus::idle()},
                     "/work/a"},
                    visible};
}

TEST(ConversationHistoryStartedThreadProjection, DecidesVisibilityFromSourceAndEphemeral) {
  struct Case {
    std::string params;
    std::variant<Projection, HistoryProjectionFailure> expected;
  };
  const Case cases[] = {
      {params(R"(,"ephemeral":false,"source":"vscode")"), started(true)},
      {params(R"(,"ephemeral":false,"source":"cli")"), started(true)},
      {params(R"(,"ephemeral":false,"source":"exec")"), started(true)},
      {params(R"(,"ephemeral":false,"source":"appServer")"), started(true)},
      {params(R"(,"ephemeral":false,"source":"unknown")"), started(true)},
      {params(R"(,"ephemeral":true,"source":"vscode")"), started(false)},
      {params(R"(,"ephemeral":false,"source":{"subAgent":"review"})"), started(false)},
      {params(R"(,"ephemeral":false,"source":"VSCode")"), started(false)},
      {params(R"(,"ephemeral":false,"source":"")"), started(false)},
      {params(R"(,"ephemeral":false,"source":null)"), HistoryProjectionFailure::sourceInvalid(0)},
      {params(R"(,"ephemeral":false,"source":["cli"])"), HistoryProjectionFailure::sourceInvalid(0)},
      {params(R"(,"ephemeral":false)"), HistoryProjectionFailure::sourceMissing(0)},
      {params(R"(,"ephemeral":"false","source":"cli")"), HistoryProjectionFailure::ephemeralMissing(0)},
      // "ephemeral" is checked before "source", and both before the thread record itself.
      {params(""), HistoryProjectionFailure::ephemeralMissing(0)},
      {R"({"thread":{"ephemeral":false,"source":3}})", HistoryProjectionFailure::sourceInvalid(0)},
      {R"({"thread":{"ephemeral":false,"source":"cli","id":""}})",
       HistoryProjectionFailure::identifierInvalid(0, ThreadIDValidationFailure::emptyAppServerValue)},
      {R"({"thread":{"id":"t1","ephemeral":false,"source":"cli","updatedAt":1,"status":{"type":"idle"}}})",
       HistoryProjectionFailure::workspacePathMissing(0)},
      {R"({"thread":"t1"})", HistoryProjectionFailure::threadObjectMissing(0)},
      {R"({"threadId":"t1"})", HistoryProjectionFailure::threadObjectMissing(0)},
      {"[]", HistoryProjectionFailure::responseObjectMissing()},
      {"null", HistoryProjectionFailure::responseObjectMissing()},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.params);
    const auto projection = Projection::init(foundation::readJson(testCase.params).value());
    if (const auto* failure = std::get_if<HistoryProjectionFailure>(&testCase.expected)) {
      ASSERT_FALSE(projection.has_value());
      EXPECT_EQ(projection.error(), *failure) << "got " << projection.error().code();
    } else {
      ASSERT_TRUE(projection.has_value()) << "got " << projection.error().code();
      EXPECT_EQ(*projection, std::get<Projection>(testCase.expected));
    }
  }
}

}  // namespace
}  // namespace wayfern
