#include <gtest/gtest.h>

#include <functional>

#include "browser_provider/approvals/bindings/binding_fixtures.hpp"
#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_press_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_scroll_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_set_checked_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_text_input_binding.hpp"

namespace browser_provider {
namespace {

using binding_testing::bindingDocument;
using binding_testing::bindingTarget;
using binding_testing::elementBinding;
using binding_testing::bindingJSON;

// Each case changes one thing of a binding and says whether the result still equals the original.
template <class Binding>
struct BindingChange {
  const char* name;
  std::function<void(Binding&)> apply;
  bool equal;
};

template <class Binding>
void expectBindingEqualities(const Binding& original, std::initializer_list<BindingChange<Binding>> changes) {
  for (const BindingChange<Binding>& change : changes) {
    Binding changed = original;
    change.apply(changed);
    EXPECT_EQ(original == changed, change.equal) << change.name;
    EXPECT_EQ(changed == original, change.equal) << change.name;
  }
}

TEST(BrowserPageBindingEquality, FillBindingsCompareElementControlValueAndMode) {
  const BrowserPageFillBinding fill{elementBinding(),
                                    {BrowserPageFillControlKind::input, "INPUT", "text", 10, false},
                                    "Cafe\u0301",
                                    BrowserPageFillMode::replace};
  expectBindingEqualities<BrowserPageFillBinding>(
      fill, {{"value in composed form", [](auto& b) { b.value = "Caf\u00e9"; }, true},
             {"reloaded document", [](auto& b) { b.element.mainFrame.loaderID = "L2"; }, false},
             {"maximum length changed by the page", [](auto& b) { b.control.maximumLength = 11; }, false},
             {"maximum length removed", [](auto& b) { b.control.maximumLength.reset(); }, false},
             {"input type", [](auto& b) { b.control.inputType = "email"; }, false},
             {"sensitivity", [](auto& b) { b.control.sensitive = true; }, false},
             {"mode", [](auto& b) { b.mode = BrowserPageFillMode::append; }, false},
             {"value", [](auto& b) { b.value = "Cafe"; }, false}});
}

TEST(BrowserPageBindingEquality, PressBindingsCompareTargetCaseKeyAndModifiers) {
  const BrowserPagePressBinding focus{bindingTarget(), BrowserPagePressCurrentFocusBinding{bindingDocument()},
                                      BrowserPagePressKey::enter, {}};
  expectBindingEqualities<BrowserPagePressBinding>(
      focus,
      {{"recorded before a reload",
        [](auto& b) { std::get<BrowserPagePressCurrentFocusBinding>(b.pressTarget).mainFrame.loaderID = "L2"; }, false},
       {"element instead of the focus", [](auto& b) { b.pressTarget = elementBinding(); }, false},
       {"key", [](auto& b) { b.key = BrowserPagePressKey::tab; }, false},
       {"Shift", [](auto& b) { b.modifiers = {BrowserPagePressModifier::shift}; }, false},
       {"tab", [](auto& b) { b.target.tabID = 9; }, false}});
}

TEST(BrowserPageBindingEquality, ScrollAndPointerBindingsComparePositionsAndDocuments) {
  const BrowserPageScrollBinding scroll{bindingTarget(), elementBinding(), BrowserPageScrollDirection::down, 1};
  expectBindingEqualities<BrowserPageScrollBinding>(
      scroll, {{"pages 1.5", [](auto& b) { b.pages = 1.5; }, false},
               {"direction", [](auto& b) { b.direction = BrowserPageScrollDirection::up; }, false},
               {"viewport of the same document",
                [](auto& b) { b.scrollTarget = BrowserPageScrollViewportBinding{bindingDocument()}; }, false},
               {"element of a located snapshot",
                [](auto& b) {
                  std::get<BrowserPageActionElementBinding>(b.scrollTarget).resolutionKind =
                      BrowserPageActionElementResolutionKind::locator;
                },
                false}});

  const BrowserPagePointerMoveBinding wheel{bindingTarget(), bindingDocument(), {1, 2}, 0, BrowserPageScrollDelta{0, 100},
                                            std::nullopt, false, true};
  expectBindingEqualities<BrowserPagePointerMoveBinding>(
      wheel, {{"explicit point source", [](auto& b) { b.usesViewportCenter = false; }, false},
              {"no delta", [](auto& b) { b.scrollDelta.reset(); }, false},
              {"empty drag path", [](auto& b) { b.dragPath = std::vector<BrowserPageScrollPoint>{}; }, false},
              {"delta", [](auto& b) { b.scrollDelta->y = 101; }, false},
              {"document URL", [](auto& b) { b.sourceDocument.url = "https://shop.example/"; }, false},
              {"modifiers", [](auto& b) { b.modifiers = kPointerModifierAlt | kPointerModifierShift; }, false},
              {"negative zero delta", [](auto& b) { b.scrollDelta->x = -0.0; }, true}});

  const BrowserPagePointerClickBinding click{bindingTarget(), bindingDocument(), {1, 2}, BrowserPagePointerButton::left,
                                             0, 1};
  expectBindingEqualities<BrowserPagePointerClickBinding>(
      click, {{"double click", [](auto& b) { b.clickCount = 2; }, false},
              {"button", [](auto& b) { b.button = BrowserPagePointerButton::middle; }, false},
              {"point", [](auto& b) { b.point.x = 1.5; }, false},
              {"loader", [](auto& b) { b.sourceDocument.loaderID = "L9"; }, false}});
}

TEST(BrowserPageBindingEquality, SelectBindingsCompareCatalogueRequestsAndResolvedOptions) {
  const BrowserPageSelectOptionState b{1, "b", "Bravo", false, false};
  const BrowserPageSelectBinding select{elementBinding(),
                                        {false, true, true, {{0, "a", "Alpha", false, true}, b}},
                                        {BrowserPageSelectOptionByValue{"1"}},
                                        {b}};
  expectBindingEqualities<BrowserPageSelectBinding>(
      select,
      {{"index instead of the same text", [](auto& s) { s.requestedOptions = {BrowserPageSelectOptionByIndex{1}}; }, false},
       {"label instead of value", [](auto& s) { s.requestedOptions = {BrowserPageSelectOptionByLabel{"1"}}; }, false},
       {"option disabled since", [](auto& s) { s.control.options[1].disabled = true; }, false},
       {"selection moved", [](auto& s) { s.control.options[0].selected = false; }, false},
       {"another option resolved", [](auto& s) { s.resolvedOptions = {s.control.options[0]}; }, false},
       {"multiple", [](auto& s) { s.control.multiple = true; }, false},
       {"label case", [](auto& s) { s.control.options[1].label = "bravo"; }, false}});
  EXPECT_TRUE(selectedOptionStates({b, b}).empty());
  EXPECT_EQ(selectedOptionStates(select.control.options), (std::vector<BrowserPageSelectOptionState>{{0, "a", "Alpha", false, true}}));
}

TEST(BrowserPageBindingEquality, SetCheckedBindingsComparePlansAsJSONValues) {
  const BrowserPageSetCheckedBinding setChecked{std::nullopt,
                                                bindingTarget(),
                                                bindingJSON(R"({"kind":"role","role":"checkbox","name":"Caf\u00e9"})"),
                                                bindingDocument(),
                                                "checkbox",
                                                "Subscribe",
                                                {BrowserPageCheckedControlKind::nativeCheckbox, false, "false", false, false, true},
                                                true,
                                                false,
                                                3000};
  expectBindingEqualities<BrowserPageSetCheckedBinding>(
      setChecked,
      {{"plan members in another order",
        [](auto& b) { b.locator = bindingJSON(R"({"name":"Caf\u00e9","role":"checkbox","kind":"role"})"); }, true},
       {"plan text in another normal form",
        [](auto& b) { b.locator = bindingJSON(R"({"kind":"role","role":"checkbox","name":"Cafe\u0301"})"); }, true},
       {"plan", [](auto& b) { b.locator = bindingJSON(R"({"kind":"role","role":"switch","name":"Caf\u00e9"})"); }, false},
       {"frame scope present", [](auto& b) { b.frameScope = BrowserLocatorFrameScope{}; }, false},
       {"raw state mixed", [](auto& b) { b.control.rawChecked = "mixed"; }, false},
       {"indeterminate", [](auto& b) { b.control.nativeIndeterminate = true; }, false},
       {"force", [](auto& b) { b.force = true; }, false},
       {"time-out", [](auto& b) { b.timeoutMilliseconds = 0; }, false},
       {"matched name", [](auto& b) { b.matchedName = "Unsubscribe"; }, false}});
}

TEST(BrowserPageBindingEquality, TextInputBindingsCompareTargetDocumentAndText) {
  const BrowserPageTextInputBinding input{bindingTarget(), bindingDocument(), "hello"};
  expectBindingEqualities<BrowserPageTextInputBinding>(
      input, {{"reloaded", [](auto& b) { b.sourceDocument.loaderID = "L2"; }, false},
              {"text", [](auto& b) { b.text = "hello "; }, false},
              {"connection", [](auto& b) { b.target.connectionID = "connection-2"; }, false}});
}

}  // namespace
}  // namespace browser_provider
