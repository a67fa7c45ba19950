#pragma once
// One animated number moving to its target as a damped spring, given by its response (the period of the
// undamped oscillation, in seconds) and its damping fraction (below 1 it overshoots a little). A new
// target keeps the current value and velocity, so a change of mind mid-way carries on smoothly.
// Advancing is exact for any step, so a late frame lands where an on-time one would have.
namespace wayfern {

class MascotOverlaySpring {
 public:
  MascotOverlaySpring(double response, double dampingFraction, double value);

  double value() const { return value_; }
  double target() const { return target_; }
  bool isSettled() const { return value_ == target_ && velocity_ == 0; }

  void retarget(double target) { target_ = target; }
  // Jumps to `value` and stays there.
  void jumpTo(double value);
  // Moves `seconds` ahead; once close enough to be invisible it rests exactly on the target.
  void advance(double seconds);

 private:
  double angularFrequency_;
  double dampingFraction_;
  double value_;
  double target_;
  double velocity_ = 0;
};

}  // namespace wayfern
