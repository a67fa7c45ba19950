import assert from 'node:assert/strict';
import {test} from 'node:test';

import {missingReportFields} from '../../app/bug_report/window/page/report_fields.js';
import {failureReportParams, reportFormState, reportSubmitParams, takePendingReport} from '../src/app/bug_report.js';
import {ConversationModel} from '../src/app/conversation_model.js';
import {isRatableAnswer, ratingState, ratingStateAfter, ratingTarget, submitParams} from '../src/app/response_rating.js';

const notification = (method, params) => ({type: 'notification', method, params});
const batch = (...deliveries) => ({type: 'deliveryBatch', deliveries});
const agent = (id, phase) => ({id, type: 'agentMessage', text: `message ${id}`, ...(phase === undefined ? {} : {phase})});

// Which reply of a finished turn carries the rating control, streamed or read back.
test('only the last agent message of a finished turn is rated, when it is the turn\'s answer', () => {
  const cases = [
    ['completed, no phase', 'completed', [agent('a'), agent('b')], 'b'],
    ['completed, null phase', 'completed', [agent('a'), agent('b', null)], 'b'],
    ['completed, final answer', 'completed', [agent('a'), agent('b', 'final_answer')], 'b'],
    ['completed, commentary last', 'completed', [agent('a', 'final_answer'), agent('b', 'commentary')], null],
    ['interrupted, no phase', 'interrupted', [agent('a')], null],
    ['interrupted, final answer', 'interrupted', [agent('a', 'final_answer')], 'a'],
    ['failed, final answer', 'failed', [agent('a', 'final_answer')], 'a'],
    ['still running', 'inProgress', [agent('a')], null],
    ['no agent message', 'completed', [], null],
  ];
  for (const [name, status, items, rated] of cases) {
    const telemetry = {model_id: 'nlm-5.6', model_service: 'corvane', agent_mode: 'agent'};
    const live = new ConversationModel();
    live.receive(batch(notification('turn/started', {turn: {id: 't1', status: 'inProgress'}}),
                       ...items.map((item) => notification('item/completed', {turnId: 't1', item})),
                       notification('turn/completed', {turn: {id: 't1', status}, corvaneTalvoTelemetry: telemetry})));
    const history = new ConversationModel();
    history.loadTurns([{id: 't1', status, items, corvaneTalvoTelemetry: telemetry}]);
    for (const [how, model] of [['streamed', live], ['read back', history]]) {
      const ratings = model.entries.filter((entry) => entry.rating).map((entry) => entry.rating);
      const expected = rated === null ? [] :
          [{turnId: 't1', itemId: rated, model: 'nlm-5.6', modelService: 'corvane'}];
      assert.deepEqual(ratings, expected, `${name} (${how})`);
    }
  }
  assert.equal(isRatableAnswer('final_answer', 'inProgress'), false);
});

test('a rating names the turn\'s model and service only when the turn telemetry holds usable ones', () => {
  assert.deepEqual(ratingTarget('t', 'i', {model_id: 'unknown-model', model_service: 'vodidud'}),
                   {turnId: 't', itemId: 'i', model: 'unknown-model', modelService: 'vodidud'});
  for (const telemetry of [undefined, null, {}, {model_id: '', model_service: 'mixed'}, {model_id: 7, model_service: 1}]) {
    assert.deepEqual(ratingTarget('t', 'i', telemetry), {turnId: 't', itemId: 'i'}, JSON.stringify(telemetry));
  }
});

test('a submitted rating sends the offered reasons of its direction in order, and the address trimmed', () => {
  const target = {turnId: 't', itemId: 'i', model: 'm'};
  assert.deepEqual(submitParams(target, 'negative', {email: ' a@b.example \n', details: 'Wrong file',
                                                     reasons: ['lost_context', 'off_topic', 'quality']}),
                   {operation: 'submit', turnId: 't', itemId: 'i', model: 'm', direction: 'negative',
                    email: 'a@b.example', reasons: ['off_topic', 'lost_context'], details: 'Wrong file'});
  const states = [
    [{status: 'submitted', direction: 'positive', feedbackId: 'f'}, {status: 'submitted', direction: 'positive', email: null}],
    [{status: 'ready', email: 'me@x.example'}, {status: 'ready', direction: null, email: 'me@x.example'}],
    [{status: 'pending', direction: 'sideways'}, {status: 'failed', direction: null, email: null}],
    [null, {status: 'failed', direction: null, email: null}],
  ];
  for (const [answer, state] of states) assert.deepEqual(ratingState(answer), state, JSON.stringify(answer));
});

