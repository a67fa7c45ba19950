#pragma once
// The small operations the scan, its scroll delivery and its start positioning share: the wheel step of
// a scroll, the failure of an interrupted start positioning, the rewording of a failure that came after
// a successful positioning, and a saved page's summary without its text.
#include <cstdint>
#include <string_view>
#include <utility>

#include "app/computer_use/request_model/computer_scan_scroll_result.hpp"
#include "app/computer_use/request_model/computer_search_vocabulary.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// The distance rounded half away from zero, at least 1 and at most 2,147,483,647 (1 for a non-number),
// signed the way the direction scrolls: (deltaX, deltaY).
std::pair<std::int32_t, std::int32_t> wheelStep(ComputerSearchDirection direction, double distance);

// `interrupted` with the positioning progress: the code, the counts, the cause (null when none) and the
// next steps the caller may choose from.
ComputerScanScrollFailure positioningInterruption(std::string_view error, const std::optional<foundation::Json>& cause,
                                                  std::int64_t positioningAttempts, std::int64_t positioningScrolls);

// After positioning scrolls were spent, the failure's rendering says so under "reason" (an earlier
// reason follows it) and becomes `interrupted`; otherwise the failure as it is.
ComputerScanScrollFailure withStartSummary(ComputerScanScrollFailure failure, std::int64_t positioningScrolls);

// The object without its "text".
foundation::Json savedPageSummary(const foundation::Json& object);

}  // namespace wayfern
