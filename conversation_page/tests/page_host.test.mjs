import assert from 'node:assert/strict';
import {test} from 'node:test';

import {commandKinds, isCommandKind, signalKinds} from '../src/bridge/bridge_kinds.js';
import {answerGraceMilliseconds, CommandFailure, localFailureCodes} from '../src/bridge/command_client.js';
import {PageHost, recoveryIntervalMilliseconds} from '../src/bridge/page_host.js';

const generation = '6F1C6A3E-2B7D-4C1E-9A55-0D3C5B7E9F10';
const epoch = 'A0B1C2D3-E4F5-4A6B-8C7D-9E0F1A2B3C4D';

// Timers the test fires by hand.
function manualTimers() {
  const timers = new Map();
  let next = 1;
  return {
    setTimer: (callback, delay) => { timers.set(next, {callback, delay}); return next++; },
    clearTimer: (id) => timers.delete(id),
    fireAll: () => { for (const [id, {callback}] of [...timers]) { timers.delete(id); callback(); } },
    delays: () => [...timers.values()].map((timer) => timer.delay),
  };
}

function makeHost({post} = {}) {
  const posted = [];
  const received = [];
  const timers = manualTimers();
  const host = new PageHost({
    globals: {generation, transferEpoch: epoch, language: 'en'},
    post: post ?? ((body) => posted.push(structuredClone(body))),
    timers: {setTimer: timers.setTimer, clearTimer: timers.clearTimer},
  });
  const app = {receive: (message) => received.push(message), documentEnded: () => received.push('ended')};
  const deliver = (message) => host.nativeInterface.receiveJSON(host.generation, epoch, JSON.stringify(message));
  return {host, app, posted, received, timers, deliver};
}

test('the page knows exactly the 47 commands and the 8 signals', () => {
  assert.equal(commandKinds.length, 47);
  assert.equal(new Set(commandKinds).size, 47);
  assert.equal(signalKinds.length, 8);
  for (const signal of signalKinds) assert.equal(isCommandKind(signal), false);
  assert.equal(isCommandKind('ThreadTurnStart'), false);
});

test('a command goes out in its envelope and its answer settles it; other answers pass to the app', async () => {
  const {host, app, posted, received, deliver} = makeHost();
  host.start(app);
  const result = host.send('threadTurnStart', {clientUserMessageId: 'm', input: []}, {deadlineMilliseconds: 45000});
  const failed = host.send('modelList', {});
  const body = posted.find((message) => message.kind === 'threadTurnStart');
  assert.deepEqual(Object.keys(body).sort(), ['deadlineMilliseconds', 'generation', 'kind', 'params', 'requestID']);
  assert.equal(body.generation, generation);
  assert.equal(body.deadlineMilliseconds, 45000);
  assert.ok(body.requestID.length > 0 && body.requestID.length <= 128);
  const listRequest = posted.find((message) => message.kind === 'modelList').requestID;
  assert.notEqual(listRequest, body.requestID);

  assert.equal(deliver({type: 'commandResult', requestID: body.requestID, result: {turn: {id: 't'}}}), true);
  assert.deepEqual(await result, {turn: {id: 't'}});
  assert.equal(deliver({type: 'failure', requestID: listRequest, code: 'runtimeUnavailable', evidence: 'e'}), true);
  await assert.rejects(failed, (error) => error instanceof CommandFailure && error.code === 'runtimeUnavailable');

  // A failure without a request id, and answers nobody waits for, are the app's.
  deliver({type: 'failure', code: 'runtimeUnavailable', evidence: 'e'});
  deliver({type: 'commandResult', requestID: 'unknown', result: null});
  assert.deepEqual(received.map((message) => message.type), ['failure', 'commandResult']);
});

test('a late answer to a settled command reaches neither the command nor the app', async () => {
  // A first message that leaves the new-task scope fails the other commands still running natively, among
  // them one whose result the page already has; a command the page gave up on may be answered later too.
  const {host, app, posted, received, timers, deliver} = makeHost();
  host.start(app);
  const prepared = host.send('firstMessagePrepare', {});
  const prepareRequest = posted.at(-1).requestID;
  deliver({type: 'commandResult', requestID: prepareRequest, result: {prepared: true}});
  assert.deepEqual(await prepared, {prepared: true});
  const abandoned = host.send('modelList', {}, {deadlineMilliseconds: 1000});
  const abandonedRequest = posted.at(-1).requestID;
  timers.fireAll();
  await assert.rejects(abandoned, (error) => error.code === localFailureCodes.deadline);

  for (const requestID of [prepareRequest, abandonedRequest]) {
    assert.equal(deliver({type: 'failure', requestID, code: 'documentNotCurrent', evidence: ''}), true);
    assert.equal(deliver({type: 'commandResult', requestID, result: null}), true);
  }
  assert.deepEqual(received, []);
});

