#include "app/computer_use/program_tool/agent_application_description_catalog.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/failing_files.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using Catalog = AgentApplicationDescriptionCatalog;
using Failure = AgentApplicationDescriptionCatalogFailure;
using Descriptions = std::map<std::string, std::string, std::less<>>;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

struct FileCase {
  const char* name;
  std::string content;
  // The loaded map, or a failure made from the resource path.
  std::variant<Descriptions, Failure (*)(const std::string& path)> expected;
};

Failure invalid(const std::string& path) { return Failure::resourceInvalid(path); }
Failure empty(const std::string& path) { return Failure::resourceEmpty(path); }

template <Failure (*make)(std::int64_t), std::int64_t index>
Failure at(const std::string&) { return make(index); }
Failure descriptionOfB(const std::string&) { return Failure::descriptionEmpty("b"); }
Failure duplicateA(const std::string&) { return Failure::identifierDuplicated("a"); }

TEST(AgentApplicationDescriptionCatalog, LoadsOrRefusesTheWholeFile) {
  const FileCase cases[] = {
      {"empty file", "", invalid},
      {"object instead of array", "{}", invalid},
      {"not JSON", "identifier=description", invalid},
      {"top-level string", "\"a\"", invalid},
      {"invalid UTF-8", "[{\"identifier\":\"a\",\"description\":\"\xff\"}]", invalid},
      {"element not an object", "[\"a\"]", invalid},
      {"element without description", R"([{"identifier":"a"}])", invalid},
      {"element without identifier", R"([{"description":"d"}])", invalid},
      {"null identifier", R"([{"identifier":null,"description":"d"}])", invalid},
      {"numeric description", R"([{"identifier":"a","description":5}])", invalid},
      {"bad element after good ones", R"([{"identifier":"a","description":"d"},{"identifier":"b"}])", invalid},
      {"member named twice in an entry", R"([{"identifier":"a","identifier":"b","description":"d"}])", invalid},
      // The whole file is decoded before any entry is checked.
      {"malformed element after an empty identifier", R"([{"identifier":"","description":"d"},{"identifier":"b"}])",
       invalid},
      {"empty array", " [ ] ", empty},
      {"empty identifier first", R"([{"identifier":"","description":"d"}])", at<Failure::identifierEmpty, 0>},
      {"empty identifier third",
       R"([{"identifier":"a","description":"d"},{"identifier":"b","description":"d"},{"identifier":"","description":"d"}])",
       at<Failure::identifierEmpty, 2>},
      {"empty identifier wins over empty description", R"([{"identifier":"","description":""}])",
       at<Failure::identifierEmpty, 0>},
      {"first bad entry in file order",
       R"([{"identifier":"a","description":"d"},{"identifier":"b","description":""},{"identifier":"","description":"d"}])",
       descriptionOfB},
      {"same identifier twice with equal descriptions",
       R"([{"identifier":"a","description":"d"},{"identifier":"a","description":"d"}])", duplicateA},
      {"duplicate before a later empty description",
       R"([{"identifier":"a","description":"d"},{"identifier":"a","description":"e"},{"identifier":"b","description":""}])",
       duplicateA},
      {"single space description, extra members ignored",
       R"([{"identifier":"a","description":" ","version":{"x":[1]}}])", Descriptions{{"a", " "}}},
      {"identifiers differing in case only, kept untrimmed",
       R"([{"identifier":"org.example.Editor","description":"upper"},{"identifier":"org.example.editor","description":"lower"},{"identifier":" org.example.editor","description":"spaced"}])",
       Descriptions{{"org.example.Editor", "upper"}, {"org.example.editor", "lower"}, {" org.example.editor", "spaced"}}},
  };
  for (const FileCase& testCase : cases) {
    TemporaryDirectory root;
    writeTestFile(root.path() / "AgentApplicationDescriptions.json", testCase.content);
    const std::string path = (root.path() / "AgentApplicationDescriptions.json").string();
    const auto loaded = Catalog::loadBundled(root.path());
    if (const auto* descriptions = std::get_if<Descriptions>(&testCase.expected)) {
      ASSERT_TRUE(loaded.has_value()) << testCase.name << ": " << loaded.error().plainText();
      EXPECT_EQ(loaded->descriptionsByIdentifier, *descriptions) << testCase.name;
    } else {
      ASSERT_FALSE(loaded.has_value()) << testCase.name;
      EXPECT_EQ(loaded.error(), std::get<1>(testCase.expected)(path)) << testCase.name << ": " << loaded.error().plainText();
    }
  }
}

