// The page function's answers a live page gives only when something in it misbehaves: each read as the
// failure that says how far the selection got.
#include <gtest/gtest.h>

#include "browser_provider/page_operations/native_select/select_execution.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using SelectKind = BrowserPageSelectFailureKind;

BrowserPageSelectBinding twoResolved() {
  BrowserPageSelectBinding select;
  select.control = {.multiple = true, .required = false, .visible = true, .options = {}};
  for (std::int64_t index = 0; index < 4; ++index) {
    select.control.options.push_back(
        {.index = index, .value = "v", .label = "l", .disabled = false, .selected = false});
  }
  select.resolvedOptions = {select.control.options[1], select.control.options[3]};
  return select;
}

TEST(SelectDispatchOutcome, ReportsHowFarTheSelectionGot) {
  struct Case {
    const char* name;
    const char* outcome;
    std::optional<SelectKind> kind;  // none: success
    const char* evidence;
    bool selection, input, change;
  };
  const char* unverified = "exact selected option indexes or events were not verified";
  const Case cases[] = {
      {"verified", R"({"status":"succeeded","selectionDispatched":true,"inputEventDispatched":true,
         "changeEventDispatched":true,"verified":true,"selectedIndexes":[1,3]})",
       std::nullopt, "", true, true, true},
      {"an unsigned index counts", R"({"status":"succeeded","selectionDispatched":true,"inputEventDispatched":true,
         "changeEventDispatched":true,"verified":true,"selectedIndexes":[1,18446744073709551615,3]})",
       std::nullopt, "", true, true, true},
      {"other indexes", R"({"status":"succeeded","selectionDispatched":true,"inputEventDispatched":true,
         "changeEventDispatched":true,"verified":true,"selectedIndexes":[3,1]})",
       SelectKind::selectionVerificationFailed, unverified, true, true, true},
      {"a fractional index is dropped", R"({"status":"succeeded","selectionDispatched":true,
         "inputEventDispatched":true,"changeEventDispatched":true,"verified":true,"selectedIndexes":[1,3.0]})",
       SelectKind::selectionVerificationFailed, unverified, true, true, true},
      {"no change event", R"({"status":"succeeded","selectionDispatched":true,"inputEventDispatched":true,
         "changeEventDispatched":"yes","verified":true,"selectedIndexes":[1,3]})",
       SelectKind::selectionVerificationFailed, unverified, true, true, false},
      {"refused before writing", R"({"status":"failed","evidence":"approved select option count changed"})",
       SelectKind::targetChangedBeforeDispatch, "approved select option count changed", false, false, false},
      {"written without a status", R"({"selectionDispatched":true})", SelectKind::selectionVerificationFailed,
       "select action returned an invalid terminal state", true, false, false},
      {"nothing said at all", R"({"status":7})", SelectKind::targetChangedBeforeDispatch,
       "select action returned an invalid terminal state", false, false, false},
  };
  for (const auto& c : cases) {
    const auto outcome = testJSON(c.outcome);
    const auto checked = checkSelectDispatchOutcome(*outcome.ifObject(), twoResolved());
    if (!c.kind) {
      EXPECT_TRUE(checked) << c.name;
      continue;
    }
    ASSERT_FALSE(checked) << c.name;
    const auto& payload = checked.error().payloadAs<SelectFailurePayload>();
    EXPECT_EQ(payload.kind, *c.kind) << c.name;
    EXPECT_EQ(payload.evidence, c.evidence) << c.name;
    EXPECT_EQ(payload.selectionDispatched, c.selection) << c.name;
    EXPECT_EQ(payload.inputEventDispatched, c.input) << c.name;
    EXPECT_EQ(payload.changeEventDispatched, c.change) << c.name;
  }
}

TEST(SelectDispatchOutcome, ExpectationCarriesTheApprovedCatalogAndPositions) {
  const auto expected = selectExpectationJSON(twoResolved());
  EXPECT_EQ(*expected.find("multiple"), foundation::Json(true));
  EXPECT_EQ(expected.find("options")->ifArray()->size(), 4u);
  EXPECT_EQ(*expected.find("selectedIndexes"), (foundation::Json(foundation::JsonArray{1, 3})));
}

}  // namespace
}  // namespace browser_provider