test('commands end locally when the native side cannot answer them', async () => {
  const cases = [
    {name: 'deadline passes', act: ({timers}) => timers.fireAll(), code: localFailureCodes.deadline},
    {name: 'native reset', act: ({deliver}) => deliver({type: 'nativeReady', scope: 'thread', resetPendingCommands: true,
                                                         runtimeConnectionReplaced: false}), code: localFailureCodes.reset},
    {name: 'document invalidated', act: ({host}) => host.nativeInterface.invalidateDocument(generation, epoch),
     code: localFailureCodes.documentEnded},
  ];
  for (const {name, act, code} of cases) {
    const context = makeHost();
    context.host.start(context.app);
    const pending = context.host.send('threadItemsList', {}, {deadlineMilliseconds: 1000});
    assert.deepEqual(context.timers.delays(), [1000 + answerGraceMilliseconds], name);
    act(context);
    await assert.rejects(pending, (error) => error.code === code, name);
  }
  const unposted = makeHost({post: () => { throw new Error('no handler'); }});
  await assert.rejects(unposted.host.send('modelList', {}), (error) => error.code === localFailureCodes.bridgeUnavailable);
});

test('commands outside the bridge vocabulary or with a deadline out of range are never posted', () => {
  const {host, posted} = makeHost();
  assert.throws(() => host.send('documentReady', {}), TypeError);
  for (const deadlineMilliseconds of [0, 300001, 2.5]) {
    assert.throws(() => host.send('modelList', {}, {deadlineMilliseconds}), RangeError);
  }
  assert.equal(posted.length, 0);
});

test('messages wait for the app; documentReady is posted once, when the app starts', () => {
  const {host, app, posted, received, deliver} = makeHost();
  assert.equal(deliver({type: 'runtimeAvailability', status: 'starting'}), true);
  assert.equal(posted.length, 0);
  host.start(app);
  assert.deepEqual(received.map((message) => message.type), ['runtimeAvailability']);
  assert.deepEqual(posted, [{kind: 'documentReady', generation}]);
});

test('a delivery of the current document the page could not take asks for the delivery to reopen, now and then', () => {
  let now = 0;
  const posted = [];
  const host = new PageHost({globals: {generation, transferEpoch: epoch, language: 'en'}, post: (body) => posted.push(body),
                             now: () => now});
  const native = host.nativeInterface;
  native.receiveJSON(generation, epoch, '{"type":');
  assert.equal(posted.length, 0, 'not before the document is ready');
  host.start({receive: () => {}});
  native.receiveJSON(generation, epoch, '{"type":');
  native.receiveFrame({generation, transferEpoch: epoch, transferID: 't', index: 1, count: 2, base64: ''});
  native.receiveJSON('00000000-0000-4000-8000-000000000000', epoch, '{"type":');
  now = recoveryIntervalMilliseconds;
  native.receiveJSON(generation, epoch, '[]');
  assert.deepEqual(posted.slice(1), [{kind: 'documentReady', generation, recoverDelivery: true},
                                     {kind: 'documentReady', generation, recoverDelivery: true}]);
});

test('after a scope transition every message names the new generation', () => {
  let scoped = null;
  const posted = [];
  const host = new PageHost({
    globals: {generation, transferEpoch: epoch, language: 'en'}, post: (body) => posted.push(body),
    onScope: (newGeneration, newEpoch) => { scoped = [newGeneration, newEpoch]; },
    timers: {setTimer: () => 0, clearTimer: () => {}},
  });
  host.start({receive: () => {}});
  const transition = {type: 'scopeTransition', scope: 'thread', generation: 'G2', transferEpoch: 'E2'};
  assert.equal(host.nativeInterface.receiveJSON(generation, epoch, JSON.stringify(transition)), true);
  assert.deepEqual(scoped, ['G2', 'E2']);
  host.signal('newTaskPresentationPrepared');
  host.send('modelList', {}).catch(() => {});
  assert.equal(posted.at(-2).generation, 'G2');
  assert.equal(posted.at(-1).generation, 'G2');
  assert.equal(host.nativeInterface.receiveJSON('G2', 'E2', '{"type":"x"}'), true);
});
