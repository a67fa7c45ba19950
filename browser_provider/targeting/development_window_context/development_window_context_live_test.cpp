// On a display of the test's own (Xvfb + openbox): Debian's mousepad shows a window, and the development
// command lists it, binds a thread to it and clears the binding, while the reader answers the thread's
// turn from the binding only while the window and its process are the ones bound.
#include "browser_provider/targeting/development_window_context/development_window_context.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "browser_provider/targeting/development_window_context/development_window_context_store.hpp"
#include "browser_provider/targeting/development_window_context/testing/mousepad_desktop_test.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider::development_window_context_live_testing {
namespace {

using foundation::testing::kWaitLimit;
using foundation::Json;
using foundation::JsonObject;
using Resolution = BrowserTurnSourceContextResolution;

const std::string kThread = "0B7C1C2E-5F0A-4C39-9E1D-2A3B4C5D6E7F";

class DevelopmentWindowContextLive : public development_window_testing::MousepadDesktopTest {
 protected:
  std::string answer(const std::string& directory, const std::string& thread = kThread) {
    const BrowserProgramToolCallContext context{thread, "turn-1", "call-1", 0, makeBrowserSessionID(thread)};
    const auto resolution = BrowserDevelopmentWindowBindingReader({directory}, desktop_).resolveTurnSource(context);
    if (const auto* missing = std::get_if<Resolution::Unavailable>(&resolution.value)) return missing->reason;
    return "available";
  }
  std::string answer() { return answer(directory_.string()); }

  BrowserDevelopmentWindowBinding boundNow() {
    return *BrowserDevelopmentWindowContextStore::open(directory_.string(), false)->load(kThread).value();
  }
  void store(const BrowserDevelopmentWindowBinding& binding) {
    ASSERT_TRUE(BrowserDevelopmentWindowContextStore::open(directory_.string(), true)->save(binding));
  }
};

TEST_F(DevelopmentWindowContextLive, ListsBindsAnswersAndClearsARealWindow) {
  const auto listed = run({"list"});
  ASSERT_EQ(listed.status, 0);
  EXPECT_EQ(*listed.printed.findString("status"), "observed");
  const JsonObject* entry = nullptr;
  for (const auto& window : *listed.printed.find("windows")->ifArray()) {
    const auto* id = window.find("windowID")->ifInteger();
    if (id && *id == *window_) entry = window.ifObject();
  }
  ASSERT_NE(entry, nullptr) << "the mousepad window is a candidate";
  EXPECT_EQ(entry->size(), 7u);
  EXPECT_EQ(*entry->at("processID").ifInteger(), mousepad_->processID());

  EXPECT_EQ(answer(), "developmentWindowBinding.directoryUnavailable") << "no folder yet";
  const auto bound = run({"bind", kThread, "+" + std::to_string(*window_)});
  ASSERT_EQ(bound.status, 0) << foundation::writeJson(bound.printed).value_or("");
  EXPECT_EQ(*bound.printed.findString("status"), "bound");
  EXPECT_EQ(*bound.printed.find("binding")->findString("threadID"), kThread);
  EXPECT_TRUE(std::filesystem::exists(directory_ / "0b7c1c2e-5f0a-4c39-9e1d-2a3b4c5d6e7f.json"));
  struct stat status{};
  ::stat(directory_.c_str(), &status);
  EXPECT_EQ(status.st_mode & 07777, 0700u);

  const BrowserProgramToolCallContext context{"0b7c1c2e-5f0a-4c39-9e1d-2a3b4c5d6e7f", "turn-1", "call-1", 0,
                                              makeBrowserSessionID("0b7c1c2e-5f0a-4c39-9e1d-2a3b4c5d6e7f")};
  const auto resolution = resolveDevelopmentTurnSource({directory_.string()}, *live_, context);
  ASSERT_TRUE(std::holds_alternative<Resolution::Available>(resolution.value));
  const auto& source = std::get<Resolution::Available>(resolution.value).source;
  EXPECT_EQ(source.sourceKind, "developmentWindowBinding");
  EXPECT_EQ(source.nativeWindowID, *window_);
  EXPECT_EQ(source.processIdentifier, mousepad_->processID());
  EXPECT_EQ(source.bundleIdentifier, *entry->at("bundleIdentifier").ifString());
  EXPECT_FALSE(source.chromeWindowEvidence || source.preparedBrowserWindow || source.connectionPreparation);

  const auto cleared = run({"clear", kThread});
  EXPECT_EQ(cleared.status, 0);
  EXPECT_EQ(*cleared.printed.findString("status"), "cleared");
  EXPECT_EQ(answer(), "developmentWindowBinding.notBound");
  EXPECT_EQ(run({"clear", kThread}).status, 0) << "a thread never bound is cleared all the same";
}

TEST_F(DevelopmentWindowContextLive, ABindingCountsOnlyWhileItsWindowAndProcessAreTheOnesBound) {
  ASSERT_EQ(run({"bind", kThread, std::to_string(*window_)}).status, 0);
  const auto original = boundNow();
  struct Case {
    const char* name;
    std::function<void(BrowserDevelopmentWindowBinding&)> edit;
    std::string reason;
  };
  const Case cases[] = {
      {"unchanged", [](BrowserDevelopmentWindowBinding&) {}, "available"},
      {"another launch", [](BrowserDevelopmentWindowBinding& b) { b.processLaunchTime += 1e-6; },
       "developmentWindowBinding.sourceProcessIdentityChanged"},
      {"another application", [](BrowserDevelopmentWindowBinding& b) { b.bundleIdentifier = "org.other.app"; },
       "developmentWindowBinding.sourceProcessIdentityChanged"},
      {"another owner", [](BrowserDevelopmentWindowBinding& b) { b.processID = ::getpid(); },
       "developmentWindowBinding.sourceWindowOwnerChanged"},
      {"a window that is gone", [](BrowserDevelopmentWindowBinding& b) { b.windowID = 0x7fffff01; },
       "developmentWindowBinding.sourceWindowUnavailable"},
  };
  for (const auto& c : cases) {
    auto binding = original;
    c.edit(binding);
    store(binding);
    EXPECT_EQ(answer(), c.reason) << c.name;
  }

  store(original);
  auto minimize = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/xdotool"),
                                                {"windowminimize", std::to_string(*window_)},
                                                session_->clientEnvironment());
  ASSERT_TRUE(minimize);
  (void)minimize->waitForExit(kWaitLimit);
  std::string reason;
  const auto answers = [&](std::string_view expected) {
    return foundation::testing::eventually([&] { return (reason = answer()) == expected; }, kWaitLimit,
                                          std::chrono::milliseconds(100));
  };
  (void)answers("developmentWindowBinding.sourceWindowIneligible");
  EXPECT_EQ(reason, "developmentWindowBinding.sourceWindowIneligible") << "a minimised window is not on screen";

