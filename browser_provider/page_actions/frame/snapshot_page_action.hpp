#pragma once
// What the page calls on a snapshot reference share: the element looked up in this invocation once the
// target's connection is acquired, and an entry registered over the dispatch's clock.
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "browser_provider/page_actions/entries/page_action_entry.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"

namespace browser_provider {

struct SnapshotElementLook {
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection;
  BrowserPageActionElementBinding element;
};

// The target's cached connection, then the element the reference names in the call's invocation; their
// failures pass as they are.
std::expected<SnapshotElementLook, BrowserProgramFailure> lookUpSnapshotElement(const PageActionApprovalCall& call,
                                                                                const BrowserPageTarget& target,
                                                                                std::string_view snapshotID,
                                                                                std::string_view elementReference);

using ClockedPageActionExecutor = std::expected<BrowserProgramJSONValue, BrowserProgramFailure> (*)(
    const foundation::Clock&, const BrowserOwnedCall&);
using ClockedPageActionApprovalBuilder =
    std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> (*)(
        const foundation::Clock&, const PageActionApprovalCall&);

// `method`'s executor and approval builder, each given the services' clock.
void addClockedPageAction(PageActionEntries& entries, std::string method, const PageActionServices& services,
                          ClockedPageActionExecutor execute, ClockedPageActionApprovalBuilder prepareApproval);

}  // namespace browser_provider
