#include "app/computer_use/observation/related_windows/managed_space_windows.hpp"

namespace wayfern {

std::optional<std::set<std::uint32_t>> managedSpaceWindowNumbers(platform::WindowInventoryQueries& windows) {
  const auto managed = windows.copyManagedWindowNumbers();
  if (managed.status != platform::GuardedCallStatus::made || !managed.payload) return std::nullopt;
  std::set<std::uint32_t> numbers;
  for (const auto number : *managed.payload) {
    if (number == 0) return std::nullopt;
    numbers.insert(number);
  }
  return numbers;
}

}  // namespace wayfern
