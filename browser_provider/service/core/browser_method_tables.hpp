#pragma once
// The service's two routing tables: which methods need an approval prepared before they run and who
// prepares it, and who executes each method with what besides its arguments. Names compare exactly.
#include <optional>
#include <span>
#include <string_view>

#include "browser_provider/service/owners/browser_call_owner.hpp"

namespace browser_provider {

// The operations the service runs itself rather than hand to an owner.
FOUNDATION_NAMED_ENUM(BrowserServiceOperation, routedToOwner, connectionInspect, targetPreference, instancesList,
                      windowsList, tabsList, navigate, historyBack, historyForward)

struct BrowserExecutionRow {
  std::string_view method;
  BrowserServiceOperation operation = BrowserServiceOperation::routedToOwner;
  BrowserCallOwnerName owner = BrowserCallOwnerName::pageActionDispatch;  // for routedToOwner
  bool passesInvocation = false;
  bool passesApproval = false;
  bool passesFiles = false;
  bool underClipboardLock = false;
};

struct BrowserApprovalRow {
  std::string_view method;
  BrowserServiceOperation operation = BrowserServiceOperation::routedToOwner;  // navigate and the history moves
  BrowserCallOwnerName owner = BrowserCallOwnerName::pageActionDispatch;
};

// The 68 executed methods in the order they are tested.
std::span<const BrowserExecutionRow> browserExecutionTable();
// The 27 methods that may need the user's approval.
std::span<const BrowserApprovalRow> browserApprovalTable();

const BrowserExecutionRow* findExecutionRow(std::string_view method);
const BrowserApprovalRow* findApprovalRow(std::string_view method);

}  // namespace browser_provider
