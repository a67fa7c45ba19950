#include "browser_provider/page_operations/inspection/page_inspection_readers.hpp"

namespace browser_provider {

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> inspectPage(PageSessionConnection&,
                                                                          const foundation::Clock&,
                                                                          const BrowserPageTarget&, bool,
                                                                          BrowserProgramInvocationContext&) {
  return std::unexpected(BrowserProgramFailure::browserMethodUnavailable("browser.page.inspect"));
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> readVisibleText(PageSessionConnection&,
                                                                              const foundation::Clock&,
                                                                              const BrowserPageTarget&,
                                                                              BrowserProgramInvocationContext&) {
  return std::unexpected(BrowserProgramFailure::browserMethodUnavailable("browser.page.visibleText"));
}

}  // namespace browser_provider
