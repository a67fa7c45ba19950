#pragma once
// The stamps of target-resolution work. Activations, focus events and window-order readings finish in
// any order, so every piece of work carries identifiers issued by its resolver (a random scope per
// resolver and kind, sequences from 1 that never wrap), and every holder of state keeps a cursor that
// refuses identifiers which would move it backwards.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include "app/windows/observation_model/observation_cases.hpp"
#include "foundation/text/uuid.hpp"
#include "foundation/values/combined_hash.hpp"

namespace wayfern {

enum class MascotStampKind { selection, evaluation };

// A selection or an evaluation: a fresh random raw value, the issuing resolver's scope for that kind and
// the position in it. Equal only when all three are.
template <MascotStampKind Kind>
struct MascotScopedStampID {
  foundation::Uuid rawValue;
  foundation::Uuid scopeID;
  std::uint64_t sequence = 0;
  friend bool operator==(const MascotScopedStampID&, const MascotScopedStampID&) = default;
};

using MascotSelectionID = MascotScopedStampID<MascotStampKind::selection>;
using MascotTargetEvaluationID = MascotScopedStampID<MascotStampKind::evaluation>;

// Window-order queries have no random part.
struct MascotWindowOrderingQueryID {
  foundation::Uuid scopeID;
  std::uint64_t sequence = 0;
  friend bool operator==(const MascotWindowOrderingQueryID&, const MascotWindowOrderingQueryID&) = default;
};

// What started an evaluation. Declared in the order of the texts below.
enum class MascotTargetEvaluationTrigger {
  frontmostApplicationChanged,
  frontmostApplicationReaffirmed,
  frontmostApplicationTerminated,
  focusedWindowChanged,
  focusedWindowReaffirmed,
  activeSpaceChanged,
  windowOrderingChanged,
  sourceFailure,
};

// The trigger's text form, e.g. "frontmost-application-changed".
std::string_view rawValueOf(MascotTargetEvaluationTrigger trigger);
// Only an exact, case-sensitive text form names a trigger.
std::optional<MascotTargetEvaluationTrigger> mascotTargetEvaluationTrigger(std::string_view rawValue);

struct MascotTargetEvaluationContext {
  MascotTargetEvaluationID id;
  MascotSelectionID selectionID;
  MascotTargetEvaluationTrigger trigger = MascotTargetEvaluationTrigger::frontmostApplicationChanged;
  friend bool operator==(const MascotTargetEvaluationContext&, const MascotTargetEvaluationContext&) = default;
};

// Why a cursor refused an identifier: `expected` is the cursor's scope and `actual` the identifier's.
template <MascotStampKind Kind>
struct MascotStampOrderViolation {
  OBSERVATION_CASE(scopeChanged, foundation::Uuid expected; foundation::Uuid actual;);
  OBSERVATION_CASE(sequenceNotIncreasing, foundation::Uuid scopeID; std::uint64_t highestAccepted = 0;
                   std::uint64_t actual = 0;);
  OBSERVATION_CASES(MascotStampOrderViolation, scopeChanged, sequenceNotIncreasing);
};

using MascotSelectionOrderViolation = MascotStampOrderViolation<MascotStampKind::selection>;
using MascotTargetEvaluationOrderViolation = MascotStampOrderViolation<MascotStampKind::evaluation>;

// The scope of everything accepted so far and the highest sequence accepted. Only the scope and the
// sequence of an identifier count; the same identifier twice is refused as not increasing, so a holder
// that may see a selection again compares identifiers before it asks the cursor. Gaps are allowed.
template <MascotStampKind Kind>
struct MascotStampCursor {
  OBSERVATION_CASE(accepted, foundation::Uuid scopeID; std::uint64_t sequence = 0;);
  OBSERVATION_CASE(empty, );
  OBSERVATION_CASES(MascotStampCursor, accepted, empty);
  MascotStampCursor() : value(empty{}) {}

  // A refusal leaves the cursor as it was.
  std::expected<void, MascotStampOrderViolation<Kind>> accept(const MascotScopedStampID<Kind>& id) {
    if (const auto* position = std::get_if<accepted>(&value)) {
      if (position->scopeID != id.scopeID) {
        return std::unexpected(typename MascotStampOrderViolation<Kind>::scopeChanged{position->scopeID, id.scopeID});
      }
      if (id.sequence <= position->sequence) {
        return std::unexpected(typename MascotStampOrderViolation<Kind>::sequenceNotIncreasing{
            position->scopeID, position->sequence, id.sequence});
      }
    }
    value = accepted{id.scopeID, id.sequence};
    return {};
  }
};

using MascotSelectionCursor = MascotStampCursor<MascotStampKind::selection>;
using MascotTargetEvaluationCursor = MascotStampCursor<MascotStampKind::evaluation>;

// Whether `next` may replace `current` for a holder that only moves forwards: the same scope, a sequence
// not lower, the same raw value at the same sequence (the same evaluation again) and a different one at
// a higher sequence (a fresh evaluation).
bool isValidEvaluationSuccessor(const MascotTargetEvaluationID& current, const MascotTargetEvaluationID& next);

}  // namespace wayfern

template <wayfern::MascotStampKind Kind>
struct std::hash<wayfern::MascotScopedStampID<Kind>> {
  std::size_t operator()(const wayfern::MascotScopedStampID<Kind>& id) const noexcept {
    return foundation::combinedHash(id.rawValue, id.scopeID, id.sequence);
  }
};

template <>
struct std::hash<wayfern::MascotWindowOrderingQueryID> {
  std::size_t operator()(const wayfern::MascotWindowOrderingQueryID& id) const noexcept {
    return foundation::combinedHash(id.scopeID, id.sequence);
  }
};
