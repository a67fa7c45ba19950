// The role library in Debian's chromium: each fixture page of roles/ marks elements with the role and name
// they must have (data-role, data-name; data-hidden for those left out of the accessibility tree); the library
// must give exactly those, and chromium's own accessibility tree must agree but for the few names it spells
// its own way. The role query runs on a page of buttons, regular expressions, hidden and shadow content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "browser_provider/locator/page_scripts/role_library/locator_role_library_text.hpp"
#include "browser_provider/locator/page_scripts/role_library/testing/role_library_tab.hpp"
#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

std::string literal(const std::string& text) { return *foundation::writeJson(Json(text)); }

// Chromium's words for what the roles call otherwise, or for elements the roles leave without one.
const std::map<std::string, std::string, std::less<>> kChromiumRoleWords = {
    {"image", "img"}, {"generic", ""}, {"ColorWell", ""}, {"LabelText", ""}, {"DescriptionList", ""},
    {"sectionheader", ""}, {"sectionfooter", ""}, {"Section", ""}, {"DisclosureTriangle", ""},
    {"MenuListPopup", ""}, {"MenuListOption", "option"}, {"RootWebArea", ""}, {"Legend", ""},
    {"Figcaption", ""}, {"Canvas", ""}, {"Abbr", ""}, {"mark", ""}, {"MathMLMath", "math"},
    {"MathMLIdentifier", ""},
};

// Where chromium's tree answers otherwise: on purpose, a form with no name is no landmark and a figure is named
// by its caption; out of the library's reach, a role set through ElementInternals.
struct KnownDifference {
  std::string_view id;
  std::string_view chromiumRole;
  std::optional<std::string_view> chromiumName;
};
const std::vector<KnownDifference> kKnownDifferences = {
    {"plain-form", "form", std::nullopt},
    {"figure", "figure", ""},
    {"internals-button", "button", "Internal"},
};

// The role chromium's tree gives, in the library's words; "none" is its word for both presentational roles,
// "generic" for a role attribute's and for what the library leaves without a role.
std::string inLibraryWords(const std::string& chromiumRole, const std::string& ours) {
  if (chromiumRole == "none" && (ours == "none" || ours == "presentation")) return ours;
  if (chromiumRole == "generic" && ours == "generic") return ours;
  const auto word = kChromiumRoleWords.find(chromiumRole);
  return word == kChromiumRoleWords.end() ? chromiumRole : word->second;
}

class RoleLibraryPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto started = testing::RolePagesBrowser::start();
    ASSERT_TRUE(started) << started.error();
    browser_ = started->release();
  }
  static void TearDownTestSuite() {
    delete browser_;
    browser_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(browser_, nullptr); }

  // Shows roles/<page> in a new tab, the one before it closed.
  void open(const std::string& page) {
    tab_.reset();
    auto opened = browser_->open(page);
    ASSERT_TRUE(opened) << opened.error();
    tab_.emplace(std::move(*opened));
  }
  Json evaluate(const std::string& expression) { return tab_->evaluate(expression); }

  // Object ids of the page's elements that carry `attribute` (every element for ""), open shadow trees included.
  std::vector<std::string> markedElements(const std::string& attribute) {
    const auto expression = "(() => { const found = []; const walk = (root) => { for (const e of "
                            "root.querySelectorAll('*')) { if ('" + attribute + "' === '' || e.hasAttribute('" +
                            attribute + "')) found.push(e); if (e.shadowRoot) walk(e.shadowRoot); } }; "
                            "walk(document); return found; })()";
    auto list = tab_->command("Runtime.evaluate", JsonObject{{"expression", expression}});
    std::vector<std::string> ids;
    if (!list) return ids;
    auto properties = tab_->command("Runtime.getProperties",
                                    JsonObject{{"objectId", *list->find("result")->findString("objectId")},
                                               {"ownProperties", true}});
    if (!properties) return ids;
    for (const auto& property : *properties->find("result")->ifArray()) {
      const auto* value = property.find("value");
      const auto* name = property.findString("name");
      if (value && name && !name->empty() && std::isdigit(static_cast<unsigned char>(name->front())) &&
          value->findString("objectId")) {
        ids.push_back(*value->findString("objectId"));
      }
    }
    return ids;
  }

  Json callOn(const std::string& objectID, const std::string& function) {
    auto answer = tab_->command("Runtime.callFunctionOn", JsonObject{{"objectId", objectID},
                                                                     {"functionDeclaration", function},
                                                                     {"returnByValue", true}});
    if (!answer) return JsonObject{{"failed", answer.error()}};
    const auto* value = answer->find("result")->find("value");
    return value ? *value : Json();
  }

  static inline testing::RolePagesBrowser* browser_ = nullptr;
  std::optional<testing::RoleLibraryTab> tab_;
};

struct AXReading {
  std::string role;
  std::string name;
  bool hidden = false;
};

std::string textOf(const Json* value) {
  if (!value) return {};
  const auto* inner = value->find("value");
  return inner && inner->ifString() ? *inner->ifString() : std::string();
}

