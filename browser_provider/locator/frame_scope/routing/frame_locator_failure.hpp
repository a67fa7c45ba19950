#pragma once
// The failure of a frame path that no longer fits the page, with its "frame-locator-" reason.
#include <expected>
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

inline std::unexpected<BrowserProgramFailure> staleFrameLocator(std::string reason) {
  return std::unexpected(BrowserProgramFailure::stalePageReference(std::move(reason)));
}

}  // namespace browser_provider
