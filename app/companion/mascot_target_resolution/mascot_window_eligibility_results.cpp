#include "app/companion/mascot_target_resolution/mascot_window_eligibility_results.hpp"

namespace wayfern {

MascotWindowEligibilityDecisionSignature MascotWindowEligibilityDecision::signature() const {
  using Signature = MascotWindowEligibilityDecisionSignature;
  using Decision = MascotWindowEligibilityDecision;
  return std::visit(CaseVisitor{
                        [](const Decision::confirmed& c) -> Signature {
                          const MascotEligibleWindowCandidate& candidate = c.candidate;
                          std::optional<std::uint32_t> pointerDisplayID;
                          if (candidate.pointerDisplaySelection)
                            pointerDisplayID = candidate.pointerDisplaySelection->displayID;
                          return Signature::confirmed{candidate.orderingCandidate.identity,
                                                      wayfern::signature(candidate.fullscreenWindowFrame),
                                                      pointerDisplayID};
                        },
                        [](const Decision::frontmostApplicationNotOrderedOnScreen& c) -> Signature {
                          return Signature::frontmostApplicationNotOrderedOnScreen{c.processID};
                        },
                        [](const Decision::frontmostApplicationHasNoEligibleWindow& c) -> Signature {
                          return Signature::frontmostApplicationHasNoEligibleWindow{c.processID, c.rejections};
                        },
                        [](const Decision::visualFrontmostHasNoEligibleWindow& c) -> Signature {
                          return Signature::visualFrontmostHasNoEligibleWindow{c.rejections};
                        },
                    },
                    value);
}

}  // namespace wayfern
