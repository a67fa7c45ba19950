#include "browser_provider/page_operations/inspection/page_inspection_readers.hpp"

#include "browser_provider/page_inspect/capture/corvane_zurirevi_page_inspector.hpp"
#include "browser_provider/visible_text/visible_text_reader.hpp"

namespace browser_provider {

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> inspectPage(PageSessionConnection& connection,
                                                                          const foundation::Clock& clock,
                                                                          const BrowserPageTarget& target,
                                                                          bool disableDiffing,
                                                                          BrowserProgramInvocationContext& invocation) {
  return inspectPageCapture(connection, clock, target, disableDiffing, invocation);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> readVisibleText(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
    BrowserProgramInvocationContext& invocation) {
  const CorvaneZurireviVisibleTextReader reader(clock.now() + kVisibleTextReadTime);
  return reader.read(connection, clock, target, invocation);
}

}  // namespace browser_provider
