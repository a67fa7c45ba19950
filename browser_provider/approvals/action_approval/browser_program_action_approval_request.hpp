#pragma once
// What the user approves before a page changes: the tab, the call, the one binding that froze what was
// read from the page, an operation digest over them, the text shown to the user and a presentation object
// for the client's own display. A request is built once, sent as the confirmation form, and compared with
// the request rebuilt at execution; any difference refuses the call.
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

struct BrowserPageHistoryTransition;
struct BrowserPageActionElementBinding;

// The binding of the request's family, at most one: a navigation and a dialog response carry none. Bindings
// are immutable once built, so requests copied between tasks share them.
using BrowserProgramActionApprovalBinding =
    std::variant<std::monostate, std::shared_ptr<const BrowserPageHistoryTransition>,
                 std::shared_ptr<const BrowserPageMainFrame>, std::shared_ptr<const BrowserPageActionElementBinding>>;

enum class BrowserProgramActionApprovalOutcome { approved, declined, cancelled };

struct BrowserProgramActionApprovalRequest;
using BrowserProgramActionApprovalBuild = std::expected<BrowserProgramActionApprovalRequest, BrowserProgramFailure>;

struct BrowserProgramActionApprovalRequest {
  std::string method;
  std::string programSubcallID;
  BrowserPageTarget target;
  BrowserProgramActionApprovalBinding binding;
  bool requiresConfirmation = false;
  std::string operationDigest;
  std::string message;
  BrowserProgramJSONValue presentation;

  // The binding of one family, or nullptr when the request carries another or none.
  const BrowserPageHistoryTransition* historyTransition() const;
  const BrowserPageMainFrame* reloadSourceDocument() const;
  const BrowserPageActionElementBinding* clickElementBinding() const;

  // The builders of each family. `argument` is the call's argument value exactly as the program passed it;
  // a builder fails with its family's checks or the digest's failure and never returns a partial request.
  // Navigation, history moves and reloads replace the tab's document.
  static BrowserProgramActionApprovalBuild makeNavigate(const BrowserPageTarget& target, std::string_view url,
                                                        const foundation::Json& argument,
                                                        std::string_view programSubcallID);
  static BrowserProgramActionApprovalBuild makeHistoryMove(const BrowserPageTarget& target, bool forward,
                                                           const BrowserPageHistoryTransition& transition,
                                                           const foundation::Json& argument,
                                                           std::string_view programSubcallID);
  static BrowserProgramActionApprovalBuild makeReload(const BrowserPageTarget& target,
                                                      const BrowserPageMainFrame& sourceDocument,
                                                      const foundation::Json& argument,
                                                      std::string_view programSubcallID);

  // Element clicks ("browser.page.click", "browser.locator.click", "browser.locator.dblclick"; the
  // accessibility clicks ask as "browser.page.click").
  static BrowserProgramActionApprovalBuild makeElementClick(const BrowserPageActionElementBinding& element,
                                                            std::string_view method, const foundation::Json& argument,
                                                            std::string_view programSubcallID);

  // The title of the form's confirmation field, by method.
  std::string confirmationTitle() const;

  // The "params" of the "elicitation/create" request that asks the user.
  BrowserProgramJSONValue elicitationParams() const;

  // The user's answer, from the "result" of the client's response: approved, declined or cancelled, or
  // actionApprovalResponseInvalid with the evidence of what was wrong with it.
  static std::expected<BrowserProgramActionApprovalOutcome, BrowserProgramFailure> decodeElicitationResult(
      const foundation::Json& result);

  // Every field equal: texts by canonical equivalence, bindings by their family's equality, the
  // presentation as JSON values.
  friend bool operator==(const BrowserProgramActionApprovalRequest&, const BrowserProgramActionApprovalRequest&);
};

}  // namespace browser_provider
