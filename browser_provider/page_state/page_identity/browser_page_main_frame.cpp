#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"

#include "foundation/json/json_record.hpp"

namespace browser_provider {

FOUNDATION_JSON_RECORD_KEYED_OUT_OF_LINE(BrowserPageMainFrame, (frameID, "frameId"), (loaderID, "loaderId"),
                                         (url, "url"))

foundation::Json BrowserPageMainFrame::jsonValue() const { return toJSON(*this); }

}  // namespace browser_provider
