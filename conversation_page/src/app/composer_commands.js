// The parameters of the commands the composer and the request cards send. Pure functions, so that what the
// page asks of the native side can be checked without a document.

import {messageInput} from './attachments.js';
import {isSubmissionTimePart} from './conversation_model.js';

// The three agent modes a person picks from, with the permission configuration each one stands for.
export const permissionModes = Object.freeze([
  Object.freeze({
    id: 'requestApproval',
    configuration: Object.freeze({agentMode: 'requestApproval', permissions: ':workspace',
                                  approvalPolicy: 'on-request', approvalsReviewer: 'user'}),
  }),
  Object.freeze({
    id: 'approveForMe',
    configuration: Object.freeze({agentMode: 'approveForMe', permissions: ':workspace',
                                  approvalPolicy: 'on-request', approvalsReviewer: 'auto_review'}),
  }),
  Object.freeze({
    id: 'fullAccess',
    configuration: Object.freeze({agentMode: 'fullAccess', permissions: ':danger-full-access',
                                  approvalPolicy: 'never', approvalsReviewer: 'user'}),
  }),
]);

export function permissionConfiguration(modeId) {
  const mode = permissionModes.find((candidate) => candidate.id === modeId) ?? permissionModes[0];
  return {...mode.configuration};
}

export function newClientUserMessageId(random = crypto.getRandomValues.bind(crypto)) {
  const bytes = random(new Uint8Array(12));
  return `m-${[...bytes].map((byte) => byte.toString(16).padStart(2, '0')).join('')}`;
}

// Which command carries a message, from the state of the conversation when the person sends it.
export function submissionKind({scope, activeTurnId, turnCount, historyLoaded, followUp}) {
  if (scope !== 'thread') return 'firstMessageStart';
  if (activeTurnId) return followUp ? 'threadQueueAdd' : 'turnSteer';
  if (historyLoaded && turnCount === 0) return 'threadFirstTurnStart';
  return 'threadTurnStart';
}

// The thread a new conversation starts: the same parameters when it is prepared and when its first message
// starts it, so that the thread prepared ahead can be taken.
export function threadStartParams(model) {
  const thread = {threadSource: 'user', historyMode: 'paginated'};
  if (model) thread.model = model;
  return thread;
}

// "firstMessagePrepare": exactly the thread's start parameters.
export function firstMessagePrepareParams(model) {
  return {thread: threadStartParams(model)};
}

function settingsUpdate({model, mode}) {
  const {approvalPolicy, approvalsReviewer, permissions} = permissionConfiguration(mode);
  const update = {approvalPolicy, approvalsReviewer, permissions};
  if (model) update.model = model;
  return update;
}

// The parameters of the command `submissionKind` chose.
export function submissionParams(kind, {clientUserMessageId, text, attachments = [], activeTurnId, model, mode}) {
  const turn = {clientUserMessageId, input: messageInput(text, attachments)};
  switch (kind) {
    case 'firstMessageStart':
      return {
        thread: threadStartParams(model),
        threadSettings: settingsUpdate({model, mode}),
        turn,
        permissionConfiguration: permissionConfiguration(mode),
      };
    case 'turnSteer':
      return {expectedTurnId: activeTurnId, ...turn};
    case 'threadQueueAdd':
    case 'threadFirstTurnStart':
    case 'threadTurnStart':
      return turn;
    default:
      throw new TypeError(`not a submission: ${kind}`);
  }
}

// "threadSettingsUpdate" for a model or permission choice made while the conversation has a thread.
export function settingsUpdateParams({model, mode}) {
  return {update: settingsUpdate({model, mode}), permissionConfiguration: permissionConfiguration(mode)};
}

export function interruptParams(turnId) {
  return {turnId};
}

// "serverRequestResolve": the answer names the request exactly as it arrived.
export function serverRequestReplyParams(request, result) {
  return {requestID: request.requestID, method: request.method, operationDigest: request.operationDigest, result};
}

// The choices a request card offers, by the request's method.
export function requestChoices(method) {
  switch (method) {
    case 'item/commandExecution/requestApproval':
    case 'item/fileChange/requestApproval':
      return ['accept', 'acceptForSession', 'decline', 'cancel'];
    case 'item/permissions/requestApproval':
      return ['accept', 'decline'];
    case 'mcpServer/elicitation/request':
      return ['accept', 'decline', 'cancel'];
    default:
      return [];
  }
}

