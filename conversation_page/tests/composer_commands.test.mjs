import assert from 'node:assert/strict';
import {test} from 'node:test';

import {
  firstMessagePrepareParams, historyPage, historyPageParams, historyPageSize, modelChoices, permissionConfiguration, queuedMessages, resumeFailureCode, resumesThread, permissionModes, serverRequestReplyParams, settingsUpdateParams,
  submissionKind, submissionParams, userInputResult,
} from '../src/app/composer_commands.js';
import {failureText} from '../src/app/failure_texts.js';
import {writingDirection} from '../src/app/strings.js';

test('a message goes out as the command the conversation state calls for', () => {
  const cases = [
    [{scope: 'unbound', activeTurnId: null, turnCount: 0, historyLoaded: false, followUp: false}, 'firstMessageStart'],
    [{scope: 'thread', activeTurnId: null, turnCount: 0, historyLoaded: true, followUp: false}, 'threadFirstTurnStart'],
    [{scope: 'thread', activeTurnId: null, turnCount: 0, historyLoaded: false, followUp: false}, 'threadTurnStart'],
    [{scope: 'thread', activeTurnId: null, turnCount: 3, historyLoaded: true, followUp: true}, 'threadTurnStart'],
    [{scope: 'thread', activeTurnId: 't', turnCount: 3, historyLoaded: true, followUp: false}, 'turnSteer'],
    [{scope: 'thread', activeTurnId: 't', turnCount: 3, historyLoaded: true, followUp: true}, 'threadQueueAdd'],
  ];
  for (const [state, kind] of cases) assert.equal(submissionKind(state), kind, JSON.stringify(state));
});

test('turn parameters hold exactly the message id and its input; steering names the running turn', () => {
  const message = {clientUserMessageId: 'm-1', text: 'Go', activeTurnId: 't-9', model: '', mode: 'requestApproval'};
  for (const kind of ['threadTurnStart', 'threadFirstTurnStart', 'threadQueueAdd']) {
    assert.deepEqual(submissionParams(kind, message), {clientUserMessageId: 'm-1', input: [{type: 'text', text: 'Go'}]});
  }
  assert.deepEqual(submissionParams('turnSteer', message),
                   {expectedTurnId: 't-9', clientUserMessageId: 'm-1', input: [{type: 'text', text: 'Go'}]});
  const first = submissionParams('firstMessageStart', {...message, model: 'model-a', mode: 'fullAccess'});
  assert.deepEqual(Object.keys(first).sort(), ['permissionConfiguration', 'thread', 'threadSettings', 'turn']);
  assert.deepEqual(Object.keys(first.turn).sort(), ['clientUserMessageId', 'input']);
  assert.deepEqual(first.thread, {threadSource: 'user', historyMode: 'paginated', model: 'model-a'});
  assert.equal('threadId' in first.threadSettings, false);
  assert.equal(first.permissionConfiguration.agentMode, 'fullAccess');
});

test('a follow-up shows what the person typed, never the submission time the application appended', () => {
  const submissionTime = {type: 'text', text: '\n\n<corvane_talvo_message_submission_time version="1">\n...',
                          text_elements: [{byteRange: {start: 0, end: 60}, placeholder: 'Corvane Talvo message submission time v1'}]};
  const cases = [
    [[{type: 'text', text: 'Then tidy the notes'}, submissionTime], 'Then tidy the notes'],
    [[{type: 'text', text: 'First line'}, {type: 'text', text: 'second part'}, submissionTime], 'First line\nsecond part'],
    [[submissionTime], ''],
  ];
  for (const [input, text] of cases) {
    assert.deepEqual(queuedMessages({data: [{id: 'queued-1', input}], nextCursor: null}), [{id: 'queued-1', text}],
                     JSON.stringify(input));
  }
});

test('each agent mode sends a permission configuration of its allowed shape', () => {
  const allowed = {
    requestApproval: [':workspace', 'on-request', 'user'],
    approveForMe: [':workspace', 'on-request', 'auto_review'],
    fullAccess: [':danger-full-access', 'never', 'user'],
  };
  assert.deepEqual(permissionModes.map((mode) => mode.id), Object.keys(allowed));
  for (const [mode, [permissions, approvalPolicy, approvalsReviewer]] of Object.entries(allowed)) {
    const configuration = permissionConfiguration(mode);
    assert.deepEqual(configuration, {agentMode: mode, permissions, approvalPolicy, approvalsReviewer});
    const {update, permissionConfiguration: sent} = settingsUpdateParams({model: 'm', mode});
    assert.deepEqual(sent, configuration);
    assert.deepEqual(update, {approvalPolicy, approvalsReviewer, permissions, model: 'm'});
  }
  assert.equal('model' in settingsUpdateParams({model: '', mode: 'fullAccess'}).update, false);
});

