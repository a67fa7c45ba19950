#pragma once
// What the broker reads from a host's debugger messages before routing them: the header of an
// "onEvent" message and the tab a "sendCommand" call is for. Nothing else of the message is examined.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace browser_provider {

struct DebuggerEventHeader {
  std::string method;  // the DevTools event method
  std::int64_t tabID = 0;
  std::string subscriptionID;
  friend bool operator==(const DebuggerEventHeader&, const DebuggerEventHeader&) = default;
};

// The page lifecycle events a debugger subscription opened without its own method set receives.
const std::set<std::string, std::less<>>& defaultLifecycleEventMethods();

// A header only for {"namespace":"debugger","event":"onEvent","subscriptionId":<string>,"args":[{"tabId":
// <integer>}, <method string>, <any>]}: exactly three arguments, the tab id a signed 64-bit integer.
std::optional<DebuggerEventHeader> parseDebuggerEventHeader(const foundation::Json& message);

// The tab of a "debugger" "sendCommand" call: the "tabId" integer of the first argument's object.
std::optional<std::int64_t> debuggerCommandTabID(std::string_view apiNamespace, std::string_view method,
                                                 const foundation::JsonArray& arguments);

}  // namespace browser_provider
