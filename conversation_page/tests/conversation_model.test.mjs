import assert from 'node:assert/strict';
import {test} from 'node:test';

import {ConversationModel, threadTitle} from '../src/app/conversation_model.js';

const notification = (method, params) => ({type: 'notification', method, params});
const batch = (...deliveries) => ({type: 'deliveryBatch', deliveries});

test('a streamed reply of the stand-in runtime becomes one agent message of its turn', () => {
  const model = new ConversationModel();
  model.receive({type: 'nativeReady', scope: 'thread', resetPendingCommands: false, runtimeConnectionReplaced: false});
  const turn = (status) => ({id: 'stand-in-turn-1', status});
  model.receive(batch(notification('turn/started', {threadId: 'th', turn: turn('inProgress')}),
                      notification('item/agentMessage/delta', {delta: 'Hello', threadId: 'th', turnId: 'stand-in-turn-1'})));
  assert.equal(model.activeTurnId, 'stand-in-turn-1');
  model.receive(batch(notification('item/agentMessage/delta', {delta: ' from the', threadId: 'th', turnId: 'stand-in-turn-1'}),
                      notification('item/agentMessage/delta', {delta: ' stand-in runtime.', threadId: 'th', turnId: 'stand-in-turn-1'}),
                      notification('turn/completed', {threadId: 'th', turn: turn('completed')})));
  assert.equal(model.entries.length, 1);
  const [reply] = model.entries;
  assert.equal(reply.kind, 'agent');
  assert.equal(reply.text, 'Hello from the stand-in runtime.');
  assert.equal(reply.streaming, false);
  assert.equal(model.activeTurnId, null);
  assert.equal(model.runtime, 'ready');
});

test('items of every kind become entries, and completion settles what streamed', () => {
  const model = new ConversationModel();
  const item = (fields, completed = false) => notification(completed ? 'item/completed' : 'item/started', {turnId: 't1', item: fields});
  model.receive(batch(
      notification('turn/started', {turn: {id: 't1', status: 'inProgress'}}),
      item({id: 'r', type: 'reasoning', summary: []}),
      notification('item/reasoning/summaryTextDelta', {itemId: 'r', delta: 'Looking at the tests'}),
      item({id: 'r', type: 'reasoning', summary: ['Looking at the tests first']}, true),
      item({id: 'c', type: 'commandExecution', command: ['npm', 'test'], cwd: '/w', status: 'inProgress'}),
      notification('item/commandExecution/outputDelta', {itemId: 'c', delta: 'ok 1\n'}),
      notification('item/commandExecution/outputDelta', {itemId: 'c', delta: 'ok 2\n'}),
      item({id: 'c', type: 'commandExecution', command: 'npm test', cwd: '/w', status: 'completed', exitCode: 0}, true),
      item({id: 'f', type: 'fileChange', changes: [{path: 'a.js', kind: {type: 'update'}}, {path: 'b.js', kind: 'add'}]}, true),
      item({id: 'm', type: 'mcpToolCall', server: 'docs', tool: 'search', arguments: {q: 'x'}, status: 'completed'}, true),
      item({id: 'w', type: 'webSearch', query: 'weather'}, true),
      notification('turn/plan/updated', {turnId: 't1', explanation: 'Two steps', plan: [{step: 'Read', status: 'completed'},
                                                                                     {step: 'Fix', status: 'inProgress'}]}),
      notification('error', {turnId: 't1', error: {message: 'Rate limited'}, willRetry: true}),
      item({id: 'z', type: 'somethingNew'}, true),
  ));
  const byKey = new Map(model.entries.map((entry) => [entry.key, entry]));
  assert.equal(byKey.get('item:r').text, 'Looking at the tests first');
  assert.equal(byKey.get('item:r').streaming, false);
  assert.deepEqual([byKey.get('item:c').command, byKey.get('item:c').output, byKey.get('item:c').exitCode], ['npm test', 'ok 1\nok 2\n', 0]);
  assert.deepEqual(byKey.get('item:f').changes, [{path: 'a.js', kind: 'update', movePath: null}, {path: 'b.js', kind: 'add', movePath: null}]);
  assert.deepEqual([byKey.get('item:m').server, byKey.get('item:m').tool], ['docs', 'search']);
  assert.equal(byKey.get('item:w').query, 'weather');
  assert.deepEqual(byKey.get('plan:t1').steps.map((step) => step.status), ['completed', 'inProgress']);
  assert.ok(model.entries.some((entry) => entry.kind === 'error' && entry.message === 'Rate limited' && entry.willRetry));
  assert.equal(byKey.get('item:z').kind, 'tool');
  assert.deepEqual(model.order.slice(0, 2), ['item:r', 'item:c'], 'entries keep the order they first appeared in');

  model.receive(batch(notification('turn/completed', {turn: {id: 't1', status: 'failed', error: {message: 'Out of credits'}}})));
  assert.equal(model.entry('turnError:t1').message, 'Out of credits');
});

