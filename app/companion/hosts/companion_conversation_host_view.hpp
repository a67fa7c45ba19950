#pragma once
// Puts a conversation host's pages on screen, one above the other at the same size: the current page
// on top, opaque, taking input and read by assistive technology; a staged page beneath it at the
// lowest opacity above none, taking no input and hidden from assistive technology. Not none: a widget
// at opacity 0 is not drawn at all, and the staged page must keep rendering while it loads. A promotion only swaps the two layers; neither page is rebuilt.
// While a page is staged the current one takes no input either: what the person types goes to the page
// that is to be shown (`CompanionTypingAhead`). Main context only.
#include <memory>
#include <vector>

#include "app/companion/hosts/companion_conversation_web_host.hpp"
#include "app/companion/hosts/companion_typing_ahead.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class CompanionConversationHostView {
 public:
  // GTK keeps a widget's opacity in 1/255 steps: 0.001 would round to 0.
  static constexpr double kStagedOpacity = 1.0 / 255.0;

  explicit CompanionConversationHostView(std::shared_ptr<CompanionConversationWebHost> host);
  ~CompanionConversationHostView();
  CompanionConversationHostView(const CompanionConversationHostView&) = delete;
  CompanionConversationHostView& operator=(const CompanionConversationHostView&) = delete;

  GtkWidget* widget() const { return root_; }

 private:
  void refresh();

  std::shared_ptr<CompanionConversationWebHost> host_;
  GtkWidget* root_ = nullptr;  // one reference owned
  std::vector<GtkWidget*> layers_;  // the surfaces placed, owned by their pages
  CompanionTypingAhead typingAhead_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace wayfern
