// End to end: the desktop target program's list read by element ids over AT-SPI, under a display of the
// test's own.
#include <gtest/gtest.h>

#include <deque>

#include "app/computer_use/accessibility_read/read_accessibility_executor.hpp"
#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

class AtspiReadTest : public AtspiReaderFixture {};

TEST_F(AtspiReadTest, ReadsRowsOfTheTargetListByTheirIds) {
  const auto listID = idOfRole("AXList");
  ASSERT_TRUE(listID) << "the target's list is not in its tree";
  MacOSComputerWindowResolver resolver(*desktop_, *client_, clock_);
  MacOSComputerRequestedPathReader pathReader(*client_, clock_, *desktop_, resolver);
  MacOSComputerReadAccessibilityExecutor executor(pathReader, *desktop_);

  ComputerReadAccessibilityRequest request;
  request.windowID = windowID_;
  for (const auto& id : {*listID, *listID + "/0", *listID + "/1/0", *listID + "/400"}) {
    request.elementIDs.push_back(*ComputerAccessibilityElementID::parse(id));
  }
  // Every element over AT-SPI offers scrolling itself into view, so a row's label is an element of its own
  // rather than text of the row.
  request.fieldReads.push_back({*ComputerAccessibilityElementID::parse(*listID + "/1/0"), ComputerAccessibilityTextField::content,
                                0, 100, std::nullopt});
  const auto result = executor.execute(request);
  ASSERT_TRUE(result.has_value()) << foundation::writeJson(result.error().jsonValue()).value_or("?");
  SCOPED_TRACE(foundation::writeJson(result->jsonValue()).value_or("?"));

  // Row 401 of 150: not there, or past the part of the list the target lists.
  ASSERT_EQ(result->unresolved.size(), 1u);
  EXPECT_EQ(result->unresolved[0].id, *listID + "/400");
  EXPECT_EQ(result->unresolved[0].requestIndex, 3);
  ASSERT_EQ(result->fields.size(), 1u);
  EXPECT_EQ(result->fields[0].failure, std::nullopt);
  EXPECT_EQ(result->fields[0].content, "Row 2");
  EXPECT_EQ(result->currentElementDescriptors.size(), 3u);
  std::vector<std::int64_t> indices;
  std::deque<const ComputerAccessibilityReadElement*> queue;
  for (const auto& element : result->elements) queue.push_back(&element);
  while (!queue.empty()) {
    const auto* element = queue.front();
    queue.pop_front();
    if (element->requestIndex) indices.push_back(*element->requestIndex);
    for (const auto& child : element->children) queue.push_back(&child);
  }
  std::ranges::sort(indices);
  EXPECT_EQ(indices, (std::vector<std::int64_t>{0, 1, 2}));
}

}  // namespace
}  // namespace wayfern