// Chromium leaves hidden content out for these reasons; others ("uninteresting") only prune its tree.
bool hiddenReason(const Json& node) {
  static const std::set<std::string, std::less<>> kReasons = {"ariaHiddenElement", "ariaHiddenSubtree", "notRendered",
                                                              "notVisible", "inertElement", "inertSubtree"};
  const auto* reasons = node.find("ignoredReasons");
  if (!reasons || !reasons->ifArray()) return false;
  for (const auto& reason : *reasons->ifArray()) {
    const auto* reasonName = reason.findString("name");
    if (reasonName && kReasons.contains(*reasonName)) return true;
  }
  return false;
}

std::string normalized(std::string text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
      space = !out.empty();
    } else {
      if (space) out += ' ';
      space = false;
      out += c;
    }
  }
  return out;
}

// The pages of marked elements: roles/check_*.html.
std::vector<std::string> checkedPages() {
  std::vector<std::string> pages;
  for (const auto& entry : std::filesystem::directory_iterator(testing::RolePagesBrowser::pagesFolder())) {
    if (entry.path().filename().string().starts_with("check_")) pages.push_back(entry.path().filename().string());
  }
  std::ranges::sort(pages);
  return pages;
}

TEST_F(RoleLibraryPage, RolesNamesAndHiddenStateMatchTheFixturesAndChromiumsTree) {
  const auto pages = checkedPages();
  ASSERT_FALSE(pages.empty());
  for (const auto& page : pages) {
    SCOPED_TRACE(page);
    open(page);
    ASSERT_TRUE(tab_->command("Accessibility.enable", JsonObject{}));
    const auto elements = markedElements("data-role");
    EXPECT_FALSE(elements.empty());
    for (const auto& element : elements) {
      const auto ours = callOn(element, R"(function () {
        const role = roleLibrary.role(this);
        return { id: this.id, role, name: roleLibrary.name(this), expectedRole: this.dataset.role,
                 expectedName: this.dataset.name ?? null, hidden: this.hasAttribute("data-hidden"),
                 listed: roleLibrary.queryAll(document, role).includes(this) };
      })");
      ASSERT_TRUE(ours.findString("id")) << *foundation::writeJson(ours);
      const auto id = *ours.findString("id");
      SCOPED_TRACE(id);
      // Role and name are texts whatever the page holds.
      ASSERT_TRUE(ours.findString("role") && ours.findString("name")) << *foundation::writeJson(ours);
      const bool expectedHidden = *ours.find("hidden")->ifBool();
      EXPECT_EQ(*ours.findString("role"), *ours.findString("expectedRole"));
      if (ours.findString("expectedName")) {
        EXPECT_EQ(*ours.findString("name"), *ours.findString("expectedName"));
      }
      if (!ours.findString("role")->empty()) {
        EXPECT_EQ(*ours.find("listed")->ifBool(), !expectedHidden);
      }

      auto tree = tab_->command("Accessibility.getPartialAXTree",
                                JsonObject{{"objectId", element}, {"fetchRelatives", false}});
      ASSERT_TRUE(tree) << tree.error();
      const auto& node = tree->find("nodes")->ifArray()->front();
      AXReading chromium{textOf(node.find("role")), normalized(textOf(node.find("name"))), hiddenReason(node)};
      EXPECT_EQ(chromium.hidden, expectedHidden) << "chromium's role " << chromium.role;
      if (expectedHidden) continue;
      const auto& expectedRole = *ours.findString("expectedRole");
      const auto* expectedName = ours.findString("expectedName");
      const auto known = std::ranges::find(kKnownDifferences, id, &KnownDifference::id);
      if (known != kKnownDifferences.end()) {
        EXPECT_EQ(chromium.role, known->chromiumRole);
        if (known->chromiumName) {
          EXPECT_EQ(chromium.name, *known->chromiumName);
        }
        continue;
      }
      EXPECT_EQ(inLibraryWords(chromium.role, expectedRole), expectedRole) << "chromium's role " << chromium.role;
      if (expectedName && !*node.find("ignored")->ifBool()) {
        EXPECT_EQ(chromium.name, *expectedName);
      }
    }
  }
}