test('an answer names its request exactly as it arrived', () => {
  const request = {requestID: 12, method: 'item/tool/requestUserInput', operationDigest: 'b'.repeat(64), params: {}};
  assert.deepEqual(serverRequestReplyParams(request, userInputResult({q1: 'yes'})), {
    requestID: 12, method: 'item/tool/requestUserInput', operationDigest: 'b'.repeat(64),
    result: {answers: {q1: {answers: ['yes']}}},
  });
});

test('model lists are read whatever their outer shape', () => {
  const models = [{id: 'a', model: 'model-a', displayName: 'Model A', isDefault: true}, {id: 'b'}, {displayName: 'no id'}];
  for (const result of [{data: models}, {models}, models]) {
    assert.deepEqual(modelChoices(result), [{id: 'model-a', label: 'Model A', isDefault: true}, {id: 'b', label: 'b', isDefault: false}]);
  }
  assert.deepEqual(modelChoices(null), []);
});

test('failure codes read as short texts; right-to-left for Arabic and Hebrew only', () => {
  for (const code of ['runtimeUnavailable', 'authenticationNotAccepted', 'conversationMutationInFlight', 'turnStartAlreadyPending',
                      'threadRequired', 'invalidServerRequestReply', 'invalidPayload', 'serverError.-32000']) {
    assert.doesNotMatch(failureText(code), /Something went wrong/);
    assert.ok(failureText(code).length < 80);
  }
  assert.equal(failureText('browserSetupRelayMissing'), 'The browser could not be set up.');
  assert.match(failureText('neverHeardOf'), /neverHeardOf/);
  assert.deepEqual(['ar', 'he', 'en', 'zh-Hans', 'fr'].map(writingDirection), ['rtl', 'rtl', 'ltr', 'ltr', 'ltr']);
});

test('history is read newest page first and shown oldest first, with the cursor of the page before it', () => {
  assert.deepEqual(historyPageParams(), {limit: historyPageSize, sortDirection: 'desc'});
  assert.deepEqual(historyPageParams('c-2'), {limit: historyPageSize, sortDirection: 'desc', cursor: 'c-2'});
  const page = historyPage({data: [{id: 't3'}, {id: 't2'}, {nope: true}], nextCursor: 'c-1'});
  assert.deepEqual(page.turns.map((turn) => turn.id), ['t2', 't3']);
  assert.equal(page.earlierCursor, 'c-1');
  assert.equal(historyPage({data: [], nextCursor: null}).earlierCursor, null);
  assert.equal(historyPage(null).earlierCursor, null);
});

test('a thread is resumed when its page opens on it and after the runtime was replaced', () => {
  assert.equal(resumesThread({scope: 'thread', firstReady: true}), true);
  assert.equal(resumesThread({scope: 'thread', firstReady: false, runtimeConnectionReplaced: true}), true);
  assert.equal(resumesThread({scope: 'thread', firstReady: false, runtimeConnectionReplaced: false}), false);
  assert.equal(resumesThread({scope: 'unbound', firstReady: true, runtimeConnectionReplaced: true}), false);
});

test('a restarted runtime that refuses to resume the thread is told apart from other resume failures', () => {
  const cases = [
    ['serverError.-32600', true, 'threadResumeRefusedAfterRestart'],
    ['serverError.-32600', false, 'serverError.-32600'],
    ['deadlineExceededOutcomeUnknown', true, 'deadlineExceededOutcomeUnknown'],
    [undefined, true, 'unknown'],
  ];
  for (const [code, afterRuntimeReplacement, shown] of cases) {
    assert.equal(resumeFailureCode(code, {afterRuntimeReplacement}), shown, `${code} ${afterRuntimeReplacement}`);
  }
  assert.match(failureText('threadResumeRefusedAfterRestart'), /Start a new task/);
});

test('a new conversation prepares exactly the thread its first message starts', () => {
  for (const model of ['', 'model-a']) {
    const prepared = firstMessagePrepareParams(model);
    assert.deepEqual(Object.keys(prepared), ['thread']);
    assert.equal(prepared.thread.threadSource, 'user');
    assert.equal(prepared.thread.historyMode, 'paginated');
    assert.equal('ephemeral' in prepared.thread || 'input' in prepared.thread, false);
    const started = submissionParams('firstMessageStart', {clientUserMessageId: 'm', text: 'x', activeTurnId: null, model,
                                                           mode: 'requestApproval'});
    assert.deepEqual(started.thread, prepared.thread);
  }
  assert.equal('model' in firstMessagePrepareParams('').thread, false);
});
