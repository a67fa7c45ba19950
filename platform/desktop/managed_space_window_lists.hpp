#pragma once
// ManagedSpaceWindowLists: which windows the window manager keeps on the display spaces it manages, as
// opposed to the windows that merely exist (menus, tooltips, windows of no desktop). Answers are loosely
// typed, as the server gives them, so that their strict decoding is the same on every backend.
//
// On X11 a space is a desktop of `_NET_NUMBER_OF_DESKTOPS`, numbered from 1 ("id64" = index + 1), and
// the window list is the root's `_NET_CLIENT_LIST_STACKING` (topmost first) cut to the windows whose
// `_NET_WM_DESKTOP` is one of the spaces asked for, is "all desktops", or is not set.
#include <cstdint>
#include <expected>
#include <span>

#include "platform/desktop/guarded_result.hpp"
#include "platform/desktop/record_value.hpp"
#include "platform/desktop/window_server_connection.hpp"

namespace platform {

class ManagedSpaceWindowLists {
 public:
  virtual ~ManagedSpaceWindowLists() = default;

  // Whether the lists can be had at all; the answer stays the same for the object's lifetime.
  virtual std::expected<void, WindowServerOpenFailure> openSpaceWindowLists() = 0;
  // This process's connection to the server; 0 when there is none.
  virtual std::uint32_t spaceListConnectionID() = 0;
  // An array describing the displays, each holding its spaces as dictionaries with the space number
  // under "id64".
  virtual GuardedResult<RecordValue> copyManagedDisplaySpaces(std::uint32_t connection) = 0;
  // An array of the window numbers on `spaces`. `owner` 0 asks for every owner; the options and the two
  // tag words are the server's own and passed through as given.
  virtual GuardedResult<RecordValue> copyWindowsWithOptionsAndTags(std::uint32_t connection, std::uint32_t owner,
                                                                   std::span<const std::uint64_t> spaces,
                                                                   std::uint32_t options, std::uint64_t setTags,
                                                                   std::uint64_t clearTags) = 0;
};

}  // namespace platform
