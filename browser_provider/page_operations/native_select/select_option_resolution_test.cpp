#include "browser_provider/page_operations/native_select/select_option_resolution.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace browser_provider {
namespace {

using Options = std::vector<BrowserPageSelectOptionState>;
using Requests = std::vector<BrowserPageSelectOptionRequest>;
using SelectKind = BrowserPageSelectFailureKind;

BrowserPageSelectOptionState option(std::int64_t index, std::string value, std::string label, bool disabled = false) {
  return {
      .index = index, .value = std::move(value), .label = std::move(label), .disabled = disabled, .selected = false};
}

// Six options; option 3 repeats option 0's value, option 5 is disabled.
Options catalog() {
  return {option(0, "s", "Small"),
          option(1, "m", "Medium"),
          option(2, "l", "Large"),
          option(3, "s", "Small again"),
          option(4, "caf\u00e9", "Caf\u00e9"),
          option(5, "x", "Gone", true)};
}

BrowserPageSelectOptionRequest byValue(std::string value) { return BrowserPageSelectOptionByValue{std::move(value)}; }
BrowserPageSelectOptionRequest byLabel(std::string label) { return BrowserPageSelectOptionByLabel{std::move(label)}; }
BrowserPageSelectOptionRequest byIndex(std::int64_t index) { return BrowserPageSelectOptionByIndex{index}; }

TEST(SelectOptionResolution, MatchesByValueLabelAndIndexInTheControlsOrder) {
  struct Case {
    const char* name;
    bool multiple;
    Requests requested;
    std::vector<std::int64_t> resolved;
  };
  const Case cases[] = {
      {"a single select takes one option by value", false, {byValue("m")}, {1}},
      {"by label", false, {byLabel("Large")}, {2}},
      {"by index", false, {byIndex(2)}, {2}},
      {"a single select ignores requests that match nothing", false, {byLabel("Medium"), byValue("none")}, {1}},
      {"a single select takes the first option in the control's order", false, {byIndex(4), byIndex(2)}, {2}},
      {"a value two options share selects the first of them", true, {byValue("s")}, {0}},
      {"two requests for one option select it once", true, {byIndex(2), byLabel("Large")}, {2}},
      {"the result follows the control, not the request", true, {byIndex(4), byValue("m")}, {1, 4}},
      {"canonically equivalent text matches", false, {byLabel("Cafe\u0301")}, {4}},
  };
  for (const auto& c : cases) {
    const auto resolved = resolveRequestedSelectOptions(c.requested, c.multiple, catalog());
    ASSERT_TRUE(resolved) << c.name << ": " << resolved.error().code();
    std::vector<std::int64_t> indexes;
    for (const auto& state : *resolved) indexes.push_back(state.index);
    EXPECT_EQ(indexes, c.resolved) << c.name;
  }
  const auto copied = resolveRequestedSelectOptions({byValue("m")}, false, catalog());
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->front(), catalog()[1]);
}

TEST(SelectOptionResolution, RefusesMissingAndDisabledOptionsWithTheirTexts) {
  struct Case {
    const char* name;
    bool multiple;
    Requests requested;
    Options options;
    SelectKind kind;
    const char* evidence;
  };

  const char* missing = "one or more requested options were not found";
  const Case cases[] = {
      {"no options at all", false, {byIndex(0)}, {}, SelectKind::optionNotFound, missing},
      {"no requests", true, {}, catalog(), SelectKind::optionNotFound, missing},
      {"a multiple select with a request left over",
       true,
       {byValue("m"), byValue("none")},
       catalog(),
       SelectKind::optionNotFound,
       missing},
      {"letter case matters", false, {byLabel("small")}, catalog(), SelectKind::optionNotFound, missing},
      {"nothing is trimmed", false, {byLabel(" Small")}, catalog(), SelectKind::optionNotFound, missing},
      {"an index past the end", false, {byIndex(6)}, catalog(), SelectKind::optionNotFound, missing},
      {"a disabled option names its own position",
       true,
       {byLabel("Gone"), byIndex(0)},
       catalog(),
       SelectKind::optionDisabled,
       "requested option at index 5 is disabled"},
      {"a single select refuses a disabled first match",
       false,
       {byValue("x")},
       catalog(),
       SelectKind::optionDisabled,
       "requested option at index 5 is disabled"},
  };
  for (const auto& c : cases) {
    const auto resolved = resolveRequestedSelectOptions(c.requested, c.multiple, c.options);
    ASSERT_FALSE(resolved) << c.name;
    ASSERT_EQ(resolved.error().kind(), BrowserProgramFailure::Case::pageSelectFailed) << c.name;
    const auto& payload = resolved.error().payloadAs<SelectFailurePayload>();
    EXPECT_EQ(payload.kind, c.kind) << c.name;
    EXPECT_EQ(payload.evidence, c.evidence) << c.name;
    EXPECT_FALSE(payload.selectionDispatched || payload.inputEventDispatched || payload.changeEventDispatched)
        << c.name;
  }
}

}  // namespace
}  // namespace browser_provider
