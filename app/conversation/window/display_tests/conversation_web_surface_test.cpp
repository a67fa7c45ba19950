// A conversation page shown through the web surface in a real window: the link menu the page asks for
// carries the titles of the application's string table.
#include "app/conversation/window/surface/conversation_web_surface.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/conversation/page_bridge/archive/testing/conversation_web_bundle_fixture.hpp"
#include "app/conversation/desktop_services/url_opening/macos_conversation_external_url_opener.hpp"
#include "app/conversation/page_bridge/web_view/testing/web_view_test_support.hpp"
#include "app/conversation/window/display_tests/conversation_window_fixture.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using testing::runMainLoopUntil;

// The labels of the menu popped up over `view`, in order.
std::vector<std::string> presentedMenuLabels(WebKitWebView* view) {
  std::vector<std::string> labels;
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(view)); child; child = gtk_widget_get_next_sibling(child)) {
    if (!GTK_IS_POPOVER_MENU(child)) continue;
    GMenuModel* model = gtk_popover_menu_get_menu_model(GTK_POPOVER_MENU(child));
    for (int index = 0; index < g_menu_model_get_n_items(model); ++index) {
      gchar* label = nullptr;
      if (g_menu_model_get_item_attribute(model, index, G_MENU_ATTRIBUTE_LABEL, "s", &label)) labels.emplace_back(label);
      g_free(label);
    }
  }
  return labels;
}

TEST(ConversationWebSurfaceTest, TheLinkMenuOfThePageTakesItsTitlesFromTheStringTable) {
  testing::startGtkOnce();
  foundation::testing::TemporaryDirectory directory;
  const auto resources = directory.path() / "Resources";
  foundation::testing::writeTestFile(resources / "WayfernConversation.html", testing::kWindowPageHTML);
  foundation::testing::writeTestFile(resources / "WayfernConversation.js", testing::kWindowPageScript);
  testing::writeConversationWebChunks(resources, testing::ConversationWebChunks{});

  auto item = ConversationWebItem::make({resources, std::nullopt, std::nullopt, [] { return WayfernLanguage::english; },
                                         std::make_shared<MacOSConversationExternalURLOpener>(), nullptr});
  bool ready = false;
  item->setBridgeMessageHandler([&](const foundation::Json& body) {
    const std::string* kind = body.findString("kind");
    if (kind && *kind == "documentReady") ready = true;
    if (kind && *kind == "linkContextMenu") item->handleLinkContextMenuMessage(body);
  });
  {
    ConversationWebSurface surface(item, nullptr, {});
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 400);
    gtk_window_set_child(GTK_WINDOW(window), surface.widget());
    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(runMainLoopUntil([&] { return ready && item->hasCommittedDocument(); }));
    item->revealDocument();
    // The menu opens only at a point inside the view, once the view has its size.
    ASSERT_TRUE(runMainLoopUntil([&] { return gtk_widget_get_width(GTK_WIDGET(surface.webView())) > 20; }));

    const std::string script = "window.webkit.messageHandlers.wayfernConversation.postMessage({kind: 'linkContextMenu', "
                               "generation: '" + item->generation()->text() +
                               "', url: 'https://example.test/a', clientX: 20, clientY: 30});";
    webkit_web_view_evaluate_javascript(surface.webView(), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(runMainLoopUntil([&] { return isConversationLinkContextMenuPresented(surface.webView()); }));
    EXPECT_FALSE(item->lastFailure().has_value());
    EXPECT_EQ(presentedMenuLabels(surface.webView()), (std::vector<std::string>{"Open in Default Browser", "Copy Link", "Download Linked File"}));
    // The surface's own button reads in the window's language.
    EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(surface.retryButton())), std::string("Retry"));
    surface.setLanguage(WayfernLanguage::hebrew);
    EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(surface.retryButton())), std::string("נסה שוב"));

    gtk_window_set_child(GTK_WINDOW(window), nullptr);
    gtk_window_destroy(GTK_WINDOW(window));
  }
  testing::runMainLoopFor(std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace wayfern
