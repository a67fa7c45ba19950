// A GTK 3 list of another application whose row the bottom edge of its scroll area cuts in half, chosen
// by a program the person asks for from the companion beside it: the search reports the row as it
// stands, and a click in front lands on the row, not below the list's edge; what the list prints says
// which row it holds chosen.
#include <gtest/gtest.h>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

class ClippedRowsThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() {
    // The row is taken as found, checked to be cut by the scroll area's bottom edge (else the case
    // would prove nothing), then clicked with the real pointer.
    startFrontDoor({{"cut", R"js(
const w = await windowTitled('Front door cut rows');
const found = await w.inspect({ queries: ['Row 14'], emit: false });
if (found.status !== 'matched') throw new Error('The search answered ' + found.status + '.');
const chain = [];
for (let nodes = found.queries[0].matches; nodes && nodes.length > 0; nodes = nodes[0].children) chain.push(nodes[0]);
const row = chain[chain.length - 1];
const area = chain.find((node) => String(node.description).startsWith('scroll area'));
if (!area || !row.bounds) throw new Error('No scroll area or row bounds: ' + JSON.stringify(found.queries));
const areaEnd = area.bounds.y + area.bounds.height;
if (!(row.bounds.y < areaEnd && row.bounds.y + row.bounds.height > areaEnd)) {
  throw new Error('Row 14 is not cut by the list\'s bottom edge: ' + JSON.stringify(row.bounds) + ' in ' + JSON.stringify(area.bounds));
}
if (row.visibility !== 'visible') throw new Error('The cut row is reported ' + row.visibility + '.');
await w.click(row, { delivery: 'foreground' });
await w.click(await nodeSaying(w, 'button \u201cOK'));
emit('Chose Row 14');
)js"}});
  }
};

TEST_F(ClippedRowsThroughTheFrontDoor, ARowCutByTheListsEdgeChosenWithAClickInFront) {
  std::vector<std::string> arguments{"--list", "--title=Front door cut rows", "--column=Name", "--width=480", "--height=420"};
  for (int row = 1; row <= 30; ++row) arguments.push_back("Row " + std::to_string(row));
  const auto list = startApplication("/usr/bin/zenity", arguments);
  ASSERT_TRUE(list && list->window());
  ASSERT_NO_FATAL_FAILURE(place(list->window(), 760, 240, 480, 418));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(list->window()));
  const std::string answer = ask("Choose the cut row in front");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  ASSERT_TRUE(list->end(20s)) << "the list is still open";
  EXPECT_EQ(list->output(), "Row 14\n");
}

}  // namespace
}  // namespace wayfern::front_door