TEST(AgentApplicationDescriptionCatalog, NamesTheFullPathOfAMissingFile) {
  TemporaryDirectory directory;
  const fs::path root = directory.path() / "Resources";
  fs::create_directories(root);
  const std::string expected = (root / "AgentApplicationDescriptions.json").string();
  EXPECT_EQ(Catalog::loadBundled(root).error(), Failure::resourceMissing(expected));
  // A link to nowhere is no file either.
  fs::create_symlink(directory.path() / "nowhere.json", root / "AgentApplicationDescriptions.json");
  EXPECT_EQ(Catalog::loadBundled(root).error(), Failure::resourceMissing(expected));
  // The root may be given with a trailing separator.
  fs::remove(root / "AgentApplicationDescriptions.json");
  EXPECT_EQ(Catalog::loadBundled(root.string() + "/").error(), Failure::resourceMissing(expected));
}

TEST(AgentApplicationDescriptionCatalog, AFileThatExistsButCannotBeReadIsUnreadable) {
  TemporaryDirectory root;
  const fs::path resource = root.path() / "AgentApplicationDescriptions.json";
  const Failure unreadable = Failure::resourceUnreadable(resource.string());

  // A directory exists at the path; reading it fails.
  fs::create_directory(resource);
  EXPECT_EQ(Catalog::loadBundled(root.path()).error(), unreadable);

  // A read error on a regular file, which permissions cannot produce for root.
  fs::remove(resource);
  writeTestFile(resource, R"([{"identifier":"a","description":"d"}])");
  ApplicationDescriptionFileReader failingRead = ApplicationDescriptionFileReader::system();
  failingRead.read = foundation::testing::readFailingWith(foundation::FileReadFailure::Kind::readFailed, EIO);
  EXPECT_EQ(Catalog::loadBundled(root.path(), failingRead).error(), unreadable);

  // Existence is asked first: a file reported absent is never read.
  ApplicationDescriptionFileReader absent = failingRead;
  absent.fileExists = [](const fs::path&) { return false; };
  EXPECT_EQ(Catalog::loadBundled(root.path(), absent).error(), Failure::resourceMissing(resource.string()));
}

TEST(AgentApplicationDescriptionCatalog, LooksUpByTheExactIdentifier) {
  const Catalog catalog{{{"org.example.Editor", "Edits."}}};
  ASSERT_NE(catalog.description("org.example.Editor"), nullptr);
  EXPECT_EQ(*catalog.description("org.example.Editor"), "Edits.");
  for (const char* miss : {"org.example.editor", "org.example.Editor ", "org.example", ""}) {
    EXPECT_EQ(catalog.description(miss), nullptr) << miss;
  }
}

TEST(AgentApplicationDescriptionCatalog, ThePackagedDescriptionsLoad) {
  const auto catalog = Catalog::loadBundled(foundation::testing::buildPath("CT_SOURCE_RESOURCES"));
  ASSERT_TRUE(catalog.has_value()) << catalog.error().plainText();
  EXPECT_FALSE(catalog->descriptionsByIdentifier.empty());
}

TEST(AgentApplicationDescriptionCatalogFailure, TextFormsCarryTheEvidence) {
  const struct {
    Failure failure;
    const char* plain;
  } cases[] = {
      {Failure::resourceMissing("/r/AgentApplicationDescriptions.json"),
       R"(resourceMissing(path: "/r/AgentApplicationDescriptions.json"))"},
      {Failure::resourceUnreadable("/r/x"), R"(resourceUnreadable(path: "/r/x"))"},
      {Failure::resourceInvalid("/r/x"), R"(resourceInvalid(path: "/r/x"))"},
      {Failure::resourceEmpty("/r/x"), R"(resourceEmpty(path: "/r/x"))"},
      {Failure::identifierEmpty(2), "identifierEmpty(index: 2)"},
      {Failure::descriptionEmpty("org.example.Editor"), R"(descriptionEmpty(identifier: "org.example.Editor"))"},
      {Failure::identifierDuplicated("org.example.Editor"), R"(identifierDuplicated("org.example.Editor"))"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.failure.plainText(), testCase.plain);
    EXPECT_EQ(testCase.failure.qualifiedText(),
              std::string("Wayfern.AgentApplicationDescriptionCatalogFailure.") + testCase.plain);
  }
  EXPECT_NE(Failure::resourceMissing("/a"), Failure::resourceUnreadable("/a"));
  EXPECT_NE(Failure::descriptionEmpty("a"), Failure::identifierDuplicated("a"));
}

}  // namespace
}  // namespace wayfern
