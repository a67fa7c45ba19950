#pragma once
// The timing curves of the hint panel's fades: the standard ease-out and ease-in cubic curves, as the
// fraction of the change made after a fraction of the duration.
namespace wayfern {

enum class HintPanelTimingCurve { easeOut, easeIn };

// `elapsed` in [0, 1] (clamped); the result is in [0, 1], 0 at 0 and 1 at 1.
double hintPanelFadeProgress(HintPanelTimingCurve curve, double elapsed);

}  // namespace wayfern
