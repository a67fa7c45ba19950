#pragma once
// A page's JavaScript dialog as the provider sees it: the dialog a tab's observer sees open, the binding
// between the dialog id a program was handed and that exact opening, and the program's response. A
// dialog id is valid only in the invocation that received it, and each opening has its own generation.
#include <optional>
#include <string>

#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

// Written and read as the case names, letter case significant.
FOUNDATION_NAMED_ENUM(BrowserJavaScriptDialogType, alert, confirm, prompt, beforeunload)
FOUNDATION_NAMED_ENUM(BrowserDialogResponseAction, accept, dismiss)

// The dialog a tab's observer currently sees open.
struct BrowserPersistentDialogState {
  std::string generationID;  // new for every opening
  BrowserPageMainFrame sourceDocument;
  BrowserJavaScriptDialogType type = BrowserJavaScriptDialogType::alert;
  std::string message;
  std::string defaultPrompt;  // empty when the page gives none
  std::string url;

  // All six fields; texts by canonical equivalence.
  friend bool operator==(const BrowserPersistentDialogState&, const BrowserPersistentDialogState&);
};

struct BrowserDialogBinding {
  std::string identifier;  // the dialog id the program sees
  std::string generationID;
  std::string invocationID;
  BrowserPageTarget target;
  BrowserPageMainFrame sourceDocument;
  BrowserJavaScriptDialogType type = BrowserJavaScriptDialogType::alert;
  std::string message;
  std::string defaultPrompt;
  std::string url;

  // What the program receives: {"defaultValue","dialogGenerationId","dialogId","message","type"}.
  BrowserProgramJSONValue programDialogJSONValue() const;
  // What an approval binds: {"defaultValue","dialogId","message","sourceDocument","target","type","url"};
  // the generation and the invocation are not part of it.
  BrowserProgramJSONValue jsonValue() const;

  // All nine fields; texts by canonical equivalence.
  friend bool operator==(const BrowserDialogBinding&, const BrowserDialogBinding&);
};

// A dialog id handed out, with the key of the observer of its tab.
struct BrowserActiveDialogHandle {
  BrowserDialogBinding binding;
  std::string observerKey;
  friend bool operator==(const BrowserActiveDialogHandle&, const BrowserActiveDialogHandle&) = default;
};

// The arguments of a response to a dialog.
struct BrowserDialogResponseRequest {
  BrowserPageTarget target;
  std::string dialogID;
  BrowserDialogResponseAction action = BrowserDialogResponseAction::dismiss;
  std::optional<std::string> promptText;
  friend bool operator==(const BrowserDialogResponseRequest&, const BrowserDialogResponseRequest&) = default;
};

}  // namespace browser_provider
