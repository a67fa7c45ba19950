// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus) against Debian
// applications: a GTK 3 list dialog (zenity --list) whose tree of thousands of elements, read level by
// level, each level in one several-element call, answers every element, and gives every element it did
// not read an error of its own when the list stops answering in the middle; a GTK 4 editor whose
// document a several-element call reads as the element's own read does; a long list whose visible rows
// are those its scroll area shows, found without measuring every row.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/accessibility/atspi/testing/real_application_test.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kTreeAttributes{"AXRole",  "AXSubrole",  "AXTitle", "AXValue",   "AXEnabled",
                                               "AXFocused", "AXPosition", "AXSize",  "AXChildren"};

// What a level-by-level read answered: the titles and text values of the elements read, and the
// elements it answered an error for (whose subtrees it could not read).
struct LevelRead {
  std::vector<std::string> titles;
  std::vector<std::string> values;
  std::size_t failed = 0;
};

LevelRead readByLevels(AccessibilityClient& client, std::vector<AccessibilityElement> level) {
  LevelRead read;
  while (!level.empty()) {
    std::vector<AccessibilityElement> next;
    const auto outcomes = client.copyMultipleAttributeValuesOfElements(level, kTreeAttributes);
    EXPECT_EQ(outcomes.size(), level.size()) << "every element of a batch answers";
    for (const auto& values : outcomes) {
      if (!values) {
        ++read.failed;
        continue;
      }
      const auto* title = (*values)[2].as<std::string>();
      read.titles.push_back(title == nullptr ? std::string() : *title);
      const auto* value = (*values)[3].as<std::string>();
      read.values.push_back(value == nullptr ? std::string() : *value);
      const auto children = values->back().elementArray().value_or(std::vector<AccessibilityElement>{});
      next.insert(next.end(), children.begin(), children.end());
    }
    level = std::move(next);
  }
  return read;
}

class AtspiRealApplicationTreeTest : public testing::RealApplicationTest<> {
 protected:
  // A zenity list of `rows` rows ("Row 1" ...), and its window element.
  AccessibilityElement openList(int rows) {
    const std::string title = "Rows " + std::to_string(rows);
    std::vector<std::string> arguments{"--list", "--title=" + title, "--column=Row", "--width=420", "--height=640"};
    for (int row = 1; row <= rows; ++row) arguments.push_back("Row " + std::to_string(row));
    const auto window = open("/usr/bin/zenity", arguments, title);
    if (HasFailure()) return window;
    // The window shows in the tree before its list holds its rows.
    const auto patience = std::chrono::steady_clock::now() + 60s;
    while (firstLevelLargerThan(window, static_cast<std::size_t>(rows) / 2).size() < static_cast<std::size_t>(rows)) {
      if (std::chrono::steady_clock::now() >= patience) {
        ADD_FAILURE() << "the list never held its " << rows << " rows";
        break;
      }
      std::this_thread::sleep_for(100ms);
    }
    return window;
  }

  // The levels of the tree under `window` down to the first one of more than `size` elements.
  std::vector<AccessibilityElement> firstLevelLargerThan(const AccessibilityElement& window, std::size_t size) {
    std::vector<AccessibilityElement> level{window};
    while (!level.empty() && level.size() <= size) {
      std::vector<AccessibilityElement> next;
      for (const auto& element : level) {
        const auto children = client_->copyAttributeValue(element, "AXChildren");
        const auto listed = children ? children->elementArray().value_or(std::vector<AccessibilityElement>{})
                                     : std::vector<AccessibilityElement>{};
        next.insert(next.end(), listed.begin(), listed.end());
      }
      level = std::move(next);
    }
    return level;
  }

};

TEST_F(AtspiRealApplicationTreeTest, AListOfTenThousandElementsIsReadWhole) {
  // A cell per row, and 13 elements more (the window, its buttons, the column's header...).
  constexpr int kRows = 9987;
  const auto window = openList(kRows);
  ASSERT_FALSE(HasFailure());

  const auto read = readByLevels(*client_, {window});

  EXPECT_EQ(read.failed, 0U);
  EXPECT_EQ(read.titles.size() + read.failed, 10000U);
  std::set<std::string> rows;
  for (std::size_t index = 0; index < read.titles.size(); ++index) {
    if (!read.titles[index].starts_with("Row ")) continue;
    rows.insert(read.titles[index]);
    // A cell's value is its whole text.
    EXPECT_EQ(read.values[index], read.titles[index]);
  }
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(kRows)) << "every row's cell read with its own text";
  EXPECT_TRUE(rows.contains("Row 1") && rows.contains("Row 9987"));
}

