#pragma once
// What the mascot's preferences ask of the mascot overlay's presenter: whether the person wants the
// mascot shown. The presenter keeps the flag and applies it to the overlay panel while one is shown
// (fully opaque and taking the pointer, or transparent and letting it through); the same value again
// does nothing. Called on the main executor; never fails. The full presenter interface (directives,
// removal, the panel's callbacks) extends it one layer up, in app/companion/mascot_overlay/presenting.
namespace wayfern {

class MascotOverlayUserVisibility {
 public:
  virtual ~MascotOverlayUserVisibility() = default;
  virtual void setUserVisible(bool isUserVisible) = 0;
};

}  // namespace wayfern
