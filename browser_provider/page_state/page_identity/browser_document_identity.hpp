#pragma once
// The vocabulary of a main-frame document that changed under a page read: which of its identity
// fields differ, and at which stage of an inspection the change was seen.
#include <optional>
#include <string_view>
#include <vector>

#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

// Raw values "frameId", "loaderId", "url".
enum class BrowserDocumentIdentityField { frameID, loaderID, url };

std::string_view rawValue(BrowserDocumentIdentityField field);
std::optional<BrowserDocumentIdentityField> documentIdentityField(std::string_view rawValue);

// Raw values are the case names.
FOUNDATION_NAMED_ENUM(BrowserDocumentIdentityCheckStage, captureBoundary, domSnapshotProjection)

std::string_view rawValue(BrowserDocumentIdentityCheckStage stage);
std::optional<BrowserDocumentIdentityCheckStage> documentIdentityCheckStage(std::string_view rawValue);

// The fields in which the two documents differ, in the order frame id, loader id, URL; empty for the
// same document.
std::vector<BrowserDocumentIdentityField> changedDocumentIdentityFields(const BrowserPageMainFrame& before,
                                                                        const BrowserPageMainFrame& after);

}  // namespace browser_provider