TEST_F(AtspiRealApplicationTreeTest, AListThatStopsAnsweringInTheMiddleOfAReadGivesEveryElementItDidNotReadAnError) {
  const auto window = openList(9987);
  ASSERT_FALSE(HasFailure());
  const auto cells = firstLevelLargerThan(window, 1000);
  ASSERT_GT(cells.size(), 9000U);
  ASSERT_TRUE(client_->setMessagingTimeout(client_->applicationElement(application_->processID()), 0.5));

  // Stopped once the read is under way: the read cannot finish 10,000 elements in this time.
  auto stopper = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(100ms);
    return ::kill(application_->processID(), SIGSTOP);
  });
  const auto started = std::chrono::steady_clock::now();
  const auto outcomes = client_->copyMultipleAttributeValuesOfElements(cells, kTreeAttributes);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(stopper.get(), 0);
  ::kill(application_->processID(), SIGCONT);

  ASSERT_EQ(outcomes.size(), cells.size());
  std::size_t answered = 0;
  for (std::size_t index = 0; index < outcomes.size(); ++index) {
    if (outcomes[index]) {
      ++answered;
    } else {
      EXPECT_EQ(outcomes[index].error(), AccessibilityError::cannotComplete) << index;
    }
  }
  EXPECT_LT(answered, cells.size()) << "the list was stopped before the read ended";
  // One time-out each would take over an hour; a loaded machine may take many seconds over the one.
  EXPECT_LT(took, 60s) << "the calls the stopped list never answered waited for one time-out, not one each";

  // Running again, it answers the whole level.
  const auto again = client_->copyMultipleAttributeValuesOfElements(cells, kTreeAttributes);
  EXPECT_EQ(std::ranges::count_if(again, [](const auto& outcome) { return outcome.has_value(); }),
            static_cast<std::ptrdiff_t>(cells.size()));
}

// Elements whose role and interfaces were read before their application stopped: what the read asks of
// the application beside its batch (its toolkit) waits for one time-out, not one per element.
TEST_F(AtspiRealApplicationTreeTest, AStoppedApplicationWhoseElementsAreKnownCostsOneTimeOutNotOneEach) {
  constexpr int kRows = 40;
  const auto window = openList(kRows);
  ASSERT_FALSE(HasFailure());
  const auto cells = firstLevelLargerThan(window, kRows / 2);
  ASSERT_GE(cells.size(), static_cast<std::size_t>(kRows));
  ASSERT_TRUE(client_->setMessagingTimeout(client_->applicationElement(application_->processID()), 0.5));
  const auto roles = client_->copyMultipleAttributeValuesOfElements(cells, std::vector<std::string>{"AXRole"});
  ASSERT_TRUE(std::ranges::all_of(roles, [](const auto& outcome) { return outcome.has_value(); }));

  ASSERT_EQ(::kill(application_->processID(), SIGSTOP), 0);
  const auto started = std::chrono::steady_clock::now();
  const auto outcomes = client_->copyMultipleAttributeValuesOfElements(cells, kTreeAttributes);
  const auto took = std::chrono::steady_clock::now() - started;
  ::kill(application_->processID(), SIGCONT);

  ASSERT_EQ(outcomes.size(), cells.size());
  for (std::size_t index = 0; index < outcomes.size(); ++index) {
    ASSERT_FALSE(outcomes[index]) << index;
    EXPECT_EQ(outcomes[index].error(), AccessibilityError::cannotComplete) << index;
  }
  // A few rounds of calls, each waiting once; one time-out per element would be 20 s.
  EXPECT_LT(took, 5s);
}

