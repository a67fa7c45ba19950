#pragma once
// The desktop program tool over applications we did not write: a Debian application started on the
// test's own display (openbox with its decorations, the accessibility bus) with a home of its own,
// found over X11 and AT-SPI, and "js" programs run against its windows as the runtime would run them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/program_native/testing/program_tool_desktop_fixture.hpp"
#include "app/computer_use/window_resolution/window_record.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/accessibility/atspi/testing/real_application.hpp"

namespace wayfern {

// One top-level window of a started application, as X11 and AT-SPI know it.
struct RealApplicationWindow {
  std::int32_t processID = 0;
  std::uint32_t windowID = 0;
  std::string title;
  platform::AccessibilityElement frame;
};

class RealApplicationOnTheDesktopTest : public ProgramToolOnTheDesktopTest {
 protected:
  // No desktop target: each test starts the applications it needs.
  void startTarget() override {}

  void TearDown() override {
    ProgramToolOnTheDesktopTest::TearDown();
    applications_.clear();
  }

  // Starts the program at `path` ("/usr/bin/mousepad"; its package goes to tools/programs/programs.tsv)
  // with `arguments` and waits for its first titled window on screen and in the accessibility tree (a
  // program that is not `accessible`, such as a plain X client, only on screen). The window becomes the fixture's
  // `windowID_` and `frame_`, so the readers of the base fixture read it.
  RealApplicationWindow launch(const std::string& path, const std::vector<std::string>& arguments = {}, bool accessible = true) {
    RealApplicationWindow window;
    [&] {
      const auto home = temporary_.path() / ("home-" + std::to_string(applications_.size()));
      for (const auto* place : {"", "/config", "/data", "/cache", "/runtime"}) {
        std::filesystem::create_directories(home.string() + place);
      }
      ::chmod((home / "runtime").c_str(), 0700);
      auto child = platform::ChildProcess::spawn(platform::ExecutableFile(path), arguments,
                                                 platform::testing::realApplicationEnvironment(*session_, home),
                                                 platform::ProcessGroup::own);
      ASSERT_TRUE(child) << path << ": " << child.error().describe();
      // Its warnings are not read; closing our end lets a chatty toolkit fail its writes instead of stalling.
      child->closeStandardError();
      window.processID = child->processID();
      applications_.push_back(std::move(*child));
      ASSERT_TRUE(posted_.runUntil([&] { return findListedWindow(window); }, foundation::testing::kWaitLimit))
          << path << " showed no titled window on screen";
      windowID_ = window.windowID;
      if (!accessible) return;
      ASSERT_TRUE(posted_.runUntil([&] { return findAccessibleWindow(window); }, foundation::testing::kWaitLimit))
          << path << "'s window \"" << window.title << "\" never showed in the accessibility tree";
      frame_ = window.frame;
    }();
    return window;
  }

  // A program against `window`: `w` is `computer.getWindow` of it; `body` runs after that line.
  std::vector<std::string> programOn(const RealApplicationWindow& window, const std::string& body) {
    return program("const w = computer.getWindow(" + std::to_string(window.windowID) + ");\n" + body);
  }

  // A program that finds the element whose description holds `description` in a fresh inspection and
  // clicks it in the foreground; it emits "clicked" with the element's id (null when none was found).
  std::vector<std::string> clickInTheForeground(const RealApplicationWindow& window, const std::string& description) {
    return programOn(window,
                     "const observed = await w.inspect({ emit: false });\n"
                     "const element = observed.nodes.find((node) => String(node.description).includes(" +
                         foundation::writeJson(foundation::Json(description)).value_or("''") + "));\n"
                     "await w.click(element, { delivery: 'foreground' });\n"
                     "emit('clicked ' + JSON.stringify(element.id));\n");
  }

  // How the application of `window` ended, waiting at most `timeout` (nullopt: it still runs), and what
  // it wrote to its standard output.
  struct ApplicationEnd {
    platform::ChildTermination termination;
    std::string output;
  };
  std::optional<ApplicationEnd> endOf(const RealApplicationWindow& window, std::chrono::milliseconds timeout) {
    for (auto& application : applications_) {
      if (application.processID() != window.processID) continue;
      const auto ended = application.waitForExit(timeout);
      if (!ended || !*ended) return std::nullopt;
      std::string output;
      std::array<char, 4096> chunk{};
      for (ssize_t got = 0; (got = ::read(application.standardOutput(), chunk.data(), chunk.size())) > 0;) {
        output.append(chunk.data(), static_cast<std::size_t>(got));
      }
      return ApplicationEnd{**ended, std::move(output)};
    }
    return std::nullopt;
  }

  // What a program emitted after `label` (see `emitted`) as compact JSON text, to compare whole values.
  static std::string emittedText(const std::vector<std::string>& texts, const std::string& label) {
    return foundation::writeJson(emitted(texts, label)).value_or("(not writable as JSON)");
  }

  // Makes the window the active one, as a person clicking it would.
  void activate(std::uint32_t windowID) {
    ASSERT_EQ(desktop_->activateWindow(windowID), 0);
    ASSERT_TRUE(posted_.runUntil([&] { return desktop_->activeWindow() == windowID; }, foundation::testing::kWaitLimit))
        << "the window " << windowID << " never became active";
  }

  // The text of the window's first multi-line text, read over the accessibility bus breadth first.
  std::optional<std::string> documentText(const RealApplicationWindow& window) {
    std::deque<platform::AccessibilityElement> queue{window.frame};
    for (int visited = 0; !queue.empty() && visited < 3000; ++visited) {
      const auto element = queue.front();
      queue.pop_front();
      if (client_->copyAttributeValue(element, "AXRole") == platform::AccessibilityValue::string("AXTextArea")) {
        const auto value = client_->copyAttributeValue(element, "AXValue");
        if (value && value->as<std::string>() != nullptr) return *value->as<std::string>();
      }
      const auto children = client_->copyAttributeValue(element, "AXChildren");
      if (!children) continue;
      for (const auto& child : children->elementArray().value_or(std::vector<platform::AccessibilityElement>{})) {
        queue.push_back(child);
      }
    }
    return std::nullopt;
  }

 private:
  bool findListedWindow(RealApplicationWindow& window) {
    const auto records = MacOSComputerWindowRecord::listWindows(*desktop_, window.processID, false);
    if (!records) return false;
    for (const auto& record : *records) {
      if (record.isOnScreen && record.title) {
        window.windowID = record.windowID;
        window.title = *record.title;
        return true;
      }
    }
    return false;
  }

  // By its title, or by its X window where the accessible window has none (a header bar's window).
  bool findAccessibleWindow(RealApplicationWindow& window) {
    const auto windows = client_->copyAttributeValue(client_->applicationElement(window.processID), "AXWindows");
    if (!windows) return false;
    for (const auto& candidate : windows->elementArray().value_or(std::vector<platform::AccessibilityElement>{})) {
      if (client_->copyAttributeValue(candidate, "AXTitle") == platform::AccessibilityValue::string(window.title) ||
          client_->windowNumber(candidate) == window.windowID) {
        window.frame = candidate;
        return true;
      }
    }
    return false;
  }

  std::vector<platform::ChildProcess> applications_;
};

}  // namespace wayfern
