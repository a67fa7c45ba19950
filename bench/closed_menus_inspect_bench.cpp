// Inspect of a Debian GTK 3 editor's window (mousepad with a short document, its menus closed) end to
// end, side by side with the pyatspi walk of the same window (bench/pyatspi_tree_walk.py, the usual way
// agents read a Linux desktop) in the same session. GTK 3 keeps the items of every closed menu in the
// tree; inspect reads their places and nothing more, the pyatspi walk reads them all.
// The benchmark starts a display of its own (Xvfb + openbox + the accessibility bus).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "bench/pyatspi_tree_walk.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "bench/window_inspection.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace {

struct ClosedMenusBench {
  foundation::testing::TemporaryDirectory scratch;
  std::unique_ptr<platform::testing::DesktopSession> session;
  std::optional<platform::ChildProcess> editor;
  std::unique_ptr<platform::AtspiAccessibilityClient> client;
  std::shared_ptr<platform::X11Desktop> desktop;  // the window records inspect resolves its window by
  std::string windowTitle;
  std::uint32_t windowID = 0;
};

[[noreturn]] void closedMenusBenchFailed(const std::string& what) {
  std::cerr << "closed menus inspect benchmark: " << what << "\n";
  std::abort();
}

// The editor's window once it is in the tree with its window number: its title and number.
bool findEditorWindow(ClosedMenusBench& bench) {
  const auto windows = bench.client->copyAttributeValue(bench.client->applicationElement(bench.editor->processID()), "AXWindows");
  for (const auto& window : windows ? windows->elementArray().value_or(std::vector<platform::AccessibilityElement>{})
                                    : std::vector<platform::AccessibilityElement>{}) {
    const auto title = bench.client->copyAttributeValue(window, "AXTitle");
    const auto* text = title ? title->as<std::string>() : nullptr;
    const auto number = bench.client->windowNumber(window);
    if (text == nullptr || text->find("notes.txt") == std::string::npos || !number) continue;
    bench.windowTitle = *text;
    bench.windowID = *number;
    return true;
  }
  return false;
}

// Made once per run, and stopped when the program ends.
ClosedMenusBench& closedMenusBench() {
  static const std::unique_ptr<ClosedMenusBench> prepared = [] {
    auto bench = std::make_unique<ClosedMenusBench>();
    auto session = platform::testing::DesktopSession::start();
    if (!session) closedMenusBenchFailed(session.error());
    bench->session = std::move(*session);
    const auto document = bench->scratch.path() / "notes.txt";
    foundation::testing::writeTestFile(document, "Quokka lantern parade\nMarmoset violin harbour\nNarwhal compass drift\n");
    auto environment = bench->session->clientEnvironment();
    environment.push_back("XDG_CONFIG_HOME=" + (bench->scratch.path() / "config").string());
    environment.push_back("XDG_DATA_HOME=" + (bench->scratch.path() / "data").string());
    auto editor = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/mousepad"), {document.string()},
                                                environment, platform::ProcessGroup::own);
    if (!editor) closedMenusBenchFailed("cannot start mousepad: " + editor.error().describe());
    editor->closeStandardError();
    bench->editor.emplace(std::move(*editor));
    auto client = platform::AtspiAccessibilityClient::open({bench->session->sessionBusAddress(),
                                                            bench->session->displayName(),
                                                            [](std::function<void()>) {}, nullptr, nullptr});
    if (!client) closedMenusBenchFailed(client.error());
    bench->client = std::move(*client);
    auto desktop = platform::X11Desktop::open(
        {bench->session->displayName(), std::chrono::seconds(2), nullptr, nullptr, {"", "", std::nullopt}});
    if (!desktop) closedMenusBenchFailed(desktop.error().describe());
    bench->desktop = std::move(*desktop);
    if (!platform::testing::PostedWork().runUntil([&] { return findEditorWindow(*bench); }, std::chrono::seconds(30))) {
      closedMenusBenchFailed("the editor's window never showed in the accessibility tree with its window number");
    }
    return bench;
  }();
  return *prepared;
}

// Counters: figure_us (inspect of the window), baseline_us (the pyatspi walk of it), ratio, and the
// elements each answered.
void ClosedMenusInspectOfAGtk3EditorAgainstPyatspi(benchmark::State& state) {
  auto& bench = closedMenusBench();
  auto python = wayfern::bench::PyatspiTreeWalk::start(bench.session->clientEnvironment(), bench.editor->processID(),
                                                       bench.windowTitle);
  const wayfern::bench::WindowInspection inspection(*bench.desktop, *bench.client, {bench.windowID, bench.editor->processID()});
  std::size_t inspected = 0;
  std::size_t walked = 0;
  wayfern::bench::measureSideBySide(
      state,
      [&] { return inspection.inspect(state, inspected); },
      [&] {
        const auto walk = python.walk();
        walked = walk.elements;
        return walk.microseconds;
      });
  state.counters["elements"] = static_cast<double>(inspected);
  state.counters["pyatspi_elements"] = static_cast<double>(walked);
}
BENCHMARK(ClosedMenusInspectOfAGtk3EditorAgainstPyatspi)
    ->Iterations(wayfern::bench::measuredOrShort(6))
    ->Unit(benchmark::kMillisecond);

}  // namespace