// GTK 3 elements read in several-element calls are measured in screen coordinates and placed by their
// window's offset: each must stand where its own read (in window coordinates) places it, the list's
// cells scrolled out of view and the closed menus' items included.
TEST_F(AtspiRealApplicationTreeTest, Gtk3ElementsReadInSeveralElementCallsStandWhereTheirOwnReadsPlaceThem) {
  const foundation::testing::TemporaryDirectory documents;
  const auto document = documents.path() / "frame-notes.txt";
  foundation::testing::writeTestFile(document, "Quokka lantern parade\n");
  struct Case {
    std::string name;
    std::function<AccessibilityElement()> open;
  };
  const std::vector<Case> cases{
      {"a list of 300 rows", [&] { return openList(300); }},
      {"an editor's window", [&] { return open("/usr/bin/mousepad", {document.string()}, "frame-notes"); }},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const auto window = each.open();
    ASSERT_FALSE(HasFailure());
    // Read once before, as a read of a window met before: the elements' windows are known, and so
    // measured on the screen.
    ASSERT_EQ(readByLevels(*client_, {window}).failed, 0U);
    std::vector<AccessibilityElement> level{window};
    std::size_t placed = 0;
    while (!level.empty()) {
      std::vector<AccessibilityElement> next;
      const auto outcomes = client_->copyMultipleAttributeValuesOfElements(level, kTreeAttributes);
      ASSERT_EQ(outcomes.size(), level.size());
      for (std::size_t index = 0; index < level.size(); ++index) {
        ASSERT_TRUE(outcomes[index]) << level[index].path;
        const auto position = client_->copyAttributeValue(level[index], "AXPosition");
        const auto size = client_->copyAttributeValue(level[index], "AXSize");
        EXPECT_EQ((*outcomes[index])[6], position ? *position : AccessibilityValue::error(position.error()))
            << level[index].path;
        EXPECT_EQ((*outcomes[index])[7], size ? *size : AccessibilityValue::error(size.error())) << level[index].path;
        if (position) ++placed;
        const auto children = outcomes[index]->back().elementArray().value_or(std::vector<AccessibilityElement>{});
        next.insert(next.end(), children.begin(), children.end());
      }
      level = std::move(next);
    }
    EXPECT_GT(placed, 100U) << "most elements have a place";
    application_.reset();
  }
}

TEST_F(AtspiRealApplicationTreeTest, AGtk4EditorsDocumentReadInASeveralElementCallIsItsWholeText) {
  const foundation::testing::TemporaryDirectory documents;
  const auto document = documents.path() / "tree-notes.txt";
  std::string text;
  for (int line = 1; line <= 200; ++line) text += "Line " + std::to_string(line) + " of the quokka's notes\n";
  foundation::testing::writeTestFile(document, text);
  const auto window = open("/usr/bin/gnome-text-editor", {"--standalone", document.string()}, "tree-notes");
  ASSERT_FALSE(HasFailure());

  // Every element's value read in the several-element calls of a level-by-level read is what its own
  // read gives; the document's is the whole file (6 kB, read in one call).
  std::vector<AccessibilityElement> level{window};
  bool sawDocument = false;
  while (!level.empty()) {
    std::vector<AccessibilityElement> next;
    const auto outcomes = client_->copyMultipleAttributeValuesOfElements(level, kTreeAttributes);
    ASSERT_EQ(outcomes.size(), level.size());
    for (std::size_t index = 0; index < level.size(); ++index) {
      ASSERT_TRUE(outcomes[index]) << level[index].path;
      const auto& value = (*outcomes[index])[3];
      const auto own = client_->copyAttributeValue(level[index], "AXValue");
      EXPECT_EQ(value, own ? *own : AccessibilityValue::error(own.error())) << level[index].path;
      // The editor keeps the file's last line break out of its text.
      if (const auto* string = value.as<std::string>(); string != nullptr && *string + "\n" == text) sawDocument = true;
      const auto children = outcomes[index]->back().elementArray().value_or(std::vector<AccessibilityElement>{});
      next.insert(next.end(), children.begin(), children.end());
    }
    level = std::move(next);
  }
  EXPECT_TRUE(sawDocument) << "the document's text view gave the whole file";

}