test('the runtime copy of a sent message replaces the local one instead of repeating it', () => {
  const userItem = (id, text, clientId) => ({id, type: 'userMessage', content: [{type: 'text', text}], ...(clientId ? {clientId} : {})});
  const copy = (turnId, item) => batch(notification('item/started', {turnId, item}), notification('item/completed', {turnId, item}));
  const cases = [
    {name: 'the copy comes while the send is under way', answered: false, clientId: false},
    {name: 'the answer to the send comes first', answered: true, clientId: false},
    {name: 'the copy names the client id', answered: true, clientId: true},
  ];
  for (const {name, answered, clientId} of cases) {
    const model = new ConversationModel();
    const first = model.addLocalUserMessage('m-1', 'Fix the build');
    const second = model.addLocalUserMessage('m-2', 'Fix the build');
    if (answered) model.setEntryState(first, 'sent');
    model.receive(copy('t1', userItem('u1', 'Fix the build', clientId && 'm-1')));
    model.receive(copy('t2', userItem('u2', 'Fix the build', clientId && 'm-2')));
    assert.deepEqual(model.order, [first, second], `${name}: each copy takes the place of its own message`);
    assert.equal(model.entry(second).state, 'sent', name);
    model.receive(copy('t3', userItem('u3', 'Fix the build')));
    assert.equal(model.order.length, 3, `${name}: a message sent from elsewhere shows as well`);
  }
  const queued = new ConversationModel();
  const followUp = queued.addLocalUserMessage('q-1', 'Then the docs', {queued: true});
  queued.receive(copy('t4', userItem('u4', 'Then the docs', 'q-1')));
  assert.deepEqual(queued.order, [followUp], 'a queued follow-up is matched by its client id once its turn starts');
  assert.equal(queued.entry(followUp).state, 'sent');
});

test('a failed send is not sent when it cannot have run, and unconfirmed until a late copy when it may have', () => {
  const copy = (text) => batch(notification('item/completed', {turnId: 't1', item: {id: 'u1', type: 'userMessage',
                                                                                     content: [{type: 'text', text}]}}));
  const cases = [
    {code: 'deadlineExceededOutcomeUnknown', failed: 'unconfirmed', afterCopy: 'sent'},
    {code: 'transportOutcomeUnknown', failed: 'unconfirmed', afterCopy: 'sent'},
    {code: 'pageCommandDeadlineExceeded', failed: 'unconfirmed', afterCopy: 'sent'},
    {code: 'deadlineExceeded', failed: 'failed', afterCopy: 'failed'},
    {code: 'turnStartAlreadyPending', failed: 'failed', afterCopy: 'failed'},
  ];
  for (const {code, failed, afterCopy} of cases) {
    const model = new ConversationModel();
    const key = model.addLocalUserMessage('m-1', 'Tidy the notes');
    model.failLocalUserMessage(key, code);
    assert.equal(model.entry(key).state, failed, code);
    assert.equal(model.entry(key).failureCode, code);
    model.receive(copy('Tidy the notes'));
    assert.equal(model.entry(key).state, afterCopy, `${code}: after the runtime's copy`);
  }
});

test('the submission time the application appends to a sent message is not shown as the person\'s text', () => {
  const model = new ConversationModel();
  const key = model.addLocalUserMessage('m-1', 'Tidy the notes');
  const submissionTime = {type: 'text', text: '\n\n<corvane_talvo_message_submission_time version="1">\n...',
                          text_elements: [{byteRange: {start: 0, end: 60}, placeholder: 'Corvane Talvo message submission time v1'}]};
  model.receive(batch(notification('item/completed', {turnId: 't', item: {id: 'u1', type: 'userMessage',
                                                                            content: [{type: 'text', text: 'Tidy the notes'}, submissionTime]}})));
  assert.deepEqual(model.order, [key]);
  assert.equal(model.entry(key).state, 'sent');
});

