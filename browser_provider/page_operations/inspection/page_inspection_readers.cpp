#include "browser_provider/page_operations/inspection/page_inspection_readers.hpp"

#include "browser_provider/page_inspect/capture/corvane_zurirevi_page_inspector.hpp"

namespace browser_provider {

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> inspectPage(PageSessionConnection& connection,
                                                                          const foundation::Clock& clock,
                                                                          const BrowserPageTarget& target,
                                                                          bool disableDiffing,
                                                                          BrowserProgramInvocationContext& invocation) {
  return inspectPageCapture(connection, clock, target, disableDiffing, invocation);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> readVisibleText(PageSessionConnection&,
                                                                              const foundation::Clock&,
                                                                              const BrowserPageTarget&,
                                                                              BrowserProgramInvocationContext&) {
  return std::unexpected(BrowserProgramFailure::browserMethodUnavailable("browser.page.visibleText"));
}

}  // namespace browser_provider
