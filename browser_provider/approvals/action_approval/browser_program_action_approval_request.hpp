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
struct BrowserPageScrollBinding;
struct BrowserPagePointerMoveBinding;
struct BrowserPagePointerClickBinding;
struct BrowserPagePressBinding;
struct BrowserPageFillBinding;
struct BrowserPageSelectBinding;
struct BrowserPageSetCheckedBinding;
struct BrowserPageTextInputBinding;

// The binding of the request's family, at most one: a navigation and a dialog response carry none. Bindings
// are immutable once built, so requests copied between tasks share them.
using BrowserProgramActionApprovalBinding =
    std::variant<std::monostate, std::shared_ptr<const BrowserPageHistoryTransition>,
                 std::shared_ptr<const BrowserPageMainFrame>, std::shared_ptr<const BrowserPageActionElementBinding>,
                 std::shared_ptr<const BrowserPageScrollBinding>, std::shared_ptr<const BrowserPagePointerMoveBinding>,
                 std::shared_ptr<const BrowserPagePointerClickBinding>, std::shared_ptr<const BrowserPagePressBinding>,
                 std::shared_ptr<const BrowserPageFillBinding>, std::shared_ptr<const BrowserPageSelectBinding>,
                 std::shared_ptr<const BrowserPageSetCheckedBinding>, std::shared_ptr<const BrowserPageTextInputBinding>>;

enum class BrowserProgramActionApprovalOutcome { approved, declined, cancelled };

struct BrowserProgramActionApprovalRequest;
using BrowserProgramActionApprovalBuild = std::expected<BrowserProgramActionApprovalRequest, BrowserProgramFailure>;

struct BrowserProgramActionApprovalRequest {
  std::string method;
  std::string programSubcallID;
  BrowserPageTarget target;
  BrowserProgramActionApprovalBinding binding;
  // Only equality reads it here: the call routing puts every request to the user but a dialog dismissal.
  bool requiresConfirmation = false;
  // 64 lowercase hex digits.
  std::string operationDigest;
  std::string message;
  BrowserProgramJSONValue presentation;

  // The binding of one family, or nullptr when the request carries another or none.
  const BrowserPageHistoryTransition* historyTransition() const;
  const BrowserPageMainFrame* reloadSourceDocument() const;
  const BrowserPageActionElementBinding* clickElementBinding() const;
  const BrowserPageScrollBinding* scrollBinding() const;
  // A pointer move, a wheel at a point and a drag share one binding type.
  const BrowserPagePointerMoveBinding* pointerMoveBinding() const;
  const BrowserPagePointerClickBinding* pointerClickBinding() const;
  const BrowserPagePressBinding* pressBinding() const;
  const BrowserPageFillBinding* fillBinding() const;
  const BrowserPageSelectBinding* selectBinding() const;
  const BrowserPageSetCheckedBinding* setCheckedBinding() const;
  const BrowserPageTextInputBinding* textInputBinding() const;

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

  // Page scrolls by pages ("browser.page.scroll").
  static BrowserProgramActionApprovalBuild makeScroll(const BrowserPageScrollBinding& scroll,
                                                      const foundation::Json& argument,
                                                      std::string_view programSubcallID);
  static std::string scrollMessage(const BrowserPageScrollBinding& scroll);
  static BrowserProgramJSONValue scrollPresentation(const BrowserPageScrollBinding& scroll);

  // The pointer at a point: a move, a wheel, a click or double click, and a drag whose path starts at the
  // binding's point. A click count other than 1 or 2, or a drag binding that breaks the binding rules,
  // fails with workerProtocolViolation.
  static BrowserProgramActionApprovalBuild makePointerMove(const BrowserPagePointerMoveBinding& move,
                                                           const foundation::Json& argument,
                                                           std::string_view programSubcallID);
  static BrowserProgramActionApprovalBuild makeScrollPoint(const BrowserPagePointerMoveBinding& wheel,
                                                           const foundation::Json& argument,
                                                           std::string_view programSubcallID);
  static BrowserProgramActionApprovalBuild makePointerClick(const BrowserPagePointerClickBinding& click,
                                                            const foundation::Json& argument,
                                                            std::string_view programSubcallID);
  static BrowserProgramActionApprovalBuild makeDragPath(const BrowserPagePointerMoveBinding& drag,
                                                        const foundation::Json& argument,
                                                        std::string_view programSubcallID);

  // Key presses ("browser.page.press", "browser.locator.press"). The page action dispatch assembles their
  // requests with `makePress`, giving `requiresConfirmation` from its own state.
  static std::string pressMessage(const BrowserPagePressBinding& press);
  static BrowserProgramJSONValue pressPresentation(const BrowserPagePressBinding& press);
  static BrowserProgramActionApprovalBuild makePress(const BrowserPagePressBinding& press, std::string_view method,
                                                     const foundation::Json& argument,
                                                     std::string_view programSubcallID, bool requiresConfirmation);

  // Text inserted at the focus ("browser.page.typeText"): the text itself is never shown, only its length.
  static BrowserProgramActionApprovalBuild makeTypeText(const BrowserPageTextInputBinding& textInput,
                                                        const foundation::Json& argument,
                                                        std::string_view programSubcallID);

  // Fills ("browser.page.fill", "browser.locator.fill" replace, "browser.locator.type" appends). A password
  // value is never shown, only its length.
  static std::string fillMessage(const BrowserPageFillBinding& fill);
  static BrowserProgramJSONValue fillPresentation(const BrowserPageFillBinding& fill);
  static BrowserProgramActionApprovalBuild makeFill(const BrowserPageFillBinding& fill, std::string_view method,
                                                    const foundation::Json& argument, std::string_view programSubcallID,
                                                    bool requiresConfirmation);

  // Option selections ("browser.page.select", "browser.locator.selectOption"), assembled with `makeSelect`
  // as presses are.
  static std::string selectMessage(const BrowserPageSelectBinding& select);
  static BrowserProgramJSONValue selectPresentation(const BrowserPageSelectBinding& select);
  static BrowserProgramActionApprovalBuild makeSelect(const BrowserPageSelectBinding& select, std::string_view method,
                                                      const foundation::Json& argument,
                                                      std::string_view programSubcallID, bool requiresConfirmation);

  // Checked-state changes ("browser.locator.setChecked").
  static std::string setCheckedMessage(const BrowserPageSetCheckedBinding& setChecked);
  static BrowserProgramJSONValue setCheckedPresentation(const BrowserPageSetCheckedBinding& setChecked);
  static BrowserProgramActionApprovalBuild makeSetChecked(const BrowserPageSetCheckedBinding& setChecked,
                                                          const foundation::Json& argument,
                                                          std::string_view programSubcallID);

  // The title of the form's confirmation field, by method. Every builder makes a request of a method with a
  // title of its own; any other method stops a debug build.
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
