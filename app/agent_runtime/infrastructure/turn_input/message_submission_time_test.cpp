#include "app/agent_runtime/infrastructure/turn_input/message_submission_time.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using std::chrono::sys_days;
using std::chrono::system_clock;
using namespace std::chrono_literals;

const system_clock::time_point kWinterInstant = sys_days{2026y / 12 / 17} + 0h + 41min + 42s + 123ms;
const system_clock::time_point kSummerInstant = sys_days{2026y / 7 / 1} + 12h;

MessageSubmissionTimeZone zone(std::string_view identifier) {
  return MessageSubmissionTimeZone::named(identifier).value();
}

std::string blockText(std::string_view submittedAt, std::string_view timeZone) {
  return "\n\n<corvane_talvo_message_submission_time version=\"1\">\nsubmitted_at: " + std::string(submittedAt) +
         "\ntimezone: " + std::string(timeZone) + "\n</corvane_talvo_message_submission_time>";
}

// A block-shaped item around `text` whose byte range matches it.
VadedJSONObject itemWithText(const std::string& text) {
  VadedJSONObject range{{"start", 0}, {"end", static_cast<std::int64_t>(text.size())}};
  VadedJSONObject element{{"byteRange", range}, {"placeholder", "Corvane Talvo message submission time v1"}};
  return {{"type", "text"}, {"text", text}, {"text_elements", VadedJSONArray{element}}};
}

TEST(MessageSubmissionTimeZoneTest, KnowsExactlyTheDatabaseIdentifiers) {
  for (std::string_view known :
       {"UTC", "Etc/UTC", "Europe/Berlin", "Asia/Kolkata", "Asia/Calcutta", "America/St_Johns"}) {
    EXPECT_EQ(MessageSubmissionTimeZone::named(known)->identifier(), known);
  }
  for (std::string_view unknown :
       {"", "europe/berlin", "Europe/Berlin ", "Mars/Olympus", "Etc/Unknown", "GMT+5", "+05:30", "Europe/Berlin\n"}) {
    EXPECT_EQ(MessageSubmissionTimeZone::named(unknown), std::nullopt) << unknown;
  }
  EXPECT_EQ(MessageSubmissionTimeZone::named(std::string(300, 'A')), std::nullopt);
}

TEST(MessageSubmissionTimeZoneTest, OffsetsFollowDaylightSaving) {
  EXPECT_EQ(zone("UTC").offsetAt(kWinterInstant), 0min);
  EXPECT_EQ(zone("Europe/Berlin").offsetAt(kWinterInstant), 60min);
  EXPECT_EQ(zone("Europe/Berlin").offsetAt(kSummerInstant), 120min);
  EXPECT_EQ(zone("America/St_Johns").offsetAt(kWinterInstant), -210min);
  EXPECT_EQ(zone("America/St_Johns").offsetAt(kSummerInstant), -150min);
  EXPECT_EQ(zone("Asia/Kolkata").offsetAt(kSummerInstant), 330min);
}

TEST(MessageSubmissionTimeZoneTest, CurrentZoneComesFromTheSystem) {
  const char* saved = std::getenv("TZ");
  const std::string savedValue = saved ? saved : "";
  ::setenv("TZ", "Asia/Kolkata", 1);
  const auto current = MessageSubmissionTimeZone::current();
  if (saved)
    ::setenv("TZ", savedValue.c_str(), 1);
  else
    ::unsetenv("TZ");
  EXPECT_EQ(current.identifier(), "Asia/Kolkata");
}

