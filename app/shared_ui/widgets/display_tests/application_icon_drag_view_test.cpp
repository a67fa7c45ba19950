#include "app/shared_ui/widgets/application_icon_drag_view.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <vector>

namespace wayfern {
namespace {

class ApplicationIconDragViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run"; }

  // The desktop's own lookup, counted.
  ApplicationIconDragView::IconLookup countingLookup() {
    return [this](const std::string& path) {
      lookedUp.push_back(path);
      return ApplicationIconDragView::workspaceIconForFile(path);
    };
  }

  static std::string draggedURI(const ApplicationIconDragView& view) {
    GdkContentProvider* provider = view.makeDragContent();
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_FILE);
    EXPECT_TRUE(gdk_content_provider_get_value(provider, &value, nullptr));
    char* uri = g_file_get_uri(G_FILE(g_value_get_object(&value)));
    std::string result = uri;
    g_free(uri);
    g_value_unset(&value);
    g_object_unref(provider);
    return result;
  }

  std::vector<std::string> lookedUp;
};

TEST_F(ApplicationIconDragViewTest, TheSameURLIsNotLookedUpAgainAndAnotherReplacesTheIconAndTheDrag) {
  ApplicationIconDragView view("file:///usr/bin/env", "Editor", countingLookup());
  ASSERT_EQ(lookedUp, std::vector<std::string>{"/usr/bin/env"});
  EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(view.widget())), GTK_IMAGE_GICON);
  for (int update = 0; update < 3; ++update) view.update("file:///usr/bin/env");
  EXPECT_EQ(lookedUp.size(), 1u) << "an unchanged URL asked for its icon again";
  EXPECT_EQ(draggedURI(view), "file:///usr/bin/env");

  GIcon* before = G_ICON(g_object_ref(gtk_image_get_gicon(GTK_IMAGE(view.widget()))));
  view.update("file:///usr/share");
  EXPECT_EQ(lookedUp.back(), "/usr/share");
  EXPECT_FALSE(g_icon_equal(before, gtk_image_get_gicon(GTK_IMAGE(view.widget())))) << "a directory shows a folder";
  EXPECT_EQ(draggedURI(view), "file:///usr/share");
  g_object_unref(before);
}

TEST_F(ApplicationIconDragViewTest, APathThatDoesNotExistStillShowsWhatTheLookupGives) {
  ApplicationIconDragView view("file:///nowhere/Missing.app", "Missing", countingLookup());
  EXPECT_EQ(lookedUp, std::vector<std::string>{"/nowhere/Missing.app"});
  EXPECT_NE(gtk_image_get_gicon(GTK_IMAGE(view.widget())), nullptr);
  EXPECT_EQ(draggedURI(view), "file:///nowhere/Missing.app");
}

}  // namespace
}  // namespace wayfern
