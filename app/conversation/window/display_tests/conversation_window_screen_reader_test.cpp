// The conversation window as a screen reader reads it over AT-SPI, on the accessibility bus of the test's
// session: every control of ours named in words, the history's rows by what they show, its scroll bar by
// what it scrolls and the divider by what it divides, in the window's language.
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "app/conversation/window/conversation_window_text.hpp"
#include "app/conversation/window/display_tests/conversation_window_fixture.hpp"
#include "foundation/testing/build_paths.hpp"
#include "platform/accessibility/atspi/testing/screen_reader_names.hpp"

namespace wayfern {
namespace {

using platform::testing::ReadAccessible;
using testing::runMainLoopUntil;
using testing::windowPageRule;

// A role and the name it is read by; `prefix`: the name begins so.
struct ScreenReading {
  std::string role;
  std::string name;
  bool prefix = false;
  bool matches(const ReadAccessible& read) const {
    return read.role == role && (prefix ? read.name.starts_with(name) : read.name == name);
  }
};

std::ostream& operator<<(std::ostream& out, const ScreenReading& reading) {
  return out << reading.role << " \"" << reading.name << (reading.prefix ? "…" : "") << "\"";
}

class ConversationWindowScreenReaderTest : public testing::ConversationWindowViewTest {
 protected:
  // This process's windows as a screen reader walks them; empty when the walk failed.
  std::vector<ReadAccessible> walk() {
    const auto printed = directory_.path() / "walk.jsonl";
    if (!testing::runShellWhileTheLoopTurns(R"(exec /usr/bin/python3 "$1" "$2" > "$3")",
                                            {foundation::testing::buildPath("CT_ACCESSIBLE_NAMES"), std::to_string(::getpid()),
                                             printed.string()})) {
      return {};
    }
    return platform::testing::readAccessibleWalk(testing::readTestFile(printed));
  }
  // Walked again until each of `expected` is read: the tree fills as rows are bound and texts change.
  std::vector<ReadAccessible> walkOnceRead(const std::vector<ScreenReading>& expected) {
    std::vector<ReadAccessible> walked;
    runMainLoopUntil([&] {
      walked = walk();
      return std::ranges::all_of(expected, [&](const ScreenReading& reading) { return std::ranges::any_of(walked, [&](const auto& read) { return reading.matches(read); }); });
    });
    return walked;
  }
  void expectReadInWords(const std::vector<ReadAccessible>& walked, const std::vector<ScreenReading>& expected) {
    ASSERT_FALSE(walked.empty()) << "nothing of this process is on the accessibility bus";
    for (const ScreenReading& reading : expected) {
      EXPECT_TRUE(std::ranges::any_of(walked, [&](const auto& read) { return reading.matches(read); })) << "nothing is read as " << reading;
    }
    for (const ReadAccessible& read : platform::testing::unreadableByName(walked)) ADD_FAILURE() << "not read in words: " << read;
  }
};

TEST_F(ConversationWindowScreenReaderTest, EveryPartIsReadInWordsAndInTheWindowsLanguage) {
  // A page of fifty, of which a person scrolls to the end and its footer, and a thread open in the page.
  openWindow({windowPageRule(0, 50, "c1"), windowPageRule(50, 53, std::nullopt)});
  ASSERT_TRUE(runMainLoopUntil([&] { return model_->historyThreads().size() == 50; }));
  view_->historyList().activate(48);
  gtk_window_set_title(window_, titles_.back().c_str());  // as the application titles it
  GtkAdjustment* scrolled = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view_->historyList().listView()));
  ASSERT_TRUE(runMainLoopUntil([&] { return gtk_adjustment_get_upper(scrolled) > gtk_adjustment_get_page_size(scrolled); }));
  gtk_adjustment_set_value(scrolled, gtk_adjustment_get_upper(scrolled));

  for (const auto language : {WayfernLanguage::english, WayfernLanguage::arabic}) {
    SCOPED_TRACE(language == WayfernLanguage::english ? "in English" : "in Arabic");
    view_->setLanguage(language);
    const auto text = [&](const char* key) { return conversationWindowText(key, language); };
    // Each row by its title and time, the footer by what it does.
    const std::vector<ScreenReading> expected{{"list", text("home.history.list.accessibilityLabel")},
                                        {"list item", "Thread 48 ", true},
                                        {"list item", "Thread 49 ", true},
                                        {"list item", text("home.history.loadMore")},
                                        {"scroll bar", text("home.history.list.accessibilityLabel")},
                                        {"separator", text("conversation.divider.accessibilityLabel")}};
    const auto walked = walkOnceRead(expected);
    expectReadInWords(walked, expected);
    // The list never scrolls sideways: only its one bar is read.
    EXPECT_EQ(std::ranges::count_if(walked, [](const ReadAccessible& read) { return read.role == "scroll bar"; }), 1);
  }
}

}  // namespace
}  // namespace wayfern
