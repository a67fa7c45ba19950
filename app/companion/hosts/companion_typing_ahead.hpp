#pragma once
// What the person types while a new task's page is prepared. The page shown meanwhile is on its way out and
// takes no input, and the new one may not have loaded yet, so the keyboard goes to a text field of the
// companion's own, drawn nowhere and named for the new task; once the new page is shown (or the old one is
// back, when the new task failed) its composer gets what was typed: each message sent with Return is sent
// there, and the text after the last one stays in it, with the keyboard. Main context only.
#include <string>
#include <vector>

#include "app/companion/hosts/companion_conversation_item.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkEventController GtkEventController;

namespace wayfern {

class CompanionTypingAhead {
 public:
  CompanionTypingAhead();
  ~CompanionTypingAhead();
  CompanionTypingAhead(const CompanionTypingAhead&) = delete;
  CompanionTypingAhead& operator=(const CompanionTypingAhead&) = delete;

  // The field, for the host view to place beneath its pages.
  GtkWidget* widget() const { return field_; }
  bool isTaking() const { return taking_; }
  // Takes the keyboard, empty.
  void begin();
  // Hands what was typed to `item`, which takes the keyboard with it, when the field had the keyboard or
  // holds anything.
  void end(CompanionConversationItem& item);

 private:
  // Return sends, as in the composer; Shift+Return starts a new line. Whether the key was Return.
  bool takeReturn(unsigned keyval, bool shifted);

  GtkWidget* field_ = nullptr;  // one reference owned
  GtkEventController* keys_ = nullptr;  // the field's
  std::vector<std::string> sent_;
  bool taking_ = false;
};

}  // namespace wayfern