export function approvalResult(decision) {
  return {decision};
}

// The questions of a tool's request for user input, as the card shows them.
export function userInputQuestions(params) {
  const questions = Array.isArray(params?.questions) ? params.questions : [];
  return questions.filter((question) => question && typeof question.id === 'string').map((question) => ({
    id: question.id,
    header: typeof question.header === 'string' ? question.header : '',
    question: typeof question.question === 'string' ? question.question : '',
    options: (Array.isArray(question.options) ? question.options : [])
                 .filter((option) => option && typeof option.label === 'string')
                 .map((option) => ({label: option.label,
                                    description: typeof option.description === 'string' ? option.description : ''})),
  }));
}

export function userInputResult(answers) {
  const result = {};
  for (const [id, answer] of Object.entries(answers)) result[id] = {answers: [answer]};
  return {answers: result};
}

export function elicitationResult(action, content = null) {
  return action === 'accept' && content !== null ? {action, content} : {action};
}

// Models from the runtime's model list, in its order; tolerant of the list's outer shape.
export function modelChoices(result) {
  const list = Array.isArray(result) ? result : Array.isArray(result?.data) ? result.data :
      Array.isArray(result?.models) ? result.models : [];
  return list.filter((model) => model && (typeof model.id === 'string' || typeof model.model === 'string'))
      .map((model) => ({
        id: typeof model.model === 'string' ? model.model : model.id,
        label: typeof model.displayName === 'string' && model.displayName ? model.displayName :
            typeof model.model === 'string' ? model.model : model.id,
        isDefault: model.isDefault === true,
      }));
}

// Follow-up messages from the runtime's queue list, with the typed text only (as sent messages show it).
export function queuedMessages(result) {
  const list = Array.isArray(result?.data) ? result.data : Array.isArray(result?.items) ? result.items :
      Array.isArray(result?.queue) ? result.queue : [];
  return list.filter((entry) => entry && (typeof entry.id === 'string' || Number.isSafeInteger(entry.id)))
      .map((entry) => ({
        id: entry.id,
        text: (Array.isArray(entry.input) ? entry.input : [])
                  .filter((part) => part && part.type === 'text' && typeof part.text === 'string' &&
                                    !isSubmissionTimePart(part))
                  .map((part) => part.text).join('\n') || (typeof entry.text === 'string' ? entry.text : ''),
      }));
}

// Turns from a "threadTurnsList" answer, in the order the runtime listed them.
export function listedTurns(result) {
  const list = Array.isArray(result?.data) ? result.data : Array.isArray(result?.turns) ? result.turns : [];
  return list.filter((turn) => turn && typeof turn.id === 'string');
}

// History is read a page at a time from the newest turn back.
export const historyPageSize = 20;

// "threadTurnsList" for the newest page, or for the page before `cursor`.
export function historyPageParams(cursor = null) {
  const params = {limit: historyPageSize, sortDirection: 'desc'};
  if (cursor) params.cursor = cursor;
  return params;
}

// A page of history: its turns oldest first, and the cursor of the page before it (null at the start).
export function historyPage(result) {
  const cursor = typeof result?.nextCursor === 'string' && result.nextCursor ? result.nextCursor : null;
  return {turns: listedTurns(result).reverse(), earlierCursor: cursor};
}

// Whether a thread-scoped document resumes its thread: when it is opened on one, and when the runtime it
// ran on was replaced (the new runtime has not loaded the thread).
export function resumesThread({scope, firstReady, runtimeConnectionReplaced}) {
  return scope === 'thread' && (firstReady || runtimeConnectionReplaced === true);
}

// What a failed resume tells the person: a restarted runtime that refuses the thread cannot go on with
// it, so every later message would be refused as well.
export function resumeFailureCode(code, {afterRuntimeReplacement}) {
  const refused = typeof code === 'string' && code.startsWith('serverError');
  return afterRuntimeReplacement && refused ? 'threadResumeRefusedAfterRestart' : code ?? 'unknown';
}