TEST(MessageSubmissionTimeTest, BlockTextStatesInstantAndZone) {
  struct Case {
    system_clock::time_point instant;
    std::string zone;
    std::string submittedAt;
  };
  const std::vector<Case> cases{
      {kWinterInstant, "UTC", "2026-12-17T00:41:42.123Z"},
      {kWinterInstant, "Asia/Kolkata", "2026-12-17T06:11:42.123+05:30"},
      {kWinterInstant, "America/St_Johns", "2026-12-16T21:11:42.123-03:30"},
      {kSummerInstant, "America/St_Johns", "2026-07-01T09:30:00.000-02:30"},
      {kSummerInstant, "Europe/Berlin", "2026-07-01T14:00:00.000+02:00"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(messageSubmissionTimeText(testCase.instant, zone(testCase.zone)),
              blockText(testCase.submittedAt, testCase.zone));
  }
}

TEST(MessageSubmissionTimeTest, ItemHasExactlyTheBlockMembers) {
  const auto item = messageSubmissionTimeItem(kWinterInstant, zone("Asia/Kolkata"));
  const std::string text = blockText("2026-12-17T06:11:42.123+05:30", "Asia/Kolkata");
  ASSERT_EQ(text.size(), 161u);
  EXPECT_EQ(foundation::writeJson(item).value(),
            R"({"text":")" +
                std::string(R"(\n\n<corvane_talvo_message_submission_time version=\"1\">\nsubmitted_at: )") +
                R"(2026-12-17T06:11:42.123+05:30\ntimezone: Asia/Kolkata\n</corvane_talvo_message_submission_time>",)" +
                R"("text_elements":[{"byteRange":{"end":161,"start":0},)" +
                R"("placeholder":"Corvane Talvo message submission time v1"}],"type":"text"})");
  EXPECT_TRUE(isMessageSubmissionTimeItem(item));
}

TEST(MessageSubmissionTimeTest, RecognisesOnlyWellFormedItems) {
  const std::string text = blockText("2026-12-17T06:11:42.123+05:30", "Asia/Kolkata");
  EXPECT_TRUE(isMessageSubmissionTimeItem(itemWithText(text)));
  // Members the rules do not mention do not matter.
  auto extra = itemWithText(text);
  extra["id"] = "item-1";
  EXPECT_TRUE(isMessageSubmissionTimeItem(extra));

  using Change = std::function<void(VadedJSONObject&)>;
  const auto element = [](VadedJSONObject& item) -> VadedJSONObject& {
    return *(*item["text_elements"].ifArray())[0].ifObject();
  };
  const std::vector<std::pair<std::string, Change>> changes{
      {"another type", [](auto& item) { item["type"] = "input_text"; }},
      {"no type", [](auto& item) { item.erase("type"); }},
      {"text not a string", [](auto& item) { item["text"] = VadedJSONArray{}; }},
      {"no text elements", [](auto& item) { item.erase("text_elements"); }},
      {"two text elements",
       [](auto& item) { item["text_elements"].ifArray()->push_back((*item["text_elements"].ifArray())[0]); }},
      {"element not an object", [](auto& item) { (*item["text_elements"].ifArray())[0] = "x"; }},
      {"another placeholder",
       [&](auto& item) { element(item)["placeholder"] = "Corvane Talvo message submission time v2"; }},
      {"no placeholder", [&](auto& item) { element(item).erase("placeholder"); }},
      {"end one past",
       [&](auto& item) {
         *element(item)["byteRange"].ifObject() = {{"start", 0}, {"end", 162}};
       }},
      {"end one short",
       [&](auto& item) {
         *element(item)["byteRange"].ifObject() = {{"start", 0}, {"end", 160}};
       }},
      {"start not zero",
       [&](auto& item) {
         *element(item)["byteRange"].ifObject() = {{"start", 1}, {"end", 161}};
       }},
      {"end a fraction",
       [&](auto& item) {
         *element(item)["byteRange"].ifObject() = {{"start", 0}, {"end", 161.0}};
       }},
      {"range with more members",
       [&](auto& item) {
         *element(item)["byteRange"].ifObject() = {{"start", 0}, {"end", 161}, {"x", 1}};
       }},
  };
  for (const auto& [name, change] : changes) {
    auto item = itemWithText(text);
    change(item);
    EXPECT_FALSE(isMessageSubmissionTimeItem(VadedJSONValue(item))) << name;
  }
  for (const std::string& malformed :
       {text + "\n", text + "\nmore", "\n" + text, text.substr(1),
        blockText("2026-12-17T06:11:42.123+05:30", "Mars/Olympus"),
        blockText("2026-12-17T06:11:42.123+05:30", "asia/kolkata"),
        blockText("2026-12-17T06:11:42+05:30", "Asia/Kolkata"), blockText("yesterday", "Asia/Kolkata"),
        blockText(" 2026-12-17T06:11:42.123+05:30", "Asia/Kolkata"),
        std::string("\n\n<corvane_talvo_message_submission_time version=\"2\">\nsubmitted_at: "
                    "2026-12-17T06:11:42.123+05:30\ntimezone: UTC\n</corvane_talvo_message_submission_time>")}) {
    EXPECT_FALSE(isMessageSubmissionTimeItem(VadedJSONValue(itemWithText(malformed)))) << malformed;
  }
  EXPECT_FALSE(isMessageSubmissionTimeItem(VadedJSONValue(text)));
  EXPECT_FALSE(isMessageSubmissionTimeItem(VadedJSONValue()));
}

