#include "platform/information_dictionary.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/application_package.hpp"
#include "platform/service_environment_name.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using InformationDictionaryFailureKind = InformationDictionaryFailure::Kind;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

// A package tree as the build stages it.
class FakePackage {
 public:
  explicit FakePackage(std::string_view informationDictionary) {
    fs::create_directories(package_.executablesDirectory());
    fs::create_directories(package_.resourcesDirectory());
    writeTestFile(package_.executablesDirectory() / "corvane-talvo", "");
    writeTestFile(package_.informationDictionaryFile(), informationDictionary);
  }
  const ApplicationPackage& package() const { return package_; }

 private:
  TemporaryDirectory directory_;
  ApplicationPackage package_{directory_.path() / "Corvane Talvo"};
};

TEST(InformationDictionary, ReadsThePackagesDictionary) {
  const FakePackage fake(R"({"WayfernCorvaneEnvironment":"production","Version":7,"Name":"Corvane Talvo"})");
  const auto dictionary = InformationDictionary::ofPackage(fake.package());
  ASSERT_TRUE(dictionary) << dictionary.error().describe();
  EXPECT_EQ(dictionary->string("Name"), "Corvane Talvo");
  EXPECT_EQ(dictionary->string("Version"), std::nullopt) << "not a string";
  EXPECT_EQ(dictionary->string("Missing"), std::nullopt);
  ASSERT_NE(dictionary->value("Version"), nullptr);
  EXPECT_EQ(*dictionary->value("Version"), foundation::Json(7));
  EXPECT_EQ(serviceEnvironmentName(*dictionary), "production");
}

TEST(InformationDictionary, ABadFileIsAFailureThatNamesTheCause) {
  const TemporaryDirectory temporary;
  struct Case {
    const char* description;
    std::string content;
    InformationDictionaryFailureKind expected;
    const char* reasonPart;
  };
  const Case cases[] = {
      {"not JSON", "WayfernCorvaneEnvironment = production", InformationDictionaryFailureKind::invalidJson, ""},
      {"duplicate key", R"({"WayfernCorvaneEnvironment":"development","WayfernCorvaneEnvironment":"production"})",
       InformationDictionaryFailureKind::invalidJson, ""},
      {"array", R"(["production"])", InformationDictionaryFailureKind::notAnObject, "array"},
      {"scalar", R"("production")", InformationDictionaryFailureKind::invalidJson, ""},
      {"too large", "{\"a\":\"" + std::string(InformationDictionary::kMaximumFileBytes, 'x') + "\"}",
       InformationDictionaryFailureKind::unreadable, "limit"},
  };
  for (const auto& c : cases) {
    const fs::path file = temporary.path() / "Info.json";
    writeTestFile(file, c.content);
    const auto dictionary = InformationDictionary::load(file);
    ASSERT_FALSE(dictionary) << c.description;
    EXPECT_EQ(dictionary.error().kind, c.expected) << c.description;
    EXPECT_EQ(dictionary.error().path, file);
    EXPECT_NE(dictionary.error().describe().find(c.reasonPart), std::string::npos) << dictionary.error().describe();
  }
}

TEST(InformationDictionary, AMissingOrSpecialFileIsUnreadable) {
  const TemporaryDirectory temporary;
  const fs::path fifo = temporary.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& path : {temporary.path() / "missing.json", fifo, temporary.path()}) {
    const auto dictionary = InformationDictionary::load(path);  // must not wait for a writer on the pipe
    ASSERT_FALSE(dictionary) << path;
    EXPECT_EQ(dictionary.error().kind, InformationDictionaryFailureKind::unreadable) << path;
  }
}

TEST(ServiceEnvironmentName, AcceptsExactlyTheTwoNames) {
  using Failure = ServiceEnvironmentFailure;
  struct Case {
    foundation::JsonObject entries;
    std::expected<std::string, Failure> expected;
  };
  const Case cases[] = {
      {{{"WayfernCorvaneEnvironment", "development"}}, "development"},
      {{{"WayfernCorvaneEnvironment", "production"}}, "production"},
      {{{"WayfernCorvaneEnvironment", "Production"}}, std::unexpected(Failure{Failure::Kind::invalid, "Production"})},
      {{{"WayfernCorvaneEnvironment", " production"}},
       std::unexpected(Failure{Failure::Kind::invalid, " production"})},
      {{{"WayfernCorvaneEnvironment", ""}}, std::unexpected(Failure{Failure::Kind::invalid, ""})},
      {{{"WayfernCorvaneEnvironment", true}}, std::unexpected(Failure{Failure::Kind::missing, ""})},
      {{{"wayfernCorvaneEnvironment", "production"}}, std::unexpected(Failure{Failure::Kind::missing, ""})},
      {{}, std::unexpected(Failure{Failure::Kind::missing, ""})},
  };
  for (const auto& c : cases) {
    const auto name = serviceEnvironmentName(InformationDictionary(c.entries));
    EXPECT_EQ(name, c.expected);
    if (!name) {
      EXPECT_NE(name.error().describe().find("WayfernCorvaneEnvironment"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace platform
