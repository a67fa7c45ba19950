#pragma once
// Why the conversation page's archive scheme could not serve a request. The page sees a failed load
// of that address.
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ConversationWebBundleFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    resourceUnavailable,        // carries `path`: no such page file or chunk
    resourceUnreadable,         // carries `path`: the page file exists but could not be read
    invalidRequest,             // not this scheme and host, or with a query or fragment
    chunkInventoryUnavailable,  // the chunk inventory is missing from the resources
    chunkInventoryInvalid,      // the inventory or archive could not be read, or does not validate
    chunkArchiveUnavailable     // the chunk archive is missing from the resources
  );

  Case kind = Case::invalidRequest;
  std::string path;  // the request's path, leading "/" included; empty for the other cases

  // "resourceUnavailable(path: \"/x\")".
  std::string plainText() const;
  friend bool operator==(const ConversationWebBundleFailure&, const ConversationWebBundleFailure&) = default;
};

}  // namespace wayfern
