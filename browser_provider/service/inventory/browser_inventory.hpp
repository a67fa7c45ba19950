#pragma once
// "browser.instances.list", "browser.windows.list" and "browser.tabs.list": the ready connections after
// a reconciliation, and the windows and tabs of one connection from one extension call each, bounded
// (32 instances, 64 windows, 256 tabs), normalised and put in a fixed order. A single bad window or tab
// fails the whole list.
#include <expected>

#include "browser_provider/service/connections/browser_connection_cache.hpp"

namespace browser_provider {

inline constexpr std::size_t kBrowserInstanceLimit = 32;
inline constexpr std::size_t kBrowserWindowLimit = 64;
inline constexpr std::size_t kBrowserTabLimit = 256;

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> listBrowserInstances(BrowserConnectionCache& cache);
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> listBrowserWindows(BrowserConnectionCache& cache,
                                                                                 const foundation::Json& arguments);
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> listBrowserTabs(BrowserConnectionCache& cache,
                                                                              const foundation::Json& arguments);

// The array an extension method answered, at most `limit` long (else resourceLimit of `resource`).
std::expected<const foundation::JsonArray*, BrowserProgramFailure> resultArray(const foundation::Json& result,
                                                                               std::string_view method,
                                                                               std::size_t limit,
                                                                               BrowserProgramResource resource);
// One extension API request through the broker: "connection.call" with a required result, no interrupts
// and no deadline of its own (the broker's default bounds it).
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> callExtension(
    CorvaneZurireviBrowserConnectionBrokerClient& broker, const BrowserConnectionBrokerTarget& target,
    std::string_view apiNamespace, std::string_view method, foundation::JsonArray arguments);

// The issue as a program sees it: its reason and the members it has.
foundation::Json connectionIssueJSON(const BrowserConnectionIssue& issue);

// {"status": "unavailable", "reason", ...} with "target" when given and the issues when there are any.
foundation::Json unavailableBrowserResult(std::string_view reason, const foundation::Json* target,
                                          const std::vector<BrowserConnectionIssue>& issues);

}  // namespace browser_provider
