#include "app/companion/mascot_overlay/view/mascot_overlay_spring.hpp"

#include <cmath>
#include <numbers>

namespace wayfern {
namespace {

// Below these the figure no longer moves by a visible fraction of a pixel.
constexpr double kRestingDistance = 1e-4;
constexpr double kRestingSpeed = 1e-3;

}  // namespace

MascotOverlaySpring::MascotOverlaySpring(double response, double dampingFraction, double value)
    : angularFrequency_(2 * std::numbers::pi / response),
      dampingFraction_(dampingFraction),
      value_(value),
      target_(value) {}

void MascotOverlaySpring::jumpTo(double value) {
  value_ = value;
  target_ = value;
  velocity_ = 0;
}

void MascotOverlaySpring::advance(double seconds) {
  if (isSettled() || seconds <= 0) return;
  // x'' = -w^2 x - 2 zeta w x' around the target; the closed form for zeta < 1 (underdamped) and the
  // critically damped one otherwise.
  const double w = angularFrequency_;
  const double zeta = std::fmin(dampingFraction_, 1.0);
  const double x0 = value_ - target_;
  const double v0 = velocity_;
  const double decay = std::exp(-zeta * w * seconds);
  double x = 0;
  double v = 0;
  if (zeta < 1) {
    const double wd = w * std::sqrt(1 - zeta * zeta);
    const double a = x0;
    const double b = (v0 + zeta * w * x0) / wd;
    const double c = std::cos(wd * seconds);
    const double s = std::sin(wd * seconds);
    x = decay * (a * c + b * s);
    v = decay * ((b * wd - a * zeta * w) * c - (a * wd + b * zeta * w) * s);
  } else {
    const double b = v0 + w * x0;
    x = decay * (x0 + b * seconds);
    v = decay * (b - w * (x0 + b * seconds));
  }
  if (std::fabs(x) < kRestingDistance && std::fabs(v) < kRestingSpeed) {
    jumpTo(target_);
    return;
  }
  value_ = target_ + x;
  velocity_ = v;
}

}  // namespace wayfern
