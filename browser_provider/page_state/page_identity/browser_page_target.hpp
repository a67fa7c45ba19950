#pragma once
// The tab of a page operation: the key of page sessions, approvals, revision stores and results.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/json/json_coding.hpp"

namespace browser_provider {

struct BrowserPageTarget {
  std::string browserInstanceID;
  std::string connectionID;
  std::int64_t tabID = 0;

  // {"browserInstanceId", "connectionId", "tabId"}, the tab id a signed integer.
  foundation::Json jsonValue() const;

  friend bool operator==(const BrowserPageTarget&, const BrowserPageTarget&) = default;
};

foundation::Json toJSON(const BrowserPageTarget& target);
foundation::Decoded<BrowserPageTarget> fromJSON(const foundation::Json& json, foundation::JsonTag<BrowserPageTarget>);

}  // namespace browser_provider

template <>
struct std::hash<browser_provider::BrowserPageTarget> {
  std::size_t operator()(const browser_provider::BrowserPageTarget& target) const noexcept;
};