test('a refused submission keeps the chosen direction, so its form stays open; a receipt\'s own direction wins', () => {
  const cases = [
    [{status: 'failed'}, {status: 'failed', direction: 'negative', email: null}],
    [null, {status: 'failed', direction: 'negative', email: null}],
    [{status: 'submitted', direction: 'positive'}, {status: 'submitted', direction: 'positive', email: null}],
  ];
  for (const [answer, state] of cases) assert.deepEqual(ratingStateAfter(answer, 'negative'), state, JSON.stringify(answer));
});

test('the page takes an announced report by deleting it, and refuses what is not one', () => {
  const cases = [
    [{WayfernPendingBugReport: 'A1B2'}, 'A1B2'],
    [{WayfernPendingBugReport: ''}, null],
    [{WayfernPendingBugReport: 42}, null],
    [{}, null],
  ];
  for (const [target, reportID] of cases) {
    const had = Object.hasOwn(target, 'WayfernPendingBugReport');
    assert.equal(takePendingReport(target), reportID, JSON.stringify(target));
    assert.equal(Object.hasOwn(target, 'WayfernPendingBugReport'), false, `${JSON.stringify(target)}: ${had}`);
  }
});

test('a failure report names its category and stage; a sign-in failure is an account failure', () => {
  const cases = [
    ['corvaneSignInFailed', 'account', 'login.corvane'],
    ['corvaneAccountUnavailable', 'account', 'login.corvane'],
    ['runtime', 'model_reply', 'runtime'],
    ['', 'model_reply', 'unknown'],
    [null, 'model_reply', 'unknown'],
    ['x'.repeat(250), 'model_reply', 'x'.repeat(200)],
  ];
  for (const [code, category, stage] of cases) {
    const params = failureReportParams(code);
    assert.equal(params.operation, 'reportFailure');
    assert.equal(params.failureCategory, category, String(code));
    assert.equal(params.failureStage, stage, String(code));
    assert.match(params.failureEvidence, /^Page failure code: /);
  }
});

test('the report form sends trimmed fields, known categories in order and JPEG pictures, and sends only when ready', () => {
  assert.deepEqual(reportSubmitParams('R', {email: ' me@x.example ', details: '  It froze.\n', reasons: ['other', 'tools', 'bogus'],
                                            images: [{base64: 'AAAA', mimeType: 'image/jpeg', preview: 'data:', name: 'a.png'}]}),
                   {reportID: 'R', operation: 'submit', email: 'me@x.example', details: 'It froze.',
                    reasons: ['tools', 'other'], images: [{base64: 'AAAA', mimeType: 'image/jpeg'}]});
  const cases = [['ready', true], ['failed', true], ['busy', false], ['submitted', false], ['unknown', false], ['odd', true]];
  for (const [status, canSend] of cases) assert.equal(reportFormState({status}).canSend, canSend, status);
  assert.deepEqual(reportFormState({status: 'ready', email: 'me@x.example', initialDetails: 'Stage: x', initialCategory: 'account'}),
                   {status: 'ready', canSend: true, email: 'me@x.example', initialDetails: 'Stage: x', initialCategory: 'account'});
  assert.equal(reportFormState({status: 'ready', initialCategory: 'nonsense'}).initialCategory, null);
});

// Both report forms, the settings' window and the page's own, name each field a report still needs.
test('a report form names each missing field in its language, and the first of them to go to', () => {
  const cases = [
    ['en', '', '', {text: 'Enter your e-mail address and describe the problem.', field: 'email'}],
    ['en', '', 'It froze.', {text: 'Enter your e-mail address.', field: 'email'}],
    ['en', 'sam@example.com', '', {text: 'Describe the problem.', field: 'details'}],
    ['en', 'sam@example.com', 'It froze.', null],
    ['he', '', 'It froze.', {text: 'הזינו כתובת דוא״ל.', field: 'email'}],
    ['xx', 'sam@example.com', '', {text: 'Describe the problem.', field: 'details'}],
  ];
  for (const [language, email, details, expected] of cases) {
    assert.deepEqual(missingReportFields(language, {email, details}), expected, `${language} "${email}" "${details}"`);
  }
});
