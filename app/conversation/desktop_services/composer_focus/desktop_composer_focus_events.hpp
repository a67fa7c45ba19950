#pragma once
// The composer focus request's events on this desktop: this application's own clicks and keys seen
// first by a capture controller on each of its windows (and passed on), other clicks and activations
// from the X server (see X11ComposerFocusWatch). Control stands for the application's Command. Main thread.
#include <list>
#include <map>
#include <memory>

#include "app/conversation/desktop_services/composer_focus/conversation_composer_focus_events.hpp"

typedef struct _GtkEventController GtkEventController;
typedef struct _GListModel GListModel;

namespace wayfern {

class X11ComposerFocusWatch;

class DesktopComposerFocusEvents final : public ConversationComposerFocusEvents {
 public:
  // On the application's display (GDK's default one).
  DesktopComposerFocusEvents();
  ~DesktopComposerFocusEvents() override;
  DesktopComposerFocusEvents(const DesktopComposerFocusEvents&) = delete;
  DesktopComposerFocusEvents& operator=(const DesktopComposerFocusEvents&) = delete;

  bool isCommandDown() const override;
  std::int32_t ownProcessID() const override;
  std::optional<Token> addLocalMonitor(std::function<void(const ConversationComposerFocusLocalEvent&)> handler) override;
  std::optional<Token> addGlobalMonitor(std::function<void()> pointerPressedElsewhere) override;
  Token observeActivations(std::function<void(std::optional<std::int32_t> processID)> handler) override;
  void remove(Token token) override;

  // For the capture controllers.
  void dispatchLocal(const ConversationComposerFocusLocalEvent& event);

 private:
  void attachToWindows();
  void detachFromWindows();
  bool openWatch();

  Token nextToken_ = 1;
  std::map<Token, std::function<void(const ConversationComposerFocusLocalEvent&)>> local_;
  std::map<Token, std::function<void()>> global_;
  std::map<Token, std::function<void(std::optional<std::int32_t>)>> activations_;
  std::unique_ptr<X11ComposerFocusWatch> watch_;
  GListModel* toplevels_ = nullptr;
  unsigned long toplevelsChanged_ = 0;
  std::list<GtkEventController*> controllers_;  // weak: cleared when their window goes; stable places
};

}  // namespace wayfern
