// Rating one agent reply: which reply of a finished turn can be rated, the reasons each direction offers,
// and the "responseFeedback" params of its three steps. The native side checks everything again against
// the runtime's history.

export const ratingReasons = Object.freeze({
  negative: Object.freeze(['incorrect_incomplete', 'ignored_instructions', 'off_topic', 'lost_context', 'slow_broken',
                           'safety_legal', 'other']),
  positive: Object.freeze(['solved_problem', 'followed_instructions', 'quality', 'fast', 'helpful_autonomy', 'other']),
});

export const maximumRatingDetailsLength = 8000;
const finishedStatuses = new Set(['completed', 'interrupted', 'failed']);

// The turn's answer: its last agent message, marked as the final answer, or without a phase in a completed turn.
export function isRatableAnswer(phase, turnStatus) {
  if (!finishedStatuses.has(turnStatus)) return false;
  if (phase === 'final_answer') return true;
  return (phase === null || phase === undefined) && turnStatus === 'completed';
}

// What a rating names of its reply: the turn, the item and, when the turn's telemetry says them, its model
// and model service.
export function ratingTarget(turnId, itemId, telemetry) {
  const target = {turnId, itemId};
  if (typeof telemetry?.model_id === 'string' && telemetry.model_id !== '') target.model = telemetry.model_id;
  if (telemetry?.model_service === 'corvane' || telemetry?.model_service === 'vodidud') {
    target.modelService = telemetry.model_service;
  }
  return target;
}

export function prepareParams(target, direction) {
  return {operation: 'prepare', ...target, direction};
}

export function selectParams(target, direction) {
  return {operation: 'select', turnId: target.turnId, itemId: target.itemId, direction};
}

// The form as sent: reasons in the order offered, the details as written, the address trimmed.
export function submitParams(target, direction, {email, reasons, details}) {
  const offered = ratingReasons[direction];
  return {operation: 'submit', ...target, direction, email: email.trim(),
          reasons: offered.filter((reason) => reasons.includes(reason)), details};
}

// A receipt or prepare answer as the control shows it; anything unreadable is a failure.
export function ratingState(answer) {
  const statuses = ['ready', 'busy', 'unknown', 'submitted', 'failed'];
  const status = statuses.includes(answer?.status) ? answer.status : 'failed';
  const direction = answer?.direction === 'positive' || answer?.direction === 'negative' ? answer.direction : null;
  return {status, direction, email: typeof answer?.email === 'string' ? answer.email : null};
}

// The state after an answer to the rating chosen in `direction`: an answer that names no direction (a
// refused submission) keeps the choice, so the form stays open for its fields to be corrected.
export function ratingStateAfter(answer, direction) {
  const state = ratingState(answer);
  return {...state, direction: state.direction ?? direction};
}