test('server requests wait for an answer, survive a replay and settle when resolved', () => {
  const model = new ConversationModel();
  const request = {type: 'serverRequest', requestID: 7, method: 'item/commandExecution/requestApproval',
                   operationDigest: 'a'.repeat(64), params: {turnId: 't', command: 'rm -rf build'}};
  model.receive(batch(request));
  assert.equal(model.entry('request:number:7').state, 'pending');
  model.setRequestState(7, 'sending', {decision: 'accept'});
  model.receive(batch(request));
  assert.equal(model.order.length, 1);
  assert.equal(model.entry('request:number:7').state, 'sending');
  model.receive(batch(notification('serverRequest/resolved', {threadId: 'th', requestId: 7})));
  assert.equal(model.entry('request:number:7').state, 'resolved');
  // The string id "7" is another request.
  model.receive(batch({...request, requestID: '7'}));
  assert.equal(model.order.length, 2);
  model.receive(batch({...request, requestID: null}, {...request, method: 7}));
  assert.equal(model.order.length, 2, 'requests without a usable id or method are dropped');
});

test('a request answered in another view settles with that view\'s decision, and this view\'s own answer keeps its outcome', () => {
  const model = new ConversationModel();
  const approval = (requestID) => ({type: 'serverRequest', requestID, method: 'item/commandExecution/requestApproval',
                                    operationDigest: 'a'.repeat(64), params: {turnId: 't', command: 'make release'}});
  const resolved = (requestId, corvaneTalvoDecision) =>
    batch(notification('serverRequest/resolved', {threadId: 'th', requestId, corvaneTalvoDecision}));
  model.receive(batch(approval(7), approval(8), approval(9), approval(10), approval(11), approval(12)));
  // 7: this view's Deny was on its way when another view's Allow won; 8: this view's Allow was accepted.
  model.setRequestState(7, 'sending', {decision: 'decline'});
  model.settleRequestElsewhere(7);
  model.setRequestState(8, 'answered', {decision: 'accept'});
  model.receive(resolved(8, 'decline'));
  model.receive(resolved(9));
  // Another view's answer, named as the application tells it; a word the page does not know names nothing.
  model.receive(resolved(10, 'accept'));
  model.receive(resolved(11, 'decline'));
  model.receive(resolved(12, 'maybe'));
  // The runtime's own notice comes before or after the application's, and this view's answer to 10, sent
  // before it heard, comes back as no longer pending.
  model.receive(resolved(9, 'cancel'));
  model.receive(resolved(10));
  model.settleRequestElsewhere(10);
  const settled = (key) => ({state: model.entry(key).state, decision: model.entry(key).decision});
  assert.deepEqual(settled('request:number:7'), {state: 'resolved', decision: null});
  assert.deepEqual(settled('request:number:8'), {state: 'answered', decision: 'accept'});
  assert.deepEqual(settled('request:number:9'), {state: 'resolved', decision: 'cancel'});
  assert.deepEqual(settled('request:number:10'), {state: 'resolved', decision: 'accept'});
  assert.deepEqual(settled('request:number:11'), {state: 'resolved', decision: 'decline'});
  assert.deepEqual(settled('request:number:12'), {state: 'resolved', decision: null});
});

test('runtime state, routing failures, reconnection and bare failures reach the header and timeline', () => {
  const model = new ConversationModel();
  assert.equal(model.runtime, 'connecting');
  model.receive({type: 'runtimeAvailability', status: 'failed'});
  assert.equal(model.runtime, 'failed');
  model.receive({type: 'nativeReady', scope: 'unbound', resetPendingCommands: true, runtimeConnectionReplaced: true});
  assert.equal(model.runtime, 'ready');
  assert.equal(model.entry('notice:reconnected').kind, 'notice');
  model.receive(batch({type: 'routingFailure', code: 'invalidTurnLifecycle', replayed: false, threadID: null, impact: 'request'},
                      {type: 'lateResponse', requestID: 1, outcome: {type: 'result', result: {}}}));
  assert.equal(model.entries.filter((entry) => entry.kind === 'error').length, 1);
  model.receive({type: 'failure', code: 'runtimeUnavailable', evidence: 'x'});
  assert.equal(model.banner, 'runtimeUnavailable');
  assert.equal(model.runtime, 'failed');
  const changes = model.takeChanges();
  assert.equal(changes.header, true);
  assert.deepEqual(model.takeChanges(), {entries: [], header: false, order: false, insertedBefore: false});
});

test('a thread is titled by its name, else the first line of its preview, as the history lists it', () => {
  const cases = [
    [{name: 'Tidy the notes', preview: 'Other'}, 'Tidy the notes'],
    [{name: '', preview: '\n  \r\n  Fix the build  \nand then'}, 'Fix the build'],
    [{name: null, preview: '\u2028Paragraph\u2029two'}, 'Paragraph'],
    [{preview: '   \n '}, ''],
    [{}, ''],
    [null, ''],
  ];
  for (const [thread, expected] of cases) assert.equal(threadTitle(thread), expected, JSON.stringify(thread));
});

