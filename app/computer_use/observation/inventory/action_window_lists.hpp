#pragma once
// ComputerActionWindowLists: what the action window inventory reads of the window server and the
// workspace: the validated window records of all processes (front to back, titles only on request), the
// window numbers the window manager manages, and the running application of a process. Calls block.
//
// DesktopActionWindowLists answers from the desktop's on-screen window list: it validates every entry
// (a malformed one fails the read with its index), takes the managed windows to be those of the normal
// layer (what the window manager stacks; pop-up menus and tooltips it does not manage), has no titles, and
// names applications through the lookup it is given.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/request_model/computer_listing_records.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

struct ComputerActionWindowRecord {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  std::optional<std::string> title;
  ComputerQuartzGlobalBounds bounds;
  bool isOnScreen = false;
  std::optional<std::int64_t> layer;
  friend bool operator==(const ComputerActionWindowRecord&, const ComputerActionWindowRecord&) = default;
};

struct ComputerActionApplicationFacts {
  std::optional<std::string> localizedName;
  std::optional<std::string> bundleIdentifier;
  friend bool operator==(const ComputerActionApplicationFacts&, const ComputerActionApplicationFacts&) = default;
};

class ComputerActionWindowLists {
 public:
  virtual ~ComputerActionWindowLists() = default;
  virtual std::expected<std::vector<ComputerActionWindowRecord>, ComputerListWindowsFailure> listWindows(bool omitTitles) = 0;
  // `windowClassificationUnavailable` when the window manager's list cannot be read.
  virtual std::expected<std::unordered_set<std::uint32_t>, ComputerListWindowsFailure> managedWindowNumbers() = 0;
  // Nothing for a process that is not a running application.
  virtual std::optional<ComputerActionApplicationFacts> runningApplication(std::int32_t processID) = 0;
};

using ComputerActionApplicationLookup = std::function<std::optional<ComputerActionApplicationFacts>(std::int32_t processID)>;

class DesktopActionWindowLists final : public ComputerActionWindowLists {
 public:
  static constexpr std::int64_t kNormalWindowLayer = 0;

  DesktopActionWindowLists(platform::WindowListQueries& windows, ComputerActionApplicationLookup applications)
      : windows_(windows), applications_(std::move(applications)) {}

  std::expected<std::vector<ComputerActionWindowRecord>, ComputerListWindowsFailure> listWindows(bool omitTitles) override;
  std::expected<std::unordered_set<std::uint32_t>, ComputerListWindowsFailure> managedWindowNumbers() override;
  std::optional<ComputerActionApplicationFacts> runningApplication(std::int32_t processID) override;

  // The validation of a list as read: records of zero width or height are skipped.
  static std::expected<std::vector<ComputerActionWindowRecord>, ComputerListWindowsFailure> decode(
      const std::optional<platform::WindowRecordList>& records);

 private:
  platform::WindowListQueries& windows_;
  ComputerActionApplicationLookup applications_;
};

}  // namespace wayfern