// The rows a long list shows are those whose frames meet the part of the list its scroll area shows,
// at the top of the list and paged down.
TEST_F(AtspiRealApplicationTreeTest, ALongListsVisibleRowsAreTheRowsItsScrollAreaShows) {
  constexpr int kRows = 2000;
  const auto window = openList(kRows);
  ASSERT_FALSE(HasFailure());
  const auto rows = firstLevelLargerThan(window, kRows / 2);
  ASSERT_GE(rows.size(), static_cast<std::size_t>(kRows));
  const auto parent = client_->copyAttributeValue(rows.front(), "AXParent");
  ASSERT_TRUE(parent && parent->as<AccessibilityElement>());
  const auto list = *parent->as<AccessibilityElement>();
  const auto area = client_->copyAttributeValue(list, "AXParent");
  ASSERT_TRUE(area && area->as<AccessibilityElement>());
  const std::vector<std::string> frameNames{"AXPosition", "AXSize"};
  const auto frameOf = [&](const std::vector<AccessibilityValue>& values) -> std::optional<DesktopRect> {
    const auto* origin = values[0].as<DesktopPoint>();
    const auto* size = values[1].as<AccessibilitySize>();
    if (origin == nullptr || size == nullptr) return std::nullopt;
    return DesktopRect{origin->x, origin->y, size->width, size->height};
  };
  // The titles of the rows whose frames meet the scroll area's, every row measured.
  const auto rowsShown = [&] {
    const auto areaValues = client_->copyMultipleAttributeValues(*area->as<AccessibilityElement>(), frameNames);
    const auto listValues = client_->copyMultipleAttributeValues(list, frameNames);
    EXPECT_TRUE(areaValues && listValues);
    const auto shown = frameOf(*areaValues)->intersection(*frameOf(*listValues));
    std::vector<std::string> titles;
    const std::vector<std::string> rowNames{"AXPosition", "AXSize", "AXTitle"};
    const auto outcomes = client_->copyMultipleAttributeValuesOfElements(rows, rowNames);
    for (const auto& values : outcomes) {
      const auto frame = values ? frameOf(*values) : std::nullopt;
      if (!frame) continue;
      const auto met = frame->intersection(shown);
      const auto* title = (*values)[2].as<std::string>();
      if (met.width > 0 && met.height > 0) titles.push_back(title != nullptr ? *title : "");
    }
    return titles;
  };
  const auto visibleRows = [&] {
    std::vector<std::string> titles;
    const auto visible = client_->copyAttributeValue(list, "AXVisibleRows");
    EXPECT_TRUE(visible);
    for (const auto& row : visible ? visible->elementArray().value_or(std::vector<AccessibilityElement>{})
                                   : std::vector<AccessibilityElement>{}) {
      const auto title = client_->copyAttributeValue(row, "AXTitle");
      titles.push_back(title && title->as<std::string>() ? *title->as<std::string>() : "");
    }
    return titles;
  };

  const auto atTop = rowsShown();
  ASSERT_GT(atTop.size(), 10U);
  EXPECT_EQ(visibleRows(), atTop);
  EXPECT_EQ(std::ranges::count(atTop, std::string("Row 1")), 1);

  // Pages down as a person turns the wheel over the list, until its first rows are out of sight.
  for (int page = 0; page < 10; ++page) ASSERT_TRUE(client_->performAction(*area->as<AccessibilityElement>(), "AXScrollDownByPage"));
  const auto patience = std::chrono::steady_clock::now() + 30s;
  // Both reads of one still list: the shown rows read alike before and after the visible rows.
  std::vector<std::string> before, visible, after;
  do {
    if (!after.empty()) std::this_thread::sleep_for(50ms);
    before = rowsShown();
    visible = visibleRows();
    after = rowsShown();
  } while ((before != after || std::ranges::count(after, std::string("Row 1")) != 0) &&
           std::chrono::steady_clock::now() < patience);
  ASSERT_EQ(before, after) << "the list never stood still";
  ASSERT_EQ(std::ranges::count(after, std::string("Row 1")), 0) << "the list never scrolled down";
  ASSERT_GT(after.size(), 10U);
  EXPECT_EQ(visible, after);
}

}  // namespace
}  // namespace platform