test('the header takes the first message that started the thread, then the thread\'s own title', () => {
  const model = new ConversationModel();
  model.receive({type: 'nativeReady', scope: 'unbound', resetPendingCommands: false, runtimeConnectionReplaced: false});
  model.addLocalUserMessage('m1', 'Not sent');
  assert.equal(model.title, '', 'a message alone titles nothing');
  model.adoptFirstMessage('\n Find the docs\nplease');
  assert.equal(model.title, 'Find the docs');
  model.takeChanges();
  // A thread record that says nothing yet keeps it.
  model.adoptThread({id: 'th', name: null, preview: ''});
  assert.equal(model.title, 'Find the docs');
  model.receive(batch(notification('thread/started', {thread: {id: 'th', name: 'Docs hunt', preview: 'Find the docs'}})));
  assert.equal(model.title, 'Docs hunt');
  assert.equal(model.takeChanges().header, true);
  model.receive(batch(notification('thread/name/updated', {threadId: 'th', threadName: 'Renamed'})));
  assert.equal(model.title, 'Renamed');

  // The thread's title is not given back to a message.
  model.adoptFirstMessage('Another');
  assert.equal(model.title, 'Renamed');
});

test('history read back from the runtime fills an empty page, turn by turn', () => {
  const model = new ConversationModel();
  model.loadTurns([
    {id: 'a', status: 'completed', items: [{id: 'u', type: 'userMessage', text: 'Hi'}, {id: 'g', type: 'agentMessage', text: 'Hello'}]},
    {id: 'b', status: 'interrupted', items: []},
  ]);
  assert.deepEqual(model.entries.map((entry) => entry.kind), ['user', 'agent', 'notice']);
  assert.equal(model.turnCount, 2);
  assert.equal(model.activeTurnId, null);
});

test('an earlier page of history goes before what is shown, without repeating a turn', () => {
  const model = new ConversationModel();
  model.loadTurns([{id: 'b', status: 'completed', items: [{id: 'u2', type: 'userMessage', text: 'Later'}]}]);
  model.takeChanges();
  model.loadEarlierTurns([
    {id: 'a', status: 'completed', items: [{id: 'u1', type: 'userMessage', text: 'Earlier'}]},
    {id: 'b', status: 'completed', items: [{id: 'u2', type: 'userMessage', text: 'Later'}]},
  ]);
  assert.deepEqual(model.entries.map((entry) => entry.text), ['Earlier', 'Later']);
  const changes = model.takeChanges();
  assert.equal(changes.order, true);
  assert.equal(changes.insertedBefore, true, 'the earlier entry cannot simply be appended');
});

test('command output keeps its latest part when it grows past the limit', () => {
  const model = new ConversationModel();
  const chunk = 'x'.repeat(100000);
  for (let index = 0; index < 4; index += 1) {
    model.receive(batch(notification('item/commandExecution/outputDelta', {itemId: 'c', delta: chunk})));
  }
  model.receive(batch(notification('item/commandExecution/outputDelta', {itemId: 'c', delta: 'END'})));
  const output = model.entry('item:c').output;
  assert.equal(output.length, 262144);
  assert.ok(output.endsWith('END'));
});

test('a new entry is told apart from growth of an entry already drawn', () => {
  const model = new ConversationModel();
  const delta = (text) => batch(notification('item/agentMessage/delta', {itemId: 'a', turnId: 't', delta: text}));
  assert.equal(model.hasNewEntries, false);
  model.receive(delta('Hel'));
  assert.equal(model.hasNewEntries, true);
  model.takeChanges();
  model.receive(delta('lo'));
  assert.equal(model.hasNewEntries, false, 'a streamed delta waits for the next frame');
  model.addLocalUserMessage('m-1', 'Next');
  assert.equal(model.hasNewEntries, true);
});

test('an MCP tool call keeps its server and the runtime\'s failure, another tool only its failure', () => {
  const model = new ConversationModel();
  const completed = (item) => notification('item/completed', {turnId: 't1', item});
  model.receive(batch(
      completed({id: 'b', type: 'mcpToolCall', server: 'corvane_talvo_browser', tool: 'run_browser', status: 'failed',
                 error: {message: 'The MCP server corvane_talvo_browser is not running: its output ended'}}),
      completed({id: 'd', type: 'dynamicToolCall', tool: 'js', status: 'failed', error: {message: 'The program threw.'}}),
  ));
  assert.deepEqual([model.entry('item:b').server, model.entry('item:b').error],
                   ['corvane_talvo_browser', 'The MCP server corvane_talvo_browser is not running: its output ended']);
  assert.equal(model.entry('item:d').server, '');
  assert.equal(model.entry('item:d').error, 'The program threw.');
});
