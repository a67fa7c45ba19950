#include "browser_provider/targeting/development_window_context/development_window_context_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider::development_window_context_testing {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Store = BrowserDevelopmentWindowContextStore;

const std::string kThread = "0B7C1C2E-5F0A-4C39-9E1D-2A3B4C5D6E7F";
const std::string kThreadFile = "0b7c1c2e-5f0a-4c39-9e1d-2a3b4c5d6e7f.json";

BrowserDevelopmentWindowBinding binding() {
  return {1,    "developmentWindowBinding", kThread, "5c1f8a2e-0b7d-4e6a-9c3b-1d2e3f4a5b6c", 4242, 777,
          // No short decimal form: it survives only if written to read back bit for bit.
          std::bit_cast<double>(std::uint64_t{0x40C81CD6E631F8A1}), "mousepad", "Mousepad"};
}

std::string codeOf(const BrowserDevelopmentWindowContextFailure& failure) { return failure.code; }

mode_t modeOf(const std::filesystem::path& path) {
  struct stat status{};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

class DevelopmentWindowContextStore : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = root_.path() / "contexts";
    std::filesystem::create_directory(directory_);
    ::chmod(directory_.c_str(), 0700);
  }
  Store store() const { return Store::open(directory_.string(), false).value(); }
  void writeFile(const std::string& text, mode_t mode = 0600) const {
    std::ofstream(directory_ / kThreadFile, std::ios::binary) << text;
    ::chmod((directory_ / kThreadFile).c_str(), mode);
  }
  std::string loadCode() const {
    const auto loaded = store().load(kThread);
    return loaded ? "loaded" : codeOf(loaded.error());
  }

  foundation::testing::TemporaryDirectory root_;
  std::filesystem::path directory_;
};

TEST_F(DevelopmentWindowContextStore, OpensOnlyAnAbsoluteFolderOfThisUserWithMode0700) {
  const auto shared = root_.path() / "shared";
  std::filesystem::create_directory(shared);
  ::chmod(shared.c_str(), 0755);
  const auto foreign = root_.path() / "foreign";
  std::filesystem::create_directory(foreign);
  ::chmod(foreign.c_str(), 0700);
  ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0) << "the tests run as root";
  const auto link = root_.path() / "link";
  std::filesystem::create_directory_symlink(directory_, link);
  struct Case {
    const char* name;
    std::string path;
    bool create;
    std::string code;
  };
  const Case cases[] = {
      {"empty", "", true, "developmentWindowBinding.directoryInvalid"},
      {"relative", "contexts", true, "developmentWindowBinding.directoryInvalid"},
      {"a NUL byte", directory_.string() + std::string(1, '\0'), true, "developmentWindowBinding.directoryInvalid"},
      {"mode 0755", shared.string(), true, "developmentWindowBinding.directoryIdentityInvalid"},
      {"another owner", foreign.string(), false, "developmentWindowBinding.directoryIdentityInvalid"},
      {"a symbolic link", link.string(), false, "developmentWindowBinding.directoryUnavailable"},
      {"missing", (root_.path() / "none").string(), false, "developmentWindowBinding.directoryUnavailable"},
  };
  for (const auto& c : cases) {
    const auto opened = Store::open(c.path, c.create);
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(codeOf(opened.error()), c.code) << c.name;
  }
  EXPECT_EQ(modeOf(shared), 0755u) << "an existing folder keeps its mode";

  const auto made = root_.path() / "made" / "contexts";
  ASSERT_TRUE(Store::open(made.string(), true));
  EXPECT_EQ(modeOf(made), 0700u);
  EXPECT_EQ(modeOf(made.parent_path()), 0700u);
}

TEST_F(DevelopmentWindowContextStore, SavesAtomicallyUnderTheLowerCaseNameAndLoadsTheSameBinding) {
  EXPECT_EQ(store().load(kThread).value(), std::nullopt);
  ASSERT_TRUE(store().save(binding()));
  EXPECT_EQ(modeOf(directory_ / kThreadFile), 0600u);
  const auto loaded = store().load("0b7c1c2e-5f0a-4c39-9e1d-2a3b4c5d6e7f");
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ(**loaded, binding());
  EXPECT_EQ(std::bit_cast<std::uint64_t>((*loaded)->processLaunchTime), 0x40C81CD6E631F8A1u);
  EXPECT_EQ((*loaded)->threadID, kThread) << "the thread as typed";

  auto replacement = binding();
  replacement.windowID = 99;
  ASSERT_TRUE(store().save(replacement));
  EXPECT_EQ(store().load(kThread).value()->windowID, 99u);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
    EXPECT_EQ(entry.path().filename(), kThreadFile) << "no temporary file is left";
    ++files;
  }
  EXPECT_EQ(files, 1u);

  ASSERT_TRUE(store().remove(kThread));
  EXPECT_EQ(store().load(kThread).value(), std::nullopt);
  EXPECT_TRUE(store().remove(kThread)) << "a thread without a binding is removed all the same";
  EXPECT_EQ(codeOf(store().remove("thread").error()), "developmentWindowBinding.threadIDInvalid");
  EXPECT_EQ(codeOf(store().load("thread").error()), "developmentWindowBinding.threadIDInvalid");
}

