#pragma once
// An approved back or forward move: the document it leaves and the history entries it moves between.
#include <cstdint>
#include <string>

#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "foundation/json/json_coding.hpp"

namespace browser_provider {

struct BrowserPageHistoryEntry {
  std::int64_t index = 0;
  std::int64_t entryID = 0;
  std::string url;

  // {"index", "entryId", "url"}, index and id as signed integers.
  foundation::Json jsonValue() const;

  friend bool operator==(const BrowserPageHistoryEntry&, const BrowserPageHistoryEntry&) = default;
};

struct BrowserPageHistoryTransition {
  BrowserPageMainFrame sourceDocument;
  std::int64_t currentIndex = 0;
  std::int64_t entryCount = 0;
  BrowserPageHistoryEntry currentEntry;
  BrowserPageHistoryEntry destinationEntry;

  // {"sourceDocument", "currentIndex", "entryCount", "currentEntry", "destinationEntry"}.
  foundation::Json jsonValue() const;

  friend bool operator==(const BrowserPageHistoryTransition&, const BrowserPageHistoryTransition&) = default;
};

foundation::Json toJSON(const BrowserPageHistoryEntry& entry);
foundation::Decoded<BrowserPageHistoryEntry> fromJSON(const foundation::Json& json,
                                                      foundation::JsonTag<BrowserPageHistoryEntry>);
foundation::Json toJSON(const BrowserPageHistoryTransition& transition);
foundation::Decoded<BrowserPageHistoryTransition> fromJSON(const foundation::Json& json,
                                                           foundation::JsonTag<BrowserPageHistoryTransition>);

}  // namespace browser_provider
