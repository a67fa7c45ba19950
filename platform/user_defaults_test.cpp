// What every UserDefaults implementation promises, run against each of them.
#include "platform/user_defaults.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <memory>
#include <thread>
#include <vector>

#include "platform/file_user_defaults.hpp"
#include "platform/in_memory_user_defaults.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace platform {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using UserDefaultsFailureKind = UserDefaultsFailure::Kind;

struct Implementation {
  const char* name;
  std::function<std::unique_ptr<UserDefaults>(const std::filesystem::path& directory)> make;
};

const Implementation kImplementations[] = {
    {"InMemory", [](const std::filesystem::path&) { return std::make_unique<InMemoryUserDefaults>(); }},
    {"File",
     [](const std::filesystem::path& directory) -> std::unique_ptr<UserDefaults> {
       auto opened = FileUserDefaults::open(directory, "ai.corvane.talvo.test");
       if (!opened) throw std::runtime_error(opened.error().describe());
       return std::move(*opened);
     }},
};

void PrintTo(const Implementation& implementation, std::ostream* out) { *out << implementation.name; }

class UserDefaultsContract : public ::testing::TestWithParam<Implementation> {
 protected:
  foundation::testing::TemporaryDirectory directory_;
  std::unique_ptr<UserDefaults> defaults_ = GetParam().make(directory_.path());
};

TEST_P(UserDefaultsContract, TypedValuesReadBackAsTheirType) {
  UserDefaults& defaults = *defaults_;
  ASSERT_TRUE(defaults.setString("name", "Ada"));
  ASSERT_TRUE(defaults.setBoolean("enabled", true));
  ASSERT_TRUE(defaults.setInteger("count", -42));
  ASSERT_TRUE(defaults.setInteger("largest", std::numeric_limits<std::int64_t>::max()));
  ASSERT_TRUE(defaults.setValue("window", Json(JsonObject{{"x", 1}, {"frames", JsonArray{1.5, nullptr}}})));
  ASSERT_TRUE(defaults.setValue("ratio", Json(1.0)));

  EXPECT_EQ(defaults.string("name"), "Ada");
  EXPECT_EQ(defaults.boolean("enabled"), true);
  EXPECT_EQ(defaults.integer("count"), -42);
  EXPECT_EQ(defaults.integer("largest"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(defaults.value("window"), Json(JsonObject{{"x", 1}, {"frames", JsonArray{1.5, nullptr}}}));

  // Another type, or no value, reads as nothing.
  EXPECT_EQ(defaults.string("count"), std::nullopt);
  EXPECT_EQ(defaults.boolean("name"), std::nullopt);
  EXPECT_EQ(defaults.integer("enabled"), std::nullopt);
  EXPECT_EQ(defaults.integer("ratio"), std::nullopt) << "1.0 is a number, not an integer";
  EXPECT_EQ(defaults.value("missing"), std::nullopt);

  ASSERT_TRUE(defaults.setBoolean("name", false));
  EXPECT_EQ(defaults.string("name"), std::nullopt);
  EXPECT_EQ(defaults.boolean("name"), false);
}

TEST_P(UserDefaultsContract, RemovingAKeyMakesItMissing) {
  UserDefaults& defaults = *defaults_;
  ASSERT_TRUE(defaults.setString("name", "Ada"));
  ASSERT_TRUE(defaults.remove("name"));
  EXPECT_EQ(defaults.value("name"), std::nullopt);
  EXPECT_TRUE(defaults.remove("name"));
  EXPECT_TRUE(defaults.remove("never-set"));
}

TEST_P(UserDefaultsContract, RefusesWhatCouldNotBeReadBackAndKeepsTheOldValue) {
  UserDefaults& defaults = *defaults_;
  ASSERT_TRUE(defaults.setString("key", "old"));
  Json deep = 1;
  for (std::size_t level = 0; level < UserDefaults::kMaximumDepth; ++level) deep = Json(JsonArray{deep});
  Json shallowEnough = 1;
  for (std::size_t level = 0; level + 1 < UserDefaults::kMaximumDepth; ++level) {
    shallowEnough = Json(JsonArray{shallowEnough});
  }

  struct Case {
    const char* description;
    std::string key;
    Json value;
  };
  const Case cases[] = {
      {"invalid UTF-8 in a value", "key", Json("\xC3")},
      {"invalid UTF-8 in a key", "k\xFF", Json("fine")},
      {"not a finite number", "key", Json(std::numeric_limits<double>::quiet_NaN())},
      {"infinity inside an object", "key", Json(JsonObject{{"x", std::numeric_limits<double>::infinity()}})},
      {"nested too deeply", "key", deep},
  };
  for (const auto& c : cases) {
    const auto stored = defaults.setValue(c.key, c.value);
    ASSERT_FALSE(stored) << c.description;
    EXPECT_EQ(stored.error().kind, UserDefaultsFailureKind::valueNotStorable) << c.description;
    EXPECT_EQ(defaults.string("key"), "old") << c.description;
  }
  EXPECT_TRUE(defaults.setValue("key", shallowEnough));
  EXPECT_EQ(defaults.value("key"), shallowEnough);
}

TEST_P(UserDefaultsContract, ConcurrentChangesAreAllKept) {
  UserDefaults& defaults = *defaults_;
  constexpr int kThreads = 4;
  constexpr int kKeysPerThread = 10;
  {
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
      threads.emplace_back([&defaults, thread] {
        for (int index = 0; index < kKeysPerThread; ++index) {
          const std::string key = "k" + std::to_string(thread) + "-" + std::to_string(index);
          EXPECT_TRUE(defaults.setInteger(key, index));
          EXPECT_EQ(defaults.integer(key), index);
        }
      });
    }
  }
  for (int thread = 0; thread < kThreads; ++thread) {
    for (int index = 0; index < kKeysPerThread; ++index) {
      EXPECT_EQ(defaults.integer("k" + std::to_string(thread) + "-" + std::to_string(index)), index);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Implementations, UserDefaultsContract, ::testing::ValuesIn(kImplementations),
                         [](const auto& parameter) { return std::string(parameter.param.name); });

TEST(UserDefaultsDomain, OnlyReverseDomainNamesThatStayOneFileName) {
  for (const char* valid : {"ai.corvane.talvo", "ai.corvane.talvo.Shell-2_b", "x", "..."}) {
    EXPECT_TRUE(isValidUserDefaultsDomain(valid)) << valid;
  }
  const std::string tooLong(kMaximumDomainBytes + 1, 'a');
  for (const std::string& invalid :
       {std::string(), std::string("."), std::string(".."), std::string("ai/corvane"), std::string("../x"),
        std::string("ai corvane"), std::string("ai\\x"), std::string("ai:x"), std::string("caf\xC3\xA9"),
        std::string("a\0b", 3), tooLong}) {
    EXPECT_FALSE(isValidUserDefaultsDomain(invalid)) << invalid;
  }
  EXPECT_TRUE(isValidUserDefaultsDomain(std::string(kMaximumDomainBytes, 'a')));
}

}  // namespace
}  // namespace platform
