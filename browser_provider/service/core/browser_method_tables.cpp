#include "browser_provider/service/core/browser_method_tables.hpp"

#include <algorithm>
#include <array>

namespace browser_provider {
namespace {

using Op = BrowserServiceOperation;
using Owner = BrowserCallOwnerName;

constexpr BrowserExecutionRow owned(std::string_view method, Owner owner, bool invocation, bool approval = false,
                                    bool files = false) {
  return {method, Op::routedToOwner, owner, invocation, approval, files, false};
}
constexpr BrowserExecutionRow own(std::string_view method, Op operation, Owner next, bool invocation,
                                  bool approval = false) {
  return {method, operation, next, invocation, approval, false, false};
}
constexpr BrowserExecutionRow clipboard(std::string_view method, bool invocation) {
  return {method, Op::routedToOwner, Owner::pageActionDispatch, invocation, false, false, true};
}

constexpr bool kInvocation = true;
constexpr bool kApproval = true;
constexpr bool kFiles = true;

constexpr std::array kExecutionTable{
    owned("browser.sessionGroupStorage", Owner::sessionGroupStorage, kInvocation),
    owned("browser.page.axCanonicalStage", Owner::accessibility, kInvocation),
    owned("browser.page.axCanonicalCommit", Owner::accessibility, kInvocation),
    owned("browser.page.axCanonicalBind", Owner::accessibility, kInvocation),
    owned("browser.page.axCanonicalClick", Owner::accessibility, kInvocation, kApproval),
    owned("browser.page.axCanonicalSetValue", Owner::accessibility, kInvocation),
    owned("browser.page.axCanonicalSelectText", Owner::accessibility, kInvocation),
    owned("browser.page.axCanonicalSecondaryAction", Owner::accessibility, kInvocation),
    owned("browser.page.axCanonicalScroll", Owner::accessibility, kInvocation, kApproval),
    owned("browser.page.axCanonicalDiscard", Owner::accessibility, kInvocation),
    clipboard("browser.page.clipboard", false),
    clipboard("browser.page.paste", kInvocation),
    owned("browser.fileChooser.retainForDevelopment", Owner::pageActionDispatch, kInvocation),
    owned("browser.fileChooser.setDevelopmentFiles", Owner::pageActionDispatch, kInvocation, false, kFiles),
    own("browser.connection.inspect", Op::connectionInspect, Owner::connectionTargeting, kInvocation),
    owned("browser.connection.prepare", Owner::connectionTargeting, kInvocation),
    own("browser.targetPreference.get", Op::targetPreference, Owner::connectionTargeting, kInvocation),
    own("browser.instances.list", Op::instancesList, Owner::connectionTargeting, false),
    owned("browser.history", Owner::history, false),
    owned("browser.sessionGroups", Owner::sessionGroups, false),
    own("browser.windows.list", Op::windowsList, Owner::connectionTargeting, false),
    own("browser.tabs.list", Op::tabsList, Owner::connectionTargeting, false),
    owned("browser.tabs.new", Owner::newTab, false),
    owned("browser.tabs.close", Owner::closeTab, false),
    owned("browser.fileChooser.setFiles", Owner::pageActionDispatch, kInvocation, false, kFiles),
    owned("browser.dialog.respond", Owner::dialogs, kInvocation, kApproval),
    owned("browser.page.getJsDialog", Owner::dialogs, kInvocation),
    owned("browser.page.logs", Owner::developerLogs, false),
    owned("browser.page.inspect", Owner::pageActionDispatch, kInvocation),
    owned("browser.page.axState", Owner::accessibility, kInvocation),
    owned("browser.page.domClick", Owner::domElements, kInvocation),
    owned("browser.page.domScroll", Owner::domElements, kInvocation),
    owned("browser.page.axSelectText", Owner::accessibility, kInvocation),
    owned("browser.page.axSecondaryAction", Owner::accessibility, kInvocation),
    owned("browser.page.axSetValue", Owner::accessibility, kInvocation),
    owned("browser.page.domState", Owner::domElements, kInvocation),
    owned("browser.page.axScroll", Owner::accessibility, kInvocation, kApproval),
    owned("browser.page.axClick", Owner::accessibility, kInvocation, kApproval),
    owned("browser.page.visibleText", Owner::pageActionDispatch, kInvocation),
    owned("browser.page.screenshot", Owner::pageActionDispatch, kInvocation),
    owned("browser.page.exportGsuite", Owner::locatorEngine, false),
    owned("browser.page.exportYouTubeTranscript", Owner::pageSnapshots, false),
    owned("browser.page.waitFor", Owner::pageActionDispatch, kInvocation),
    owned("browser.locator.execute", Owner::locatorEngine, false),
    own("browser.page.navigate", Op::navigate, Owner::pageOperations, kInvocation, kApproval),
    own("browser.page.back", Op::historyBack, Owner::pageOperations, kInvocation, kApproval),
    own("browser.page.forward", Op::historyForward, Owner::pageOperations, kInvocation, kApproval),
    owned("browser.page.reload", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.page.click", Owner::accessibility, kInvocation, kApproval),
    owned("browser.page.axScrollPoint", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.page.scroll", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.page.move", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.page.scrollPoint", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.page.clickPoint", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.page.doubleClickPoint", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.page.dragPath", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.page.press", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.page.typeText", Owner::textTyping, kInvocation, kApproval),
    owned("browser.page.fill", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.page.select", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.locator.setChecked", Owner::setChecked, kInvocation, kApproval),
    owned("browser.locator.click", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.locator.dblclick", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.locator.downloadMedia", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.locator.fill", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.locator.type", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.locator.press", Owner::pageActionDispatch, kInvocation, kApproval),
    owned("browser.locator.selectOption", Owner::pageActionDispatch, kInvocation, kApproval),
};
static_assert(kExecutionTable.size() == 68);

constexpr BrowserApprovalRow approvedBy(std::string_view method, Owner owner) {
  return {method, Op::routedToOwner, owner};
}

constexpr std::array kApprovalTable{
    BrowserApprovalRow{"browser.page.navigate", Op::navigate, Owner::pageOperations},
    BrowserApprovalRow{"browser.page.back", Op::historyBack, Owner::pageOperations},
    BrowserApprovalRow{"browser.page.forward", Op::historyForward, Owner::pageOperations},
    approvedBy("browser.page.reload", Owner::pageActionDispatch),
    approvedBy("browser.page.click", Owner::accessibility),
    approvedBy("browser.page.axScroll", Owner::accessibility),
    approvedBy("browser.page.axClick", Owner::accessibility),
    approvedBy("browser.page.axCanonicalScroll", Owner::accessibility),
    approvedBy("browser.page.axCanonicalClick", Owner::accessibility),
    approvedBy("browser.page.axScrollPoint", Owner::pageActionDispatch),
    approvedBy("browser.page.scroll", Owner::pageActionDispatch),
    approvedBy("browser.page.move", Owner::pageActionDispatch),
    approvedBy("browser.page.scrollPoint", Owner::pageActionDispatch),
    approvedBy("browser.page.clickPoint", Owner::pageActionDispatch),
    approvedBy("browser.page.doubleClickPoint", Owner::pageActionDispatch),
    approvedBy("browser.page.dragPath", Owner::pageActionDispatch),
    approvedBy("browser.page.press", Owner::pageActionDispatch),
    approvedBy("browser.page.typeText", Owner::textTyping),
    approvedBy("browser.page.fill", Owner::pageActionDispatch),
    approvedBy("browser.page.select", Owner::pageActionDispatch),
    approvedBy("browser.locator.setChecked", Owner::setChecked),
    approvedBy("browser.locator.click", Owner::pageActionDispatch),
    approvedBy("browser.locator.dblclick", Owner::pageActionDispatch),
    approvedBy("browser.locator.downloadMedia", Owner::pageActionDispatch),
    approvedBy("browser.locator.fill", Owner::pageActionDispatch),
    approvedBy("browser.locator.type", Owner::pageActionDispatch),
    approvedBy("browser.locator.press", Owner::pageActionDispatch),
    approvedBy("browser.locator.selectOption", Owner::pageActionDispatch),
    approvedBy("browser.dialog.respond", Owner::dialogs),
};
static_assert(kApprovalTable.size() == 29);

template <class Row, std::size_t count>
const Row* findRow(const std::array<Row, count>& table, std::string_view method) {
  const auto found = std::ranges::find(table, method, &Row::method);
  return found == table.end() ? nullptr : &*found;
}

}  // namespace

std::span<const BrowserExecutionRow> browserExecutionTable() { return kExecutionTable; }
std::span<const BrowserApprovalRow> browserApprovalTable() { return kApprovalTable; }

const BrowserExecutionRow* findExecutionRow(std::string_view method) { return findRow(kExecutionTable, method); }
const BrowserApprovalRow* findApprovalRow(std::string_view method) { return findRow(kApprovalTable, method); }

}  // namespace browser_provider
