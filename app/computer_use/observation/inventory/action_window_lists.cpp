#include "app/computer_use/observation/inventory/action_window_lists.hpp"

#include "app/computer_use/window_resolution/sky_light_window_list_reader.hpp"

namespace wayfern {

std::expected<std::vector<MacOSComputerWindowRecord>, ComputerListWindowsFailure> DesktopActionWindowLists::listWindows(
    bool omitTitles) {
  return MacOSComputerWindowRecord::listWindows(windows_, std::nullopt, omitTitles);
}

std::expected<std::unordered_set<std::uint32_t>, ComputerListWindowsFailure> DesktopActionWindowLists::managedWindowNumbers() {
  const auto reader = MacOSComputerSkyLightWindowListReader::init(windows_);
  if (!reader) return std::unexpected(reader.error());
  const auto numbers = reader->windowNumbers();
  if (!numbers) return std::unexpected(numbers.error());
  return std::unordered_set<std::uint32_t>(numbers->begin(), numbers->end());
}

std::optional<ComputerActionApplicationFacts> DesktopActionWindowLists::runningApplication(std::int32_t processID) {
  return applications_ ? applications_(processID) : std::nullopt;
}

}  // namespace wayfern
