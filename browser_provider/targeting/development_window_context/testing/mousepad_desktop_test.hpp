#pragma once
// For tests of development bindings on a real window: a desktop of the test's own (Xvfb + openbox) on
// which Debian's mousepad shows a window, its configuration folders under the test's temporary folder,
// and the development command run in-process against that desktop.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

#include "browser_provider/targeting/development_window_context/development_window_context.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace browser_provider::development_window_testing {

struct CommandRun {
  std::optional<int> status;
  foundation::Json printed;
};

class MousepadDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop = platform::X11Desktop::open(
        {session_->displayName(), std::chrono::seconds(2), posted_.poster(), {}, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    live_.emplace(*desktop_);
    directory_ = root_.path() / "contexts";
    environment_ = session_->clientEnvironment();
    for (const auto* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      const auto path = root_.path() / folder;
      std::filesystem::create_directories(path);
      environment_.push_back(std::string(folder) + "=" + path.string());
    }
    startMousepad();
  }
  void TearDown() override {
    mousepad_.reset();
    live_.reset();
    desktop_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  // The development command's status and printed object for `arguments` and the binding folder.
  CommandRun run(const std::vector<std::string>& arguments, std::optional<std::string> directory) {
    const auto output = root_.path() / "output";
    const foundation::UniqueDescriptor file(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    const auto status = runDevelopmentWindowContextCommand(arguments, directory, &*live_, file.get());
    std::ifstream in(output);
    std::string line;
    std::getline(in, line);
    return {status, foundation::readJson(line).value_or(foundation::Json())};
  }
  CommandRun run(const std::vector<std::string>& arguments) { return run(arguments, directory_.string()); }

  foundation::testing::TemporaryDirectory root_;
  std::filesystem::path directory_;  // the binding folder, made by the first command that writes
  std::vector<std::string> environment_;  // the session's, with the configuration folders
  std::unique_ptr<platform::testing::DesktopSession> session_;
  platform::testing::PostedWork posted_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::optional<BrowserDevelopmentLiveDesktop> live_;
  std::optional<platform::ChildProcess> mousepad_;
  std::optional<std::uint32_t> window_;

 private:
  void startMousepad() {
    namespace key = platform::window_record_key;
    auto mousepad = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/mousepad"),
                                                  {"--disable-server"}, environment_);
    ASSERT_TRUE(mousepad);
    mousepad_.emplace(std::move(*mousepad));
    const auto deadline = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
    while (std::chrono::steady_clock::now() < deadline && !window_) {
      if (const auto list = live_->windowList(); list && list->arrayValue()) {
        for (const auto& record : *list->arrayValue()) {
          const auto owner = record.find(key::ownerPID);
          const auto onScreen = record.find(key::isOnScreen);
          if (owner && owner->exactInteger() == mousepad_->processID() && onScreen &&
              onScreen->numberValue().value_or(0) != 0) {
            window_ = static_cast<std::uint32_t>(*record.find(key::windowNumber)->exactInteger());
          }
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(window_) << "mousepad showed no window";
  }
};

}  // namespace browser_provider::development_window_testing
