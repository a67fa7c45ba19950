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
using binding_testing::kDocumentJSON;
using binding_testing::kElementBindingJSON;
using binding_testing::kTargetJSON;

std::string withSharedJSON(std::string text) {
  for (const auto& [name, value] : {std::pair{"$ELEMENT", kElementBindingJSON}, {"$TARGET", kTargetJSON},
                                    {"$DOCUMENT", kDocumentJSON}}) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
      text.replace(at, std::string_view(name).size(), value);
    }
  }
  return text;
}

BrowserPageFillControlBinding passwordInputControl() { return {BrowserPageFillControlKind::input, "INPUT", "password", 64, true}; }

BrowserPagePointerMoveBinding pointerMoveBinding() {
  return {bindingTarget(), bindingDocument(), {10.5, 20.25}, 8, std::nullopt, std::nullopt, false, false};
}

TEST(BrowserPageBindingRendering, EachBindingRendersItsMembersAndLeavesOutAbsentOnes) {
  BrowserPagePointerMoveBinding wheelAtCenter = pointerMoveBinding();
  wheelAtCenter.scrollDelta = BrowserPageScrollDelta{0.0, 240.5};
  wheelAtCenter.usesViewportCenter = true;
  BrowserPagePointerMoveBinding explicitWheel = wheelAtCenter;
  explicitWheel.usesViewportCenter = false;
  BrowserPagePointerMoveBinding drag = pointerMoveBinding();
  drag.dragPath = std::vector<BrowserPageScrollPoint>{{10.5, 20.25}, {30.5, 40.5}};
  drag.validateDragPathInViewport = true;

  struct Case {
    const char* name;
    std::function<foundation::Json()> render;
    std::string expected;
  };
  const Case cases[] = {
      {"password fill keeps the value",
       [] { return BrowserPageFillBinding{elementBinding(), passwordInputControl(), "hunter2", BrowserPageFillMode::replace}.jsonValue(); },
       R"({"element":$ELEMENT,"control":{"kind":"input","nodeName":"INPUT","inputType":"password","maximumLength":64,)"
       R"("sensitive":true},"value":"hunter2","mode":"replace"})"},
      {"textarea without maximum length",
       [] { return BrowserPageFillControlBinding{BrowserPageFillControlKind::textarea, "TEXTAREA", {}, {}, false}.jsonValue(); },
       R"({"kind":"textarea","nodeName":"TEXTAREA","sensitive":false})"},
      {"contenteditable",
       [] { return BrowserPageFillControlBinding{BrowserPageFillControlKind::contentEditable, "DIV", {}, {}, false}.jsonValue(); },
       R"({"kind":"contentEditable","nodeName":"DIV","sensitive":false})"},
      {"press of Space without modifiers at the current focus",
       [] {
         return BrowserPagePressBinding{bindingTarget(), BrowserPagePressCurrentFocusBinding{bindingDocument()},
                                        BrowserPagePressKey::space, {}}
             .jsonValue();
       },
       R"({"target":$TARGET,"sourceDocument":$DOCUMENT,"pressTarget":{"kind":"currentFocus"},"key":"Space","modifiers":[]})"},
      {"press of Enter with Shift on an element",
       [] {
         return BrowserPagePressBinding{bindingTarget(), elementBinding(), BrowserPagePressKey::enter,
                                        {BrowserPagePressModifier::shift}}
             .jsonValue();
       },
       R"({"target":$TARGET,"sourceDocument":$DOCUMENT,"pressTarget":{"kind":"element","element":$ELEMENT},)"
       R"("key":"Enter","modifiers":["Shift"]})"},
      {"viewport scroll",
       [] {
         return BrowserPageScrollBinding{bindingTarget(), BrowserPageScrollViewportBinding{bindingDocument()},
                                         BrowserPageScrollDirection::down, 1.5}
             .jsonValue();
       },
       R"({"target":$TARGET,"sourceDocument":$DOCUMENT,"scrollTarget":{"kind":"viewport"},"direction":"down","pages":1.5})"},
      {"point scroll",
       [] {
         return BrowserPageScrollBinding{bindingTarget(), BrowserPageScrollPointBinding{bindingDocument(), {5.5, 6.5}},
                                         BrowserPageScrollDirection::left, 2.0}
             .jsonValue();
       },
       R"({"target":$TARGET,"sourceDocument":$DOCUMENT,"scrollTarget":{"kind":"point","point":{"x":5.5,"y":6.5}},)"
       R"("direction":"left","pages":2.0})"},
      {"element scroll takes the element's document",
       [] { return BrowserPageScrollBinding{bindingTarget(), elementBinding(), BrowserPageScrollDirection::up, 0.5}.jsonValue(); },
       R"({"target":$TARGET,"sourceDocument":$DOCUMENT,"scrollTarget":{"kind":"element","element":$ELEMENT},)"
       R"("direction":"up","pages":0.5})"},
      {"pointer move", [] { return pointerMoveBinding().jsonValue(); },
       R"({"target":$TARGET,"sourceDocument":$DOCUMENT,"point":{"x":10.5,"y":20.25},"modifiers":8})"},
      {"wheel at the viewport centre", [=] { return wheelAtCenter.jsonValue(); },
       R"({"target":$TARGET,"sourceDocument":$DOCUMENT,"point":{"x":10.5,"y":20.25},"modifiers":8,)"
       R"("scrollDelta":{"x":0.0,"y":240.5},"pointSource":"viewportCenter"})"},
      {"explicit wheel", [=] { return *explicitWheel.jsonValue().find("pointSource"); }, R"("explicit")"},
      {"drag", [=] { return drag.jsonValue(); },
       R"({"target":$TARGET,"sourceDocument":$DOCUMENT,"point":{"x":10.5,"y":20.25},"modifiers":8,)"
       R"("dragPath":[{"x":10.5,"y":20.25},{"x":30.5,"y":40.5}],"validateDragPathInViewport":true})"},
      {"double click",
       [] {
         return BrowserPagePointerClickBinding{bindingTarget(), bindingDocument(), {1.5, 2.5},
                                               BrowserPagePointerButton::left, 0, 2}
             .jsonValue();
       },
       R"({"target":$TARGET,"sourceDocument":$DOCUMENT,"point":{"x":1.5,"y":2.5},"button":"left","modifiers":0,"clickCount":2})"},
      {"select",
       [] {
         const BrowserPageSelectOptionState b{1, "b", "Bravo", false, true};
         return BrowserPageSelectBinding{elementBinding(),
                                         {true, false, true, {{0, "a", "Alpha", true, false}, b}},
                                         {BrowserPageSelectOptionByValue{"b"}, BrowserPageSelectOptionByIndex{1},
                                          BrowserPageSelectOptionByLabel{"Bravo"}},
                                         {b}}
             .jsonValue();
       },
       R"({"element":$ELEMENT,"control":{"nodeName":"select","multiple":true,"required":false,"visible":true,)"
       R"("options":[{"index":0,"value":"a","label":"Alpha","disabled":true,"selected":false},)"
       R"({"index":1,"value":"b","label":"Bravo","disabled":false,"selected":true}]},)"
       R"("requestedOptions":[{"kind":"value","value":"b"},{"kind":"index","index":1},{"kind":"label","label":"Bravo"}],)"
       R"("resolvedOptions":[{"index":1,"value":"b","label":"Bravo","disabled":false,"selected":true}]})"},
      {"set checked without frame scope, mixed state",
       [] {
         return BrowserPageSetCheckedBinding{std::nullopt,
                                             bindingTarget(),
                                             bindingJSON(R"({"kind":"role","role":"checkbox"})"),
                                             bindingDocument(),
                                             "checkbox",
                                             "Subscribe",
                                             {BrowserPageCheckedControlKind::ariaCheckbox, false, "mixed", false, false, true},
                                             true,
                                             false,
                                             3000}
             .jsonValue();
       },
       R"({"frameScope":null,"target":$TARGET,"locator":{"kind":"role","role":"checkbox"},"mainFrame":$DOCUMENT,)"
       R"("matchedRole":"checkbox","matchedName":"Subscribe","control":{"kind":"ariaCheckbox","checked":false,)"
       R"("rawChecked":"mixed","nativeIndeterminate":false,"disabled":false,"visible":true},"checked":true,)"
       R"("force":false,"timeoutMilliseconds":3000})"},
      {"empty text input",
       [] { return BrowserPageTextInputBinding{bindingTarget(), bindingDocument(), ""}.jsonValue(); },
       R"({"target":$TARGET,"sourceDocument":$DOCUMENT,"text":""})"},
  };
  for (const Case& test : cases) {
    const foundation::Json rendered = test.render();
    EXPECT_EQ(rendered, bindingJSON(withSharedJSON(test.expected))) << test.name << ": " << encodedData(rendered).value_or("?");
  }
}

}  // namespace
}  // namespace browser_provider
