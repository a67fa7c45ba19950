#include "browser_provider/values/failure/failure_kinds.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/values/failure/browser_program_resource.hpp"

namespace browser_provider {
// Named, so its helpers stay apart from other test files compiled in one batch.
namespace failure_kinds_test {

template <foundation::NamedEnum E>
std::vector<std::string_view> namesOf() {
  std::vector<std::string_view> names;
  for (const E value : foundation::allCases<E>()) names.push_back(foundation::caseName(value));
  return names;
}

TEST(BrowserFailureKinds, WireFormsAreTheListedNamesInOrder) {
  using Names = std::vector<std::string_view>;
  EXPECT_EQ(namesOf<BrowserPagePointerMoveFailureKind>(), (Names{"geometryInvalid", "debuggerCleanupFailed"}));
  EXPECT_EQ(namesOf<BrowserLocatorResolutionFailureKind>(), (Names{"observationInvalid", "notFound", "strictMatchViolation"}));
  EXPECT_EQ(namesOf<BrowserTabCloseFailureKind>(),
            (Names{"targetTabUnavailable", "targetTabInvalid", "zurireviRejected", "verificationFailed"}));
  EXPECT_EQ(namesOf<BrowserDialogFailureKind>(),
            (Names{"sourceDocumentChanged", "eventInvalid", "observationUnavailable", "bindingInvalid", "alreadyClosed",
                   "responseInvalid", "cleanupFailed"}));
  EXPECT_EQ(namesOf<BrowserFileUploadFailureKind>().size(), 12U);
  EXPECT_EQ(namesOf<BrowserFileUploadFailureKind>().back(), "cleanupFailed");
  EXPECT_EQ(namesOf<BrowserPageSetCheckedFailureKind>().size(), 15U);
  EXPECT_EQ(namesOf<BrowserPageFillFailureKind>().size(), 13U);
  EXPECT_EQ(namesOf<BrowserProgramResource>().size(), 28U);
  EXPECT_EQ(namesOf<BrowserProgramResource>().front(), "mcpMessageBytes");
  EXPECT_EQ(namesOf<BrowserProgramResource>().back(), "workerWallSeconds");
}

TEST(BrowserFailureKinds, TextsAreReadExactly) {
  struct Case {
    std::string_view text;
    bool known;
  };
  const Case cases[] = {
      {"disabled", true}, {"Disabled", false}, {" disabled", false}, {"disabled ", false}, {"", false},
  };
  for (const auto& [text, known] : cases) {
    EXPECT_EQ(foundation::caseFromName<BrowserPageClickFailureKind>(text).has_value(), known) << text;
    EXPECT_EQ(foundation::caseFromName<BrowserPageFillFailureKind>(text).has_value(), known) << text;
  }
  EXPECT_EQ(foundation::caseFromName<BrowserProgramResource>("workerWallSeconds"), BrowserProgramResource::workerWallSeconds);
  EXPECT_EQ(foundation::caseFromName<BrowserProgramResource>("workerwallseconds"), std::nullopt);
  EXPECT_EQ(foundation::caseFromName<BrowserProgramResource>("cpuSeconds"), std::nullopt);
}

TEST(BrowserFailureKinds, VocabulariesWithOwnSpellings) {
  struct ScopeCase {
    BrowserProgramConnectionSetupTargetScope scope;
    std::string_view text;
  };
  for (const auto& [scope, text] : {ScopeCase{BrowserProgramConnectionSetupTargetScope::general, "general"},
                                    ScopeCase{BrowserProgramConnectionSetupTargetScope::sourceChrome, "source_chrome"}}) {
    EXPECT_EQ(wireForm(scope), text);
    EXPECT_EQ(connectionSetupTargetScopeFromWireForm(text), scope);
  }
  EXPECT_EQ(connectionSetupTargetScopeFromWireForm("sourceChrome"), std::nullopt);
  struct FieldCase {
    BrowserDocumentIdentityField field;
    std::string_view text;
  };
  for (const auto& [field, text] : {FieldCase{BrowserDocumentIdentityField::frameID, "frameId"},
                                    FieldCase{BrowserDocumentIdentityField::loaderID, "loaderId"},
                                    FieldCase{BrowserDocumentIdentityField::url, "url"}}) {
    EXPECT_EQ(wireForm(field), text);
    EXPECT_EQ(documentIdentityFieldFromWireForm(text), field);
  }
  EXPECT_EQ(documentIdentityFieldFromWireForm("frameID"), std::nullopt);
  EXPECT_EQ(foundation::caseFromName<BrowserDocumentIdentityCheckStage>("captureBoundary"),
            BrowserDocumentIdentityCheckStage::captureBoundary);
  EXPECT_EQ(foundation::caseFromName<BrowserDocumentIdentityCheckStage>("capture"), std::nullopt);
}

}  // namespace failure_kinds_test
}  // namespace browser_provider
