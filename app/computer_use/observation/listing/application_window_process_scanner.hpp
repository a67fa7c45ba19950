#pragma once
// The processes that show an ordinary window: the owners of on-screen windows on layer 0 with finite
// bounds of positive width and height, each once, in the order of their frontmost such window.
#include <cstdint>
#include <expected>
#include <vector>

#include "app/computer_use/request_model/computer_listing_records.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

class ComputerApplicationWindowProcessScanner {
 public:
  explicit ComputerApplicationWindowProcessScanner(platform::WindowListQueries& windows) : windows_(windows) {}
  // No list: `windowEnumerationUnavailable`; an entry without a window number or owner: `windowRecordInvalid`.
  // Blocking.
  std::expected<std::vector<std::int32_t>, ComputerListApplicationsFailure> scan() const;

 private:
  platform::WindowListQueries& windows_;
};

}  // namespace wayfern
