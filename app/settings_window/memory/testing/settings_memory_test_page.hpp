#pragma once
// For the memory page's tests: the real memory settings handle over a test's bus and agent home, and
// the page over it with help addresses of the tests' own, both on the given main executor (an
// io_context's or the GLib main context's). No failure reports.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_window/memory/settings_memory_page.hpp"

namespace wayfern::testing {

struct SettingsMemoryTestPage {
  std::shared_ptr<AgentMemorySettingsHandle> handle;
  std::shared_ptr<SettingsMemoryPage> page;
};

// `opened` collects the addresses the page opens; it outlives the page.
inline SettingsMemoryTestPage settingsMemoryTestPage(const boost::asio::any_io_executor& mainExecutor,
                                                     std::shared_ptr<AgentRuntimeBus> bus, const std::filesystem::path& home,
                                                     foundation::Clock& clock, foundation::BlockingExecutor& blocking,
                                                     AgentRuntimeLaunchState launchState, std::vector<std::string>& opened) {
  auto handle = AgentMemorySettingsHandle::create({.mainExecutor = mainExecutor,
                                                   .runtime = AgentRuntimeService(std::move(bus)),
                                                   .vadedHomeURL = home,
                                                   .clock = &clock,
                                                   .blocking = &blocking,
                                                   .reportFailure = [](const AgentMemorySettingsFailure&, std::string_view) {},
                                                   .reportInstructionsFailure = {}});
  auto page = std::make_shared<SettingsMemoryPage>(SettingsMemoryPage::Dependencies{
      .handle = handle,
      .mainExecutor = mainExecutor,
      .openURL = [&opened](const std::string& url) { opened.push_back(url); },
      .launchState = std::move(launchState),
      .runtimeDocumentationURL = "https://runtime.test",
      .documentationURL = "https://docs.test"});
  return {std::move(handle), std::move(page)};
}

}  // namespace wayfern::testing
