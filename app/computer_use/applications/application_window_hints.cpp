#include "app/computer_use/applications/application_window_hints.hpp"

#include "app/computer_use/window_resolution/sky_light_window_list_reader.hpp"

namespace wayfern {

std::map<std::int32_t, platform::ApplicationWindowHints> applicationWindowHintsByProcess(
    std::span<const MacOSComputerWindowRecord> records, const std::set<std::uint32_t>* managed) {
  std::map<std::int32_t, platform::ApplicationWindowHints> hints;
  for (const auto& record : records) {
    auto& process = hints[record.processID];
    process.addWindow(record.applicationID, record.windowClass);
    if (managed != nullptr) {
      process.ownsManagedWindow = process.ownsManagedWindow.value_or(false) || managed->contains(record.windowID);
    }
  }
  return hints;
}

std::optional<std::map<std::int32_t, platform::ApplicationWindowHints>> readApplicationWindowHints(
    platform::WindowInventoryQueries& windows) {
  const auto records = MacOSComputerWindowRecord::listWindows(windows, std::nullopt, false);
  if (!records) return std::nullopt;
  const auto managed = readManagedSpaceWindowNumbers(windows);
  return applicationWindowHintsByProcess(*records, managed ? &*managed : nullptr);
}

std::optional<std::set<std::uint32_t>> readManagedSpaceWindowNumbers(platform::ManagedSpaceWindowLists& lists) {
  const auto reader = MacOSComputerSkyLightWindowListReader::init(lists);
  if (!reader) return std::nullopt;
  auto numbers = reader->windowNumbers();
  if (!numbers) return std::nullopt;
  return std::move(*numbers);
}

}  // namespace wayfern