// Beyond the marked elements: every element of the fixture pages that chromium's tree keeps has the role the
// tree gives it and is found by the role query of that role, and the widgets programs look for most have the
// tree's name too.
TEST_F(RoleLibraryPage, EveryElementChromiumKeepsHasItsRoleIsFoundByItAndWidgetsHaveItsName) {
  static const std::set<std::string, std::less<>> kNamedRoles = {
      "button", "link", "textbox", "checkbox", "radio", "combobox", "option", "tab", "menuitem", "heading",
      "switch", "slider", "spinbutton", "searchbox", "listbox", "img"};
  for (const auto& page : checkedPages()) {
    SCOPED_TRACE(page);
    open(page);
    ASSERT_TRUE(tab_->command("Accessibility.enable", JsonObject{}));
    for (const auto& element : markedElements("")) {
      const auto ours = callOn(element, R"(function () {
        const role = roleLibrary.role(this);
        return { tag: this.localName, id: this.id, role, name: roleLibrary.name(this),
                 listed: role !== "" && roleLibrary.queryAll(document, role).includes(this) };
      })");
      ASSERT_TRUE(ours.findString("role") && ours.findString("name")) << *foundation::writeJson(ours);
      auto tree = tab_->command("Accessibility.getPartialAXTree",
                                JsonObject{{"objectId", element}, {"fetchRelatives", false}});
      ASSERT_TRUE(tree) << tree.error();
      const auto& node = tree->find("nodes")->ifArray()->front();
      // Nodes the tree prunes (hidden or of no interest to it) carry no role of theirs.
      if (*node.find("ignored")->ifBool() || !node.find("role")) continue;
      const auto id = *ours.findString("id");
      if (std::ranges::find(kKnownDifferences, id, &KnownDifference::id) != kKnownDifferences.end()) continue;
      const auto chromiumRole = textOf(node.find("role"));
      const auto& role = *ours.findString("role");
      SCOPED_TRACE(*ours.findString("tag") + "#" + id);
      EXPECT_EQ(inLibraryWords(chromiumRole, role), role) << "chromium's role " << chromiumRole;
      // What the tree shows, the role query finds.
      EXPECT_EQ(*ours.find("listed")->ifBool(), !role.empty());
      if (kNamedRoles.contains(role)) {
        EXPECT_EQ(normalized(textOf(node.find("name"))), *ours.findString("name"));
      }
    }
  }
}

struct QueryCase {
  std::string scope;  // an element id, or empty for the document
  std::string selector;
  std::vector<std::string> ids;  // the ids found, in order
};

TEST_F(RoleLibraryPage, RoleQueryFindsVisibleMatchesTreeByTree) {
  open("query.html");
  const std::vector<QueryCase> cases = {
      {"", "button",
       {"save", "save-all", "SAVE", "spaced", "slashes", "quoted", "light", "shadow-save", "nested-shadow"}},
      {"", R"(button[name="Save"s])", {"save", "shadow-save"}},
      {"", R"(button[name="save"i])", {"save", "save-all", "SAVE", "spaced", "shadow-save"}},
      {"", R"(button[name="  Save   all "s])", {"save-all"}},
      {"", R"(button[name="Save  everything"s])", {"spaced"}},
      {"", R"(button[name=/^save$/i])", {"save", "SAVE", "shadow-save"}},
      {"", R"(button[name=/a\/b]c/])", {"slashes"}},
      {"", R"(button[name=/^A\/B\]C$/i])", {"slashes"}},
      {"", R"(button[name="a/b]c"s])", {"slashes"}},
      {"", R"(button[name="\"quoted\" [1]"s])", {"quoted"}},
      {"", R"(button[name=/ave/g])", {"save", "save-all", "spaced", "shadow-save"}},
      {"", "link", {"home"}},
      {"", R"(checkbox[name="Remember me"s])", {"remember"}},
      {"section", "button", {"light", "shadow-save", "nested-shadow"}},
      {"host", "button", {"shadow-save", "nested-shadow"}},
      {"", R"(heading[name="Nothing"s])", {}},
      {"", "textbox", {}},
      {"", R"(option[name="fast"i])", {"fast"}},
      {"", "listitem", {"contents-item"}},
      {"save", "button", {}},
  };
  for (const auto& [scope, selector, ids] : cases) {
    const auto scopeExpression = scope.empty() ? std::string("document") : "document.getElementById('" + scope + "')";
    const auto found = evaluate("roleLibrary.queryAll(" + scopeExpression + ", " + literal(selector) +
                                ").map((e) => e.id)");
    JsonArray expected;
    for (const auto& id : ids) expected.emplace_back(id);
    EXPECT_EQ(*foundation::writeJson(found), *foundation::writeJson(Json(expected)))
        << selector << " under " << (scope.empty() ? "the document" : scope);
  }
}

TEST_F(RoleLibraryPage, RoleQueryRefusesSelectorsItCannotRead) {
  open("query.html");
  for (const auto* selector : {R"(button[name="Save"x])", R"(button[name=Save s])", R"(button[label="Save"s])",
                               R"(button[name=/unclosed])", R"(button[name="Save"s)", R"(button[name=/(/])"}) {
    const auto answer = evaluate("roleLibrary.queryAll(document, " + literal(selector) + ")");
    ASSERT_TRUE(answer.findString("thrown")) << selector;
  }
}

TEST_F(RoleLibraryPage, TheLibraryServesChromiumOnly) {
  open("query.html");
  const auto wrapped = [](const std::string& browser) {
    return "(() => { const module = {};\n" + std::string(locatorRoleLibraryText()) +
           "\n; module.exports.setBrowserWorkarounds(" + literal(browser) +
           "); return Object.keys(module.exports); })()";
  };
  EXPECT_EQ(*foundation::writeJson(evaluate(wrapped("chromium"))),
            R"(["role","name","queryAll","setBrowserWorkarounds"])");
  const auto refused = evaluate(wrapped("webkit"));
  ASSERT_TRUE(refused.findString("thrown"));
  EXPECT_NE(refused.findString("thrown")->find("no workarounds for webkit"), std::string::npos);
}

}  // namespace
}  // namespace browser_provider
