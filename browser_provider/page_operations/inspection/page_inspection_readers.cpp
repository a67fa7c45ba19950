#include "browser_provider/page_operations/inspection/page_inspection_readers.hpp"

#include "browser_provider/visible_text/visible_text_reader.hpp"

namespace browser_provider {

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> inspectPage(PageSessionConnection&,
                                                                          const foundation::Clock&,
                                                                          const BrowserPageTarget&, bool,
                                                                          BrowserProgramInvocationContext&) {
  return std::unexpected(BrowserProgramFailure::browserMethodUnavailable("browser.page.inspect"));
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> readVisibleText(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
    BrowserProgramInvocationContext& invocation) {
  const CorvaneZurireviVisibleTextReader reader(clock.now() + kVisibleTextReadTime);
  return reader.read(connection, clock, target, invocation);
}

}  // namespace browser_provider