TEST_F(DevelopmentWindowContextStore, RefusesABindingFileOfAnotherModeLinkCountOrSize) {
  const std::string good = foundation::writeJson(Json(bindingJSON(binding()))).value();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string code;
  };
  const Case cases[] = {
      {"mode 0640", [&] { writeFile(good, 0640); }, "developmentWindowBinding.fileIdentityInvalid"},
      {"hard-linked", [&] {
         writeFile(good);
         std::filesystem::create_hard_link(directory_ / kThreadFile, root_.path() / "second");
       }, "developmentWindowBinding.fileIdentityInvalid"},
      {"empty", [&] { writeFile(""); }, "developmentWindowBinding.fileIdentityInvalid"},
      {"16385 bytes", [&] { writeFile(good + std::string(16'385 - good.size(), ' ')); },
       "developmentWindowBinding.fileIdentityInvalid"},
      {"a symbolic link", [&] {
         std::ofstream(root_.path() / "target") << good;
         ::chmod((root_.path() / "target").c_str(), 0600);
         std::filesystem::create_symlink(root_.path() / "target", directory_ / kThreadFile);
       }, "developmentWindowBinding.fileUnavailable"},
      {"16384 bytes", [&] { writeFile(good + std::string(16'384 - good.size(), ' ')); }, "loaded"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(directory_ / kThreadFile);
    std::filesystem::remove(root_.path() / "second");
    c.arrange();
    EXPECT_EQ(loadCode(), c.code) << c.name;
  }
}

TEST_F(DevelopmentWindowContextStore, RefusesARecordThatBreaksItsRules) {
  using Edit = std::function<void(JsonObject&)>;
  struct Case {
    const char* name;
    Edit edit;
    std::string code;
  };
  const Case cases[] = {
      {"a tenth member", [](JsonObject& b) { b["extra"] = 1; }, "developmentWindowBinding.schemaInvalid"},
      {"no activationID", [](JsonObject& b) { b.erase("activationID"); }, "developmentWindowBinding.schemaInvalid"},
      {"processID 0", [](JsonObject& b) { b["processID"] = 0; }, "developmentWindowBinding.schemaInvalid"},
      {"windowID 0", [](JsonObject& b) { b["windowID"] = 0; }, "developmentWindowBinding.schemaInvalid"},
      {"version 2", [](JsonObject& b) { b["version"] = 2; }, "developmentWindowBinding.schemaInvalid"},
      {"another thread", [](JsonObject& b) { b["threadID"] = "1b7c1c2e-5f0a-4c39-9e1d-2a3b4c5d6e7f"; },
       "developmentWindowBinding.schemaInvalid"},
      {"launch time 0", [](JsonObject& b) { b["processLaunchTime"] = 0.0; }, "developmentWindowBinding.schemaInvalid"},
      {"empty bundle", [](JsonObject& b) { b["bundleIdentifier"] = ""; }, "developmentWindowBinding.schemaInvalid"},
      {"windowID negative", [](JsonObject& b) { b["windowID"] = -1; }, "developmentWindowBinding.invalid"},
      {"windowID above 2^32", [](JsonObject& b) { b["windowID"] = 4294967296LL; }, "developmentWindowBinding.invalid"},
      {"kind a number", [](JsonObject& b) { b["kind"] = 1; }, "developmentWindowBinding.invalid"},
  };
  for (const auto& c : cases) {
    auto record = bindingJSON(binding());
    c.edit(record);
    writeFile(foundation::writeJson(Json(record)).value());
    EXPECT_EQ(loadCode(), c.code) << c.name;
  }
  writeFile("{not json");
  EXPECT_EQ(loadCode(), "developmentWindowBinding.invalid");
}

}  // namespace
}  // namespace browser_provider::development_window_context_testing
