#pragma once
// What shows a launch hint: one borderless panel at a time above everything, full-screen windows
// included, that never takes the focus, fading in when shown and out when dismissed. The hint
// controllers hold it by this interface. Main thread.
#include <expected>

#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct MacOSFullscreenMascotHandoffHintPresentationFailure {
  // A component of the frame is not finite, or its width or height is not above zero.
  OBSERVATION_CASE(invalidFrame, AppKitGlobalRect frame;);
  OBSERVATION_CASE(alreadyPresented, );
  // The new panel was not shown once ordered front.
  OBSERVATION_CASE(visibilityPostconditionFailed, );
  OBSERVATION_CASES(MacOSFullscreenMascotHandoffHintPresentationFailure, invalidFrame, alreadyPresented,
                    visibilityPostconditionFailed);
};

class HintPanelPresenting {
 public:
  using Failure = MacOSFullscreenMascotHandoffHintPresentationFailure;
  virtual ~HintPanelPresenting() = default;

  // Takes `view` (a floating widget) in every case: a refused one is destroyed.
  virtual std::expected<void, Failure> show(GtkWidget* view, const AppKitGlobalRect& frame) = 0;
  // The shown panel, if any, goes at once or after its fade; afterwards nothing counts as shown.
  virtual void dismiss(bool animated) = 0;
  virtual bool hasPanel() const = 0;
  virtual bool isPanelVisible() const = 0;
  // Moves the shown panel and draws it again; nothing without a panel.
  virtual void setFrame(const AppKitGlobalRect& frame) = 0;
  // Shows `view` in the shown panel in place of its view (destroyed without a panel).
  virtual void replaceRootView(GtkWidget* view) = 0;
};

}  // namespace wayfern
