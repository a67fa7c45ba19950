#include "app/computer_use/window_resolution/sky_light_window_list_reader.hpp"

#include <limits>
#include <vector>

#include "platform/desktop/guarded_window_server_calls.hpp"

namespace wayfern {
namespace {

using Reader = MacOSComputerSkyLightWindowListReader;

std::unexpected<ComputerListWindowsFailure> classificationUnavailable() {
  ComputerListWindowsFailure failure;
  failure.kind = ComputerListWindowsFailure::Case::windowClassificationUnavailable;
  return std::unexpected(failure);
}

// Collects every "id64" of the description, at any depth; false on one that is no space number.
bool collectSpaceNumbers(const platform::RecordValue& value, std::set<std::uint64_t>& spaces) {
  if (const auto* entries = value.dictionaryValue()) {
    if (const auto* space = value.find("id64")) {
      const auto number = space->exactInteger();
      if (!number || *number <= 0) return false;
      spaces.insert(static_cast<std::uint64_t>(*number));
    }
    for (const auto& [name, member] : *entries) {
      if (!collectSpaceNumbers(member, spaces)) return false;
    }
  } else if (const auto* elements = value.arrayValue()) {
    for (const auto& element : *elements) {
      if (!collectSpaceNumbers(element, spaces)) return false;
    }
  }
  return true;
}

}  // namespace

std::expected<Reader, ComputerListWindowsFailure> Reader::init(platform::ManagedSpaceWindowLists& lists) {
  if (!lists.openSpaceWindowLists()) return classificationUnavailable();
  const auto connection = lists.spaceListConnectionID();
  if (connection == 0) return classificationUnavailable();
  return Reader(lists, connection);
}

std::expected<std::set<std::uint64_t>, ComputerListWindowsFailure> Reader::spaceNumbers() const {
  const auto answer = platform::invokeCopyManagedDisplaySpaces(lists_, connectionID_);
  if (answer.status != platform::GuardedCallStatus::made || !answer.payload) return classificationUnavailable();
  std::set<std::uint64_t> spaces;
  if (!collectSpaceNumbers(*answer.payload, spaces) || spaces.empty()) return classificationUnavailable();
  return spaces;
}

std::expected<std::set<std::uint32_t>, ComputerListWindowsFailure> Reader::windowNumbers() const {
  const auto spaces = spaceNumbers();
  if (!spaces) return std::unexpected(spaces.error());
  const std::vector<std::uint64_t> ascending(spaces->begin(), spaces->end());
  const std::uint64_t setTags = kWindowListSetTags;
  const std::uint64_t clearTags = kWindowListClearTags;
  const auto answer = platform::invokeCopyWindowsWithOptionsAndTags(lists_, connectionID_, 0, ascending,
                                                                    kWindowListOptions, &setTags, &clearTags);
  if (answer.status != platform::GuardedCallStatus::made || !answer.payload) return classificationUnavailable();
  const auto* values = answer.payload->arrayValue();
  if (values == nullptr) return classificationUnavailable();
  return decodeWindowNumbers(*values);
}

std::expected<std::set<std::uint32_t>, ComputerListWindowsFailure> Reader::decodeWindowNumbers(
    std::span<const platform::RecordValue> values) {
  std::set<std::uint32_t> windows;
  for (const auto& value : values) {
    const auto number = platform::exactIntegerWithin(&value, 1, std::numeric_limits<std::uint32_t>::max());
    if (!number) return classificationUnavailable();
    windows.insert(static_cast<std::uint32_t>(*number));
  }
  return windows;
}

}  // namespace wayfern
