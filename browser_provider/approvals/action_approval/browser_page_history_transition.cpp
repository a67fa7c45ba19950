#include "browser_provider/approvals/action_approval/browser_page_history_transition.hpp"

#include "foundation/json/json_record.hpp"

namespace browser_provider {

FOUNDATION_JSON_RECORD_KEYED_OUT_OF_LINE(BrowserPageHistoryEntry, (index, "index"), (entryID, "entryId"), (url, "url"))
FOUNDATION_JSON_RECORD_OUT_OF_LINE(BrowserPageHistoryTransition, sourceDocument, currentIndex, entryCount, currentEntry,
                                   destinationEntry)

foundation::Json BrowserPageHistoryEntry::jsonValue() const { return toJSON(*this); }
foundation::Json BrowserPageHistoryTransition::jsonValue() const { return toJSON(*this); }

}  // namespace browser_provider
