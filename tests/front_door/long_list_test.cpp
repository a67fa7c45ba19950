// A GTK 3 list of 300 rows of another application, most of them scrolled away, searched and chosen from
// by a program the person asks for from the companion beside it: a row far down found by its text and
// clicked, then the list's OK; what the list prints says which row it holds chosen.
#include <gtest/gtest.h>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

// The row the search found, clicked as `options` say, then the list's OK.
std::string choosingProgram(const std::string& row, const std::string& options) {
  return R"js(
const w = await windowTitled('Front door rows');
const found = await w.inspect({ queries: [')js" + row + R"js('], emit: false });
if (found.status !== 'matched') throw new Error('The search answered ' + found.status + ' (' + found.reason + ').');
const exact = (nodes) => { for (const node of nodes || []) { if (node.match === 'exact') return node;
  const inner = exact(node.children); if (inner) return inner; } return null; };
await w.click(exact(found.queries[0].matches))js" + options + R"js();
await w.click(await nodeSaying(w, 'button \u201cOK'));
emit('Chose )js" + row + R"js(');
)js";
}

class LongListThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() {
    startFrontDoor({{"behind", choosingProgram("Row 250", "")}, {"front", choosingProgram("Row 180", ", { delivery: 'foreground' }")}});
  }

  std::unique_ptr<DebianApplication> startList() {
    std::vector<std::string> arguments{"--list", "--title=Front door rows", "--column=Name", "--width=480", "--height=420"};
    for (int row = 1; row <= 300; ++row) arguments.push_back("Row " + std::to_string(row));
    auto list = startApplication("/usr/bin/zenity", arguments);
    EXPECT_TRUE(list && list->window());
    if (list && list->window()) place(list->window(), 760, 240, 480, 420);
    return list;
  }
};

TEST_F(LongListThroughTheFrontDoor, ARowFarDownChosenBehindThePersonsPanel) {
  const auto list = startList();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(list->window()));
  const std::string answer = ask("Find Row 250 behind the panel and choose it");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  ASSERT_TRUE(list->end(20s)) << "the list is still open";
  EXPECT_EQ(list->output(), "Row 250\n");
}

TEST_F(LongListThroughTheFrontDoor, ARowFarDownChosenWithAClickInFront) {
  const auto list = startList();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(list->window()));
  const std::string answer = ask("Find Row 180 and choose it in front");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  ASSERT_TRUE(list->end(20s)) << "the list is still open";
  EXPECT_EQ(list->output(), "Row 180\n");
}

}  // namespace
}  // namespace wayfern::front_door