  mousepad_.reset();  // killed
  (void)answers("developmentWindowBinding.sourceWindowUnavailable");
  EXPECT_EQ(reason, "developmentWindowBinding.sourceWindowUnavailable") << "the binding stays, its window is gone";
}

TEST_F(DevelopmentWindowContextLive, TheCommandRefusesWhatItIsNotAskedExactly) {
  const auto window = std::to_string(*window_);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> directory;
    std::string reason;
  };
  const auto shared = (root_.path() / "shared").string();
  std::filesystem::create_directory(shared);
  ::chmod(shared.c_str(), 0755);
  const Case cases[] = {
      {"no variable", {"list"}, std::nullopt, "developmentWindowBinding.notExplicitlyEnabled"},
      {"no variable, bad arguments", {"bogus"}, std::nullopt, "developmentWindowBinding.notExplicitlyEnabled"},
      {"no arguments", {}, directory_.string(), "developmentWindowBinding.argumentsInvalid"},
      {"list with more", {"list", "all"}, directory_.string(), "developmentWindowBinding.argumentsInvalid"},
      {"List", {"List"}, directory_.string(), "developmentWindowBinding.argumentsInvalid"},
      {"bind window 0", {"bind", kThread, "0"}, directory_.string(), "developmentWindowBinding.argumentsInvalid"},
      {"bind window -1", {"bind", kThread, "-1"}, directory_.string(), "developmentWindowBinding.argumentsInvalid"},
      {"bind window abc", {"bind", kThread, "abc"}, directory_.string(), "developmentWindowBinding.argumentsInvalid"},
      {"bind window 2^32", {"bind", kThread, "4294967296"}, directory_.string(),
       "developmentWindowBinding.argumentsInvalid"},
      {"bind a thread no UUID", {"bind", "thread", window}, directory_.string(),
       "developmentWindowBinding.argumentsInvalid"},
      {"clear a thread no UUID", {"clear", "thread"}, directory_.string(), "developmentWindowBinding.threadIDInvalid"},
      {"bind into an empty folder name", {"bind", kThread, window}, "", "developmentWindowBinding.directoryInvalid"},
      {"clear in a relative folder", {"clear", kThread}, "contexts", "developmentWindowBinding.directoryInvalid"},
      {"bind into a shared folder", {"bind", kThread, window}, shared,
       "developmentWindowBinding.directoryIdentityInvalid"},
      {"bind a window that is gone", {"bind", kThread, "2147483393"}, directory_.string(),
       "developmentWindowBinding.sourceWindowUnavailable"},
  };
  for (const auto& c : cases) {
    const auto ran = run(c.arguments, c.directory);
    EXPECT_EQ(ran.status, 1) << c.name;
    const JsonObject failure{{"status", "unavailable"}, {"reason", c.reason}, {"decisionRequired", true}};
    EXPECT_EQ(ran.printed, Json(failure)) << c.name;
  }
  EXPECT_TRUE(std::filesystem::exists(directory_)) << "clear made the folder before it judged the thread";
  EXPECT_EQ(run({"list"}, "").status, 0) << "list does not touch the folder";
  EXPECT_EQ(answer(""), "developmentWindowBinding.directoryInvalid");
  EXPECT_EQ(answer(shared), "developmentWindowBinding.directoryIdentityInvalid");
}

}  // namespace
}  // namespace browser_provider::development_window_context_live_testing
