// The replies of a batch found by the very call that asked for them, a property also in its
// interface's GetAll reply.
#include "platform/accessibility/atspi/atspi_replies.hpp"

#include <gtest/gtest.h>

#include "platform/accessibility/atspi/atspi_object_reads.hpp"

namespace platform {
namespace {

TEST(AtspiRepliesTest, APropertyIsFoundInTheGetAllReplyOfItsInterfaceAndOfItsObjectOnly) {
  AtspiReplies replies;
  const AtspiObject cell{":1.23", "/org/a11y/atk/accessible/7"};
  const AtspiObject other{":1.23", "/org/a11y/atk/accessible/8"};
  replies.store(
      cell, "org.freedesktop.DBus.Properties", "GetAll", g_variant_new("(s)", "org.a11y.atspi.Accessible"),
      AtspiVariant(g_variant_ref_sink(g_variant_new_parsed("({'Name': <'Row 7'>, 'ChildCount': <int32 0>},)"))));
  replies.store(other, "org.a11y.atspi.Accessible", "GetRole", nullptr,
                AtspiVariant(g_variant_ref_sink(g_variant_new_parsed("(uint32 29,)"))));

  const auto name = replies.property(cell, "org.a11y.atspi.Accessible", "Name");
  ASSERT_TRUE(name && *name);
  EXPECT_STREQ(g_variant_get_string((*name)->get(), nullptr), "Row 7");
  EXPECT_EQ(replies.int32Property(cell, "org.a11y.atspi.Accessible", "ChildCount"), 0);
  // Another interface's, another object's, or a property the reply does not hold: not answered.
  EXPECT_FALSE(replies.property(cell, "org.a11y.atspi.Text", "Name"));
  EXPECT_FALSE(replies.property(other, "org.a11y.atspi.Accessible", "Name"));
  EXPECT_FALSE(replies.property(cell, "org.a11y.atspi.Accessible", "Description"));
  // The call that brought a reply finds it, on its object alone.
  EXPECT_TRUE(replies.find(other, "org.a11y.atspi.Accessible", "GetRole", nullptr));
  EXPECT_FALSE(replies.find(cell, "org.a11y.atspi.Accessible", "GetRole", nullptr));
}

}  // namespace
}  // namespace platform