TEST(MessageSubmissionTimeTest, AppendAddsOneBlockAtTheEndOfTheInput) {
  const auto kolkata = zone("Asia/Kolkata");
  const auto block = VadedJSONValue(messageSubmissionTimeItem(kWinterInstant, kolkata));
  const VadedJSONValue userText = VadedJSONObject{{"type", "text"}, {"text", "hello"}};
  const auto append = [&](VadedJSONValue params) {
    return appendMessageSubmissionTime(std::move(params), AgentRuntimeMethod::turnSteer, kWinterInstant, kolkata);
  };

  const VadedJSONValue params = VadedJSONObject{{"input", VadedJSONArray{userText}}, {"threadId", "t"}};
  const auto appended = append(params);
  ASSERT_TRUE(appended.has_value());
  EXPECT_EQ(*appended, (VadedJSONValue(VadedJSONObject{{"input", VadedJSONArray{userText, block}}, {"threadId", "t"}})));
  // Never doubled, even when the earlier block came from another instant.
  EXPECT_EQ(append(*appended), *appended);
  const VadedJSONValue earlierBlock = VadedJSONObject{
      {"input", VadedJSONArray{messageSubmissionTimeItem(kSummerInstant, zone("UTC")), userText}}};
  EXPECT_EQ(append(earlierBlock), earlierBlock);
  // An empty input stays empty.
  const VadedJSONValue empty = VadedJSONObject{{"input", VadedJSONArray{}}};
  EXPECT_EQ(append(empty), empty);
  // A block in an unknown zone is no block: a fresh one follows it.
  const VadedJSONValue lookalike = itemWithText(blockText("2026-12-17T06:11:42.123+05:30", "Mars/Olympus"));
  EXPECT_EQ(append(VadedJSONObject{{"input", VadedJSONArray{userText, lookalike}}}),
            (VadedJSONValue(VadedJSONObject{{"input", VadedJSONArray{userText, lookalike, block}}})));
}

TEST(MessageSubmissionTimeTest, AppendRefusesParamsWithoutAnInputArray) {
  const auto failure = [](AgentRuntimePayloadFailure payload) {
    return AgentRuntimeBusFailure::invalidPayload(AgentRuntimeMethod::threadQueueAdd, std::move(payload));
  };
  const struct {
    const char* params;
    AgentRuntimeBusFailure expected;
  } cases[] = {
      {R"([])", failure(AgentRuntimePayloadFailure::expectedObject())},
      {R"("text")", failure(AgentRuntimePayloadFailure::expectedObject())},
      {R"({})", failure(AgentRuntimePayloadFailure::turnInputMustBeArray())},
      {R"({"input":"hello"})", failure(AgentRuntimePayloadFailure::turnInputMustBeArray())},
      {R"({"input":null})", failure(AgentRuntimePayloadFailure::turnInputMustBeArray())},
      {R"({"text":"x"})", failure(AgentRuntimePayloadFailure::turnInputMustBeArray())},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.params);
    EXPECT_EQ(appendMessageSubmissionTime(foundation::readJson(testCase.params).value(),
                                          AgentRuntimeMethod::threadQueueAdd, kWinterInstant),
              std::unexpected(testCase.expected));
  }
}

}  // namespace
}  // namespace wayfern
