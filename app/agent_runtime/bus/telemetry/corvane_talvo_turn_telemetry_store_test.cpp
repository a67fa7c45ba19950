#include "app/agent_runtime/bus/telemetry/corvane_talvo_turn_telemetry_store.hpp"

#include <gtest/gtest.h>

#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/in_memory_user_defaults.hpp"

namespace wayfern {
namespace {

using Attributes = CorvaneTalvoTurnTelemetryStore::Attributes;

TEST(CorvaneTalvoTurnTelemetryStoreTest, KeepsTheLastAttributesOfTheMostRecentTurns) {
  // A full store, as earlier runs of the application left it.
  foundation::JsonArray full;
  for (std::size_t i = 0; i < CorvaneTalvoTurnTelemetryStore::maximumRecordCount; ++i) {
    full.push_back(foundation::JsonObject{{"turn", "turn-" + std::to_string(i)},
                                          {"attributes", foundation::JsonObject{{"n", std::to_string(i)}}}});
  }
  platform::InMemoryUserDefaults defaults(
      foundation::JsonObject{{std::string(CorvaneTalvoTurnTelemetryStore::key), std::move(full)}});
  CorvaneTalvoTurnTelemetryStore store(defaults);
  EXPECT_EQ(store.attributes("turn-never"), Attributes{});
  EXPECT_EQ(store.attributes("turn-1"), (Attributes{{"n", "1"}}));
  // Recording an old turn again moves it to the end, so the next trim spares it.
  store.record({{"n", "again"}}, "turn-0");
  store.record({{"n", "new"}}, "turn-new");
  EXPECT_EQ(store.attributes("turn-0"), (Attributes{{"n", "again"}}));
  EXPECT_EQ(store.attributes("turn-1"), Attributes{});
  EXPECT_EQ(store.attributes("turn-new"), (Attributes{{"n", "new"}}));
  EXPECT_EQ(defaults.value(CorvaneTalvoTurnTelemetryStore::key)->ifArray()->size(),
            CorvaneTalvoTurnTelemetryStore::maximumRecordCount);
}

TEST(CorvaneTalvoTurnTelemetryStoreTest, NamesTheServicesOfAThreadsTurns) {
  platform::InMemoryUserDefaults defaults;
  CorvaneTalvoTurnTelemetryStore store(defaults);
  store.record({{"thread_id", "a"}, {"model_service", "vodidud"}}, "t1");
  store.record({{"thread_id", "a"}, {"model_service", "unknown"}}, "t2");
  store.record({{"thread_id", "a"}, {"model_service", "corvane"}}, "t3");
  store.record({{"thread_id", "a"}, {"model_service", "corvane"}}, "t4");
  store.record({{"thread_id", "b"}, {"model_service", "vodidud"}}, "t5");
  EXPECT_EQ(store.modelServices("a"), (std::vector<std::string>{"corvane", "vodidud"}));
  EXPECT_EQ(store.modelServices("c"), std::vector<std::string>{});
}

TEST(CorvaneTalvoTurnTelemetryStoreTest, AMalformedListReadsAsEmptyAndIsReplaced) {
  platform::InMemoryUserDefaults defaults(foundation::JsonObject{
      {std::string(CorvaneTalvoTurnTelemetryStore::key),
       foundation::JsonArray{foundation::JsonObject{{"turn", "t1"}, {"attributes", foundation::JsonObject{{"thread_id", "a"}}}},
                             foundation::Json("not a record")}}});
  CorvaneTalvoTurnTelemetryStore store(defaults);
  EXPECT_EQ(store.attributes("t1"), Attributes{});
  EXPECT_EQ(store.modelServices("a"), std::vector<std::string>{});
  store.record({{"k", "v"}}, "t2");
  EXPECT_EQ(*defaults.value(CorvaneTalvoTurnTelemetryStore::key),
            foundation::Json(foundation::JsonArray{
                foundation::JsonObject{{"turn", "t2"}, {"attributes", foundation::JsonObject{{"k", "v"}}}}}));
}

TEST(CorvaneTalvoTurnTelemetryStoreTest, WritesTheLatestRecordsOnTheBlockingExecutorAndBeforeItGoes) {
  platform::InMemoryUserDefaults defaults;
  foundation::BlockingExecutor blocking(1);
  const auto storedTurns = [&defaults] {
    std::vector<std::string> turns;
    const auto stored = defaults.value(CorvaneTalvoTurnTelemetryStore::key);
    if (!stored || stored->ifArray() == nullptr) return turns;
    for (const auto& record : *stored->ifArray()) {
      turns.push_back(*record.findString("turn"));
    }
    return turns;
  };
  std::vector<std::string> recorded;
  {
    CorvaneTalvoTurnTelemetryStore store(defaults, &blocking);
    for (int i = 0; i < 50; ++i) {
      recorded.push_back("t" + std::to_string(i));
      store.record({{"n", std::to_string(i)}}, recorded.back());
      // Readers see a change at once, written or not.
      EXPECT_EQ(store.attributes(recorded.back()), (Attributes{{"n", std::to_string(i)}}));
    }
    store.waitUntilWritten();
    EXPECT_EQ(storedTurns(), recorded);
    recorded.push_back("t-last");
    store.record({{"n", "last"}}, "t-last");
  }
  EXPECT_EQ(storedTurns(), recorded);
}

}  // namespace
}  // namespace wayfern
