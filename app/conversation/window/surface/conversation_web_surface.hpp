#pragma once
// Puts a conversation web item's page on screen: the page's web view over the conversation surface
// colour, the agent runtime recovery banner and (while a delivery needs it) a retry button above it,
// and a loading indicator while the document loads without a failure. A new document revision makes a
// new web view; the old one is handed back to the item, unless the item is gone. The item's link menu
// takes its titles from the application's string table. Main context only.
#include <functional>
#include <memory>

#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class ConversationWebSurface {
 public:
  // `recoveryBanner` is placed at the top (may be null); `retryDelivery` is the retry button's action.
  ConversationWebSurface(std::shared_ptr<ConversationWebItem> item, GtkWidget* recoveryBanner,
                         std::function<void()> retryDelivery);
  ~ConversationWebSurface();
  ConversationWebSurface(const ConversationWebSurface&) = delete;
  ConversationWebSurface& operator=(const ConversationWebSurface&) = delete;

  GtkWidget* widget() const { return root_; }
  // The retry button and the loading indicator named in the interface language.
  void setLanguage(WayfernLanguage language);
  // What is shown now, for tests.
  WebKitWebView* webView() const { return view_; }
  GtkWidget* loadingIndicator() const { return loading_; }
  GtkWidget* retryButton() const { return retry_; }

 private:
  void follow(ConversationWebItem::Property property);
  void attachNewView();
  void detachView();
  void refreshOverlays();

  std::weak_ptr<ConversationWebItem> item_;
  std::function<void()> retryDelivery_;
  foundation::Uuid shownRevision_;
  WebKitWebView* view_ = nullptr;  // one reference owned
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  GtkWidget* root_ = nullptr;
  GtkWidget* column_ = nullptr;
  GtkWidget* retry_ = nullptr;
  GtkWidget* loading_ = nullptr;
};

}  // namespace wayfern
