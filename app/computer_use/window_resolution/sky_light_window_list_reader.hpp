#pragma once
// MacOSComputerSkyLightWindowListReader: the window numbers of the windows on the display spaces the
// window manager manages, as a set. Users classify windows by membership: a window of another process
// that is in no managed space is a menu, a tooltip or something else that is not a window of its own.
//
// Short-lived: made for one question. What the private framework calls stand for, on X11 (see
// platform/desktop/managed_space_window_lists.hpp):
//   opening the framework, finding its functions   ManagedSpaceWindowLists::openSpaceWindowLists
//   "SLSMainConnectionID"                           this client's X resource base
//   "SLSCopyManagedDisplaySpaces"                   the desktops of _NET_NUMBER_OF_DESKTOPS
//   "SLSCopyWindowsWithOptionsAndTags"              the root's _NET_CLIENT_LIST_STACKING on those desktops
// There is nothing to close: the lists belong to the desktop connection, which outlives the reader.
#include <cstdint>
#include <expected>
#include <set>
#include <span>

#include "app/computer_use/request_model/computer_listing_records.hpp"
#include "platform/desktop/managed_space_window_lists.hpp"

namespace wayfern {

class MacOSComputerSkyLightWindowListReader {
 public:
  // The options and tag words the window list is asked with.
  static constexpr std::uint32_t kWindowListOptions = 1;
  static constexpr std::uint64_t kWindowListSetTags = 1;
  static constexpr std::uint64_t kWindowListClearTags = 0x240000;

  // `windowClassificationUnavailable` when the lists cannot be had or the connection is 0.
  static std::expected<MacOSComputerSkyLightWindowListReader, ComputerListWindowsFailure> init(
      platform::ManagedSpaceWindowLists& lists);

  // The window numbers on the managed spaces (possibly none).
  std::expected<std::set<std::uint32_t>, ComputerListWindowsFailure> windowNumbers() const;
  // The managed spaces' numbers: never empty.
  std::expected<std::set<std::uint64_t>, ComputerListWindowsFailure> spaceNumbers() const;
  // Every element a number, not a Boolean, exactly an integer in 1 to 4294967295; else the whole list fails.
  static std::expected<std::set<std::uint32_t>, ComputerListWindowsFailure> decodeWindowNumbers(
      std::span<const platform::RecordValue> values);

 private:
  MacOSComputerSkyLightWindowListReader(platform::ManagedSpaceWindowLists& lists, std::uint32_t connectionID)
      : lists_(&lists), connectionID_(connectionID) {}

  platform::ManagedSpaceWindowLists* lists_;
  std::uint32_t connectionID_;
};

}  // namespace wayfern
