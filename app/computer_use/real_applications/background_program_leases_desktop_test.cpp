// A program's background focus lease on a Debian editor behind the person's window: taken by the
// program's first background call on the window, kept for its later calls (none of them waits out the
// focus guard's settling on its own), and given back when the program ends, so that the next program
// has the window again. The person's window keeps the focus throughout.
#include "app/computer_use/real_applications/testing/background_delivery_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

TEST_F(BackgroundDeliveryOnTheDesktopTest, AProgramKeepsItsFocusLeaseUntilItEnds) {
  const auto editor = launch("/usr/bin/mousepad");
  ASSERT_FALSE(HasFatalFailure());
  const auto area = firstOfRole(editor);
  ASSERT_TRUE(area) << "the editor shows no text area";
  const auto person = personInFront();
  ASSERT_FALSE(HasFatalFailure());

  // Given back after each call, a lease would wait a second for the focus guard every time.
  const auto typed = programOn(editor,
                               "const started = Date.now();\n"
                               "for (const word of ['one ', 'two ', 'three ', 'four ']) await w.typeText(word);\n"
                               "emit('elapsed ' + (Date.now() - started));\n");
  const auto elapsed = emitted(typed, "elapsed");
  ASSERT_NE(elapsed.ifInteger(), nullptr) << joined(typed);
  EXPECT_LT(*elapsed.ifInteger(), 3000) << "the calls took their leases one by one";
  EXPECT_TRUE(posted_.runUntil([&] { return textOf(*area) == "one two three four "; }, kWaitLimit))
      << "the document holds \"" << textOf(*area) << "\"";

  // The next program has the window: the first one's lease was given back when it ended.
  EXPECT_EQ(outcomeOf(editor, "w.typeText('five')"), "done");
  EXPECT_TRUE(posted_.runUntil([&] { return textOf(*area) == "one two three four five"; }, kWaitLimit))
      << "the document holds \"" << textOf(*area) << "\"";
  expectFocusStaysWith(person);
}

}  // namespace
}  // namespace wayfern
