// The sheet's model: what it shows and copies, and how its copy state moves. The clipboard is a scripted
// writer here (no process boundary); the X clipboard itself is read back by another process in the
// toolbar's display tests.
#include "app/home/account/home_sign_in_failure_sheet_model.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/home/account/home_sign_in_failure_report.hpp"
#include "app/shared_values/account/corvane_sign_in_diagnostics.hpp"

namespace wayfern {
namespace {

using CopyState = HomeSignInFailureSheetModel::CopyState;

class ScriptedClipboard final : public SettingsClipboardWriting {
 public:
  std::expected<void, SettingsClipboardWriteFailure> writeText(std::string_view text) override {
    const bool fails = !outcomes.empty() && !outcomes.front();
    if (!outcomes.empty()) outcomes.erase(outcomes.begin());
    if (fails) return std::unexpected(SettingsClipboardWriteFailure{"no display"});
    written.emplace_back(text);
    return {};
  }
  std::vector<bool> outcomes;  // true: the write succeeds; empty: every write succeeds
  std::vector<std::string> written;
};

HomeAccountSignInFailure timedOut() {
  return {CorvaneAccountServiceFailure::authentication(CorvaneAuthenticationFailure::diagnosed(
      CorvaneAuthenticationFailure::callbackTimedOut(), CorvaneSignInDiagnostics{}))};
}

TEST(HomeSignInFailureSheetModelTest, TheCopiedTextStartsWithTheCategoryTitleThenTheDiagnosis) {
  auto clipboard = std::make_shared<ScriptedClipboard>();
  HomeSignInFailureSheetModel sheet(timedOut(), clipboard, WayfernLanguage::english);
  EXPECT_FALSE(sheet.diagnosticsExpanded());
  EXPECT_EQ(sheet.copyState(), CopyState::idle);
  sheet.copyDiagnostics();
  ASSERT_EQ(clipboard->written.size(), 1u);
  EXPECT_EQ(clipboard->written[0],
            "The sign-in in the browser took too long.\n\n"
            "authentication / callbackTimedOut\n\ncallback.channel=notReceived");
  EXPECT_EQ(sheet.copyState(), CopyState::copied);
  EXPECT_EQ(sheet.copyButtonTitleKey(), "settings.value.copied");
}

TEST(HomeSignInFailureSheetModelTest, ACopyStateMovesOnlyWithTheCopyButtonAndNeverBackToIdle) {
  struct CopyCase {
    const char* name;
    std::vector<bool> outcomes;
    std::vector<CopyState> states;
  };
  const CopyCase cases[] = {
      {"failed then copied", {false, true}, {CopyState::failed, CopyState::copied}},
      {"copied then failed", {true, false}, {CopyState::copied, CopyState::failed}},
      {"failed twice", {false, false}, {CopyState::failed, CopyState::failed}},
  };
  for (const auto& c : cases) {
    auto clipboard = std::make_shared<ScriptedClipboard>();
    clipboard->outcomes = c.outcomes;
    HomeSignInFailureSheetModel sheet(timedOut(), clipboard, WayfernLanguage::english);
    for (const auto expected : c.states) {
      sheet.copyDiagnostics();
      EXPECT_EQ(sheet.copyState(), expected) << c.name;
      EXPECT_EQ(sheet.copyButtonTitleKey(),
                expected == CopyState::copied ? "settings.value.copied" : "home.signIn.copyDiagnostics")
          << c.name;
    }
  }
}

TEST(HomeSignInFailureSheetModelTest, TheReportDraftCarriesTheDiagnosisAtTheHomeSignInStage) {
  const auto draft = homeSignInFailureDraft(timedOut(), WayfernLanguage::english);
  EXPECT_EQ(draft.category, "account");
  EXPECT_NE(draft.details.find("Failure stage: login.corvane.home"), std::string::npos) << draft.details;
  EXPECT_NE(draft.details.find("The sign-in in the browser took too long.\n\nauthentication / callbackTimedOut"),
            std::string::npos)
      << draft.details;
  EXPECT_EQ(draft.id, homeSignInFailureDraft(timedOut(), WayfernLanguage::english).id);
}

}  // namespace
}  // namespace wayfern
