import assert from 'node:assert/strict';
import {test} from 'node:test';

import {browserActionFacts, browserActionSentence} from '../src/app/browser_action_facts.js';
import {storedBrowserApprovalAnswer} from '../src/app/browser_approval_answers.js';
import {answeredOutcome, browserActionResult, browserActionTitle, browserFormKind, connectedBrowser, connectsAutomatically,
        offeredDecisions, setupRequestOf, showsInstallation} from '../src/app/browser_setup.js';
import {BrowserSetupController} from '../src/app/browser_setup_controller.js';
import {ConversationModel} from '../src/app/conversation_model.js';
import {failureText} from '../src/app/failure_texts.js';
import {strings} from '../src/app/strings.js';

const digest = 'ab'.repeat(32);

function setupParams({status = 'missing', userInteraction, scope = 'general'} = {}) {
  const meta = {corvane_talvo_interaction_kind: 'browser_setup', schema_version: 2,
                setup_id: '2f1e9a3c-4b5d-4e6f-8a7b-9c0d1e2f3a4b', operation_digest: 'cd'.repeat(32),
                connection_inventory_digest: 'ef'.repeat(32), target_scope: scope,
                extension_installation: {status, profile: 'Person 1', version: '', reason: ''}};
  if (scope === 'source_chrome') Object.assign(meta, {source_bundle_identifier: 'com.google.Chrome', source_native_window_id: 7});
  if (userInteraction !== undefined) meta.user_interaction = userInteraction;
  return {serverName: 'corvane_talvo_browser', mode: 'form', message: 'Connect the browser to go on.', threadId: 'thread-1',
          turnId: 'turn-1', requestedSchema: {type: 'object', properties: {preparationCompleted: {type: 'boolean'}},
                                             required: ['preparationCompleted']}, _meta: meta};
}

const serverRequest = (requestID, params) => ({type: 'deliveryBatch', deliveries: [
  {type: 'serverRequest', requestID, method: 'mcpServer/elicitation/request', operationDigest: digest, params}]});
const actionParams = {serverName: 'corvane_talvo_browser', mode: 'form', message: 'Go?', threadId: 'thread-1', turnId: 'turn-1',
                      requestedSchema: {type: 'object', properties: {confirmation: {type: 'boolean', title: 'Allow navigation?'}}},
                      _meta: {corvane_talvo_interaction_kind: 'browser_action', operation: 'browser.page.navigate'}};
const actionRequest = (requestID) => serverRequest(requestID, actionParams);
const resolved = (requestID) => ({type: 'deliveryBatch', deliveries: [
  {type: 'notification', method: 'serverRequest/resolved', params: {threadId: 'thread-1', requestId: requestID}}]});

// The native side as the controller sees it: every command recorded, answered when the test says so.
class RecordingBridge {
  sent = [];
  send = (kind, params, options) => new Promise((resolve, reject) => {
    this.sent.push({kind, params, options, resolve, reject});
  });

  get decisions() {
    return this.sent.map((command) => command.params.decision);
  }

  async answer(result) {
    this.sent.at(-1).resolve(result);
    await settle();
  }

  async fail(code) {
    this.sent.at(-1).reject(Object.assign(new Error(code), {code}));
    await settle();
  }
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

function arrive(params, requestID = 41) {
  const model = new ConversationModel();
  const bridge = new RecordingBridge();
  let changes = 0;
  const controller = new BrowserSetupController({send: bridge.send, model, onChange: () => { changes += 1; }});
  const deliver = (message) => {
    model.receive(message);
    controller.observe();
  };
  deliver(serverRequest(requestID, params));
  const key = `request:${typeof requestID}:${requestID}`;
  return {model, bridge, controller, deliver, key, setup: () => model.entry(key).setup, changes: () => changes};
}

test('only our browser server\'s setup form and action approval get its cards', () => {
  const entry = (params, method = 'mcpServer/elicitation/request') => ({method, params});
  assert.equal(browserFormKind(entry(setupParams())), 'browser_setup');
  assert.equal(browserFormKind(entry({...setupParams(), serverName: 'another_server'})), null);
  assert.equal(browserFormKind(entry(setupParams(), 'item/tool/requestUserInput')), null);
  const action = {serverName: 'corvane_talvo_browser', message: 'Go?', _meta: {corvane_talvo_interaction_kind: 'browser_action'},
                  requestedSchema: {type: 'object', properties: {confirmation: {type: 'boolean', title: 'Allow?'}}}};
  assert.equal(browserFormKind(entry(action)), 'browser_action');
  assert.equal(browserFormKind(entry({...action, serverName: 'another_server'})), null, 'another server\'s look-alike');
  assert.equal(browserFormKind(entry({...action, requestedSchema: {properties: {confirmation: {type: 'boolean'}, note: {type: 'string'}}}})),
               null, 'a form asking more than the confirmation');
  assert.equal(browserFormKind(entry({...action, requestedSchema: {properties: {confirmation: {type: 'string'}}}})), null);
  assert.equal(browserFormKind(entry({...action, _meta: ['browser_action']})), null);
  assert.equal(browserFormKind(entry({serverName: 'corvane_talvo_browser', message: 'Go?'})), null);
});

test('each installation status offers the decision that brings the extension into working order', () => {
  const cases = [
    ['missing', ['install']], ['reinstall_required', ['install']], ['update_required', ['update']],
    ['disabled', ['connect']], ['installed', ['connect']], ['unknown', ['connect', 'install']],
    ['something new', ['connect', 'install']],
  ];
  for (const [status, decisions] of cases) assert.deepEqual(offeredDecisions(status), decisions, status);
  for (const status of ['unknown', 'missing', 'reinstall_required', 'update_required', 'disabled', 'installed']) {
    assert.ok(strings.browserSetup.statuses[status], `a text for ${status}`);
  }
});

test('the page connects by itself for a request that asks nobody, or a browser window whose extension is there', () => {
  const cases = [
    [{userInteraction: false, scope: 'general', status: 'missing'}, true],
    [{userInteraction: true, scope: 'source_chrome', status: 'installed'}, true],
    [{userInteraction: undefined, scope: 'source_chrome', status: 'disabled'}, true],
    [{userInteraction: true, scope: 'source_chrome', status: 'missing'}, false],
    [{userInteraction: true, scope: 'source_chrome', status: 'unknown'}, false],
    [{userInteraction: true, scope: 'general', status: 'installed'}, false],
  ];
  for (const [options, automatic] of cases) {
    const request = setupRequestOf({method: 'mcpServer/elicitation/request', params: setupParams(options)});
    assert.equal(connectsAutomatically(request, request.installation), automatic, JSON.stringify(options));
  }
});

test('each setup failure code reads as its own text; unknown ones still say what failed', () => {
  const cases = [
    ['browserSetupTargetContextMismatch', 'This conversation is not attached to that browser window.'],
    ['browserSetupDeadlineExceeded', 'The browser setup took too long.'],
    ['browserSetupRequestNoLongerActive', 'The agent no longer waits for this setup.'],
    ['browserSetupOperationAlreadyInProgress', 'The browser is already being set up.'],
    ['browserSetupChromeUnavailable', 'The browser is not installed or could not be started.'],
    ['browserSetupStoreOpenRejected', 'The browser refused to open the store page.'],
    ['invalidBrowserConnectionSetupRequest', 'The browser setup request is not valid.'],
    ['nativeMessagingForeignManifestConflict', 'The browser connection could not be prepared.'],
    ['corvaneZurireviBrowserTargetUnavailable', 'The browser connection could not be prepared.'],
    ['browserSetupSomethingLater', 'The browser could not be set up.'],
    ['serverRequestNotPending', 'This request was already answered.'],
  ];
  for (const [code, text] of cases) assert.equal(failureText(code), text, code);
});

test('a setup request is inspected on arrival, offers its decision, and sends the person\'s choice', async () => {
  const {bridge, controller, deliver, key, setup, model} = arrive(setupParams({status: 'missing'}));
  assert.deepEqual(bridge.sent.map(({kind, params}) => ({kind, params})),
                   [{kind: 'browserConnectionSetupResolve', params: {requestID: 41, operationDigest: digest, decision: 'inspect'}}]);
  assert.equal(setup().phase, 'inspecting');
  await bridge.answer({installation: {status: 'update_required', profile: 'Work', version: '1.0.4', reason: 'minimumVersion1.0.5'}});
  assert.deepEqual(setup(), {phase: 'choosing', decision: null, failureCode: null, browser: '',
                             installation: {status: 'update_required', profile: 'Work', version: '1.0.4', reason: 'minimumVersion1.0.5'}});
  assert.deepEqual(offeredDecisions(setup().installation.status), ['update']);

  controller.decide(key, 'update');
  controller.decide(key, 'update');
  assert.deepEqual(bridge.decisions, ['inspect', 'update'], 'a second click while the first runs sends nothing');
  assert.equal(bridge.sent[1].options.deadlineMilliseconds, 120000);
  assert.equal(setup().phase, 'working');
  await bridge.fail('browserSetupTargetActivationFailed');
  assert.equal(setup().phase, 'choosing');
  assert.equal(setup().failureCode, 'browserSetupTargetActivationFailed');

  controller.decide(key, 'update');
  await bridge.answer({resolved: true});
  assert.equal(setup().phase, 'answered');
  deliver(serverRequest(41, setupParams({status: 'missing'})));
  assert.equal(setup().phase, 'answered', 'a replay of the request keeps its card as it was');
  assert.deepEqual(bridge.decisions, ['inspect', 'update', 'update'], 'a replay is not inspected again');
  deliver(resolved(41));
  assert.equal(model.entry(key).state, 'resolved');
});

test('a failed inspection keeps the status the request reported and shows why', async () => {
  const {bridge, setup} = arrive(setupParams({status: 'reinstall_required'}), 'setup-7');
  assert.deepEqual(bridge.sent[0].params, {requestID: 'setup-7', operationDigest: digest, decision: 'inspect'});
  await bridge.fail('browserSetupRequestNoLongerActive');
  assert.equal(setup().phase, 'choosing');
  assert.equal(setup().installation.status, 'reinstall_required');
  assert.equal(setup().failureCode, 'browserSetupRequestNoLongerActive');
});

test('a request that asks nobody is connected by the page, and an attempt already used is reconciled', async () => {
  const {bridge, setup} = arrive(setupParams({status: 'missing', userInteraction: false}));
  await bridge.answer({installation: {status: 'missing', profile: '', version: '', reason: ''}});
  assert.deepEqual(bridge.decisions, ['inspect', 'automatic_connect']);
  await bridge.fail('browserSetupAutomaticConnectionUnavailable');
  assert.deepEqual(bridge.decisions, ['inspect', 'automatic_connect', 'reconcile']);
  assert.equal(setup().decision, 'reconcile');
  await bridge.answer({resolved: true});
  assert.equal(setup().phase, 'answered');

  // Its inspection failing changes nothing: the evidence is not what decides here.
  const second = arrive(setupParams({userInteraction: false}));
  await second.bridge.fail('browserSetupDeadlineExceeded');
  assert.deepEqual(second.bridge.decisions, ['inspect', 'automatic_connect']);
  // An answer that never came leaves the outcome open: reconciled too.
  await second.bridge.fail('pageCommandDeadlineExceeded');
  assert.deepEqual(second.bridge.decisions, ['inspect', 'automatic_connect', 'reconcile']);
  // Any other failure is shown, and only Cancel is left to the person.
  await second.bridge.fail('browserSetupDeadlineExceeded');
  assert.deepEqual({phase: second.setup().phase, failureCode: second.setup().failureCode},
                   {phase: 'choosing', failureCode: 'browserSetupDeadlineExceeded'});
});

test('a browser window with the extension is connected at once; when that is refused the person chooses', async () => {
  const {bridge, controller, key, setup} = arrive(setupParams({status: 'missing', scope: 'source_chrome'}));
  await bridge.answer({installation: {status: 'installed', profile: 'Person 1', version: '1.2.0', reason: ''}});
  assert.deepEqual(bridge.decisions, ['inspect', 'automatic_connect'], 'the inspected status decides, not the reported one');
  await bridge.fail('browserSetupAutomaticConnectionUnavailable');
  assert.deepEqual({phase: setup().phase, failureCode: setup().failureCode}, {phase: 'choosing', failureCode: null});
  controller.decide(key, 'cancel');
  assert.deepEqual(bridge.sent.at(-1).params, {requestID: 41, operationDigest: digest, decision: 'cancel'});
  assert.equal(bridge.sent.at(-1).options.deadlineMilliseconds, 30000);
});

// The browser is named only once the inspection named it and the setup connected it; until then, and after a
// setup that did not connect, the words name none.
test('the browser a setup connected is named by its own name, and no browser before it is known', async () => {
  const texts = strings.browserAction;
  const named = (model) => browserActionSentence('browser.page.navigate', {}, texts, connectedBrowser(model.entries));
  const {bridge, model, setup, deliver} = arrive(setupParams({status: 'missing', scope: 'source_chrome'}));
  assert.equal(connectedBrowser(model.entries), '');
  await bridge.answer({installation: {status: 'installed', profile: 'Person 1', version: '1.2.0', reason: ''},
                       browser: 'Chromium'});
  assert.deepEqual({browser: setup().browser, decisions: bridge.decisions},
                   {browser: 'Chromium', decisions: ['inspect', 'automatic_connect']});
  assert.equal(named(model), 'Corvane Talvo will open this address in the selected browser tab.', 'not yet connected');
  await bridge.answer({resolved: true});
  assert.equal(named(model), 'Corvane Talvo will open this address in the selected browser tab.', 'only prepared');
  deliver(actionRequest('action-1'));
  assert.equal(named(model), 'Corvane Talvo will open this address in the selected Chromium tab.');
  assert.match(browserActionSentence('browser.page.click', {}, texts, 'Chromium'), /bring the Chromium tab to the front/);

  const cases = [
    // what the inspection answered, what the setup came to, the browser named once an approval follows it
    [{browser: 'Google Chrome'}, {resolved: true}, 'Google Chrome'],
    [{}, {resolved: true}, ''],
    [{browser: 'Chromium'}, {resolved: true, preparationCompleted: false}, ''],
  ];
  for (const [inspected, answer, browser] of cases) {
    const run = arrive(setupParams({status: 'installed', scope: 'source_chrome'}));
    await run.bridge.answer({installation: {status: 'installed', profile: '', version: '', reason: ''}, ...inspected});
    await run.bridge.answer(answer);
    run.deliver(actionRequest('action-1'));
    assert.equal(connectedBrowser(run.model.entries), browser, JSON.stringify([inspected, answer]));
  }
});

// An accepted setup only tells that the connection was prepared: the extension may still never connect, and
// the browser server then asks again. Only its action on a tab, which it reads through the connection, shows
// the connection came.
test('a prepared setup is not called connected until the browser server acts in the browser', async () => {
  const texts = strings.browserSetup;
  const first = arrive(setupParams({status: 'installed', scope: 'source_chrome'}));
  await first.bridge.answer({installation: {status: 'installed', profile: '', version: '', reason: ''}, browser: 'Chromium'});
  await first.bridge.answer({resolved: true});
  assert.equal(answeredOutcome(first.setup()), 'prepared');
  assert.equal(connectedBrowser(first.model.entries), '');

  // The extension never connected: the browser server asks again, and the first card says so instead of
  // "prepared" above the new card.
  first.deliver(serverRequest(42, setupParams({status: 'installed', scope: 'source_chrome'})));
  assert.equal(answeredOutcome(first.setup()), 'notConnected');
  const second = () => first.model.entry('request:number:42').setup;
  assert.deepEqual(first.bridge.decisions, ['inspect', 'automatic_connect', 'inspect']);
  await first.bridge.answer({installation: {status: 'unknown', profile: '', version: '', reason: ''}, browser: 'Chromium'});
  assert.equal(second().phase, 'choosing');
  first.deliver(actionRequest('action-1'));
  assert.equal(answeredOutcome(first.setup()), 'notConnected', 'an approval after a later request is not the first one\'s');
  assert.equal(connectedBrowser(first.model.entries), '', 'the later request is not answered');

  // The second one is answered and the browser server then acts in the browser: that one connected.
  first.controller.decide('request:number:42', 'connect');
  await first.bridge.answer({resolved: true});
  assert.equal(answeredOutcome(second()), 'prepared', 'the approval came before this answer');
  first.deliver(actionRequest('action-2'));
  assert.deepEqual([answeredOutcome(first.setup()), answeredOutcome(second())], ['notConnected', 'connected']);
  assert.doesNotMatch(texts.answered.notConnected, /prepared|connected\./);
  assert.equal(connectedBrowser(first.model.entries), 'Chromium');
  assert.equal(texts.named.connected('Chromium'), 'Chromium is connected.');
  assert.doesNotMatch(texts.answered.prepared, /connected/);
  assert.doesNotMatch(texts.named.prepared('Chromium'), /connected/);
});

test('a request that resolves while its card works is left alone', async () => {
  const {bridge, deliver, setup, changes} = arrive(setupParams({status: 'installed', scope: 'source_chrome'}));
  deliver(resolved(41));
  const before = changes();
  await bridge.answer({installation: {status: 'installed', profile: '', version: '', reason: ''}});
  assert.deepEqual(bridge.decisions, ['inspect'], 'no automatic connection for a request already answered');
  assert.equal(setup().phase, 'inspecting');
  assert.equal(changes(), before);
});

test('a cancel while the request is inspected is not overtaken by the inspection', async () => {
  const {bridge, controller, key, setup} = arrive(setupParams({status: 'installed', scope: 'source_chrome'}));
  const inspection = bridge.sent[0];
  controller.decide(key, 'cancel');
  assert.deepEqual(bridge.decisions, ['inspect', 'cancel']);
  inspection.resolve({installation: {status: 'installed', profile: '', version: '', reason: ''}});
  await settle();
  assert.deepEqual(bridge.decisions, ['inspect', 'cancel'], 'no automatic connection after the cancel');
  assert.deepEqual({phase: setup().phase, decision: setup().decision}, {phase: 'working', decision: 'cancel'});
});

test('an answered setup says what it came to, and the installation only while it still decides something', async () => {
  const cases = [
    // decision, what the native side answered, what the card says, and once the browser server acted in the browser
    ['connect', {resolved: true}, 'prepared', 'connected'],
    ['install', {resolved: true}, 'prepared', 'connected'],
    ['connect', {resolved: true, preparationCompleted: false}, 'declined', 'declined'],
    ['cancel', {resolved: true}, 'cancel', 'cancel'],
  ];
  for (const [decision, result, outcome, afterAction] of cases) {
    const {bridge, controller, deliver, key, setup} = arrive(setupParams({status: 'installed'}));
    await bridge.answer({installation: {status: 'installed', profile: '', version: '', reason: ''}});
    controller.decide(key, decision);
    await bridge.answer(result);
    assert.equal(setup().phase, 'answered', decision);
    assert.equal(answeredOutcome(setup()), outcome, `${decision} answered ${JSON.stringify(result)}`);
    assert.equal(showsInstallation(setup()), false, 'an answered card does not repeat what was found before');
    deliver(actionRequest('action-1'));
    assert.equal(answeredOutcome(setup()), afterAction, `${decision} answered ${JSON.stringify(result)}, then an action`);
    for (const shown of [outcome, afterAction]) assert.equal(strings.browserSetup.answered[shown].length > 0, true);
  }
  // The request that asks nobody, whose extension could not be read, is connected: the card never says it
  // could not be checked, neither while connecting nor after.
  const automatic = arrive(setupParams({status: 'unknown', userInteraction: false}));
  assert.equal(showsInstallation(automatic.setup()), false, 'not while it is inspected');
  await automatic.bridge.answer({installation: {status: 'unknown', profile: '', version: '', reason: ''}});
  assert.deepEqual(automatic.bridge.decisions, ['inspect', 'automatic_connect']);
  assert.equal(showsInstallation(automatic.setup()), false, 'not while an unknown installation is connected');
  await automatic.bridge.answer({resolved: true});
  assert.equal(answeredOutcome(automatic.setup()), 'prepared');
  // A reconcile closes the interrupted attempt; it connected nothing.
  const interrupted = arrive(setupParams({userInteraction: false}));
  await interrupted.bridge.answer({installation: {status: 'missing', profile: '', version: '', reason: ''}});
  await interrupted.bridge.fail('browserSetupAutomaticConnectionUnavailable');
  await interrupted.bridge.answer({resolved: true});
  assert.equal(answeredOutcome(interrupted.setup()), 'reconcile');
  // While the person chooses, what was found is shown, unknown included.
  const choosing = arrive(setupParams({status: 'unknown'}));
  await choosing.bridge.fail('browserSetupAutomationReadFailed');
  assert.equal(showsInstallation(choosing.setup()), true);
});

test('an action approval is allowed with its confirmation or declined without content', () => {
  assert.deepEqual(browserActionResult('accept'), {action: 'accept', content: {confirmation: true}});
  assert.deepEqual(browserActionResult('decline'), {action: 'decline'});
  const entry = {params: {requestedSchema: {properties: {confirmation: {type: 'boolean', title: 'Allow navigation?'}}}}};
  assert.equal(browserActionTitle(entry), 'Allow navigation?');
  assert.equal(browserActionTitle({params: {requestedSchema: {properties: {confirmation: {title: '  '}}}}}), '');
});

// Each presentation as the browser server builds it: every fact once, in words, no member's key and no
// flag or count beside the fact it qualifies.
test('an action\'s presentation reads as its facts in words, each once', () => {
  const texts = strings.browserAction;
  const cases = [
    ['a typed value', {current_url: 'https://shop.example/checkout', element_role: 'textbox', element_name: 'E-mail',
                       control_kind: 'input', input_type: 'email', sensitive: false, input_mode: 'replace',
                       value_preview: 'sam@example.org', value_preview_truncated: false, value_utf16_length: 15},
     [['Page', 'https://shop.example/checkout'], ['Element', 'E-mail'], ['Field', 'Text box (email)'], ['Value', 'sam@example.org']]],
    // The field's kind says the element's role and a plain text box's type: each once.
    ['a plain text box', {element_role: 'textbox', element_name: 'Name', control_kind: 'input', input_type: 'text',
                          sensitive: false, value_preview: 'Ada', value_preview_truncated: false, value_utf16_length: 3},
     [['Element', 'Name'], ['Field', 'Text box'], ['Value', 'Ada']]],
    ['an element that is no field keeps its role', {element_role: 'button', element_name: 'Place order'},
     [['Element', 'Place order'], ['Kind of element', 'button']]],
    ['a shortened value', {value_preview: 'abc…', value_preview_truncated: true, value_utf16_length: 300, sensitive: false},
     [['Value', 'abc… (300 characters in all)']]],
    ['a password', {control_kind: 'input', input_type: 'password', sensitive: true, value_preview: '',
                    value_preview_truncated: false, value_utf16_length: 12},
     [['Field', 'Text box (password)'], ['Value', 'A password of 12 characters, not shown']]],
    ['a navigation', {destination_url: 'https://example.test/a'}, [['Goes to', 'https://example.test/a']]],
    ['a key press on the focus', {current_url: 'https://a.test/', target_kind: 'current_focus', key: 'Tab',
                                  modifiers: ['Shift']},
     [['Page', 'https://a.test/'], ['Target', 'Where the page has its focus'], ['Key', 'Shift+Tab']]],
    ['a text insertion', {current_url: 'https://a.test/', text_utf16_length: 12},
     [['Page', 'https://a.test/'], ['Text', '12 characters, not shown']]],
    ['a selection', {multiple: true, current_options_preview: ['Red', 'Blue', 'Green'], current_option_count: 5,
                     resolved_options_preview: [], resolved_option_count: 0},
     [['Several can be selected', 'Yes'], ['Selected now', 'Red, Blue, Green and 2 more'], ['Will select', 'Nothing']]],
    ['a click at a point', {current_url: 'https://a.test/', x: 120, y: 33.5, button: 'right', click_count: 2},
     [['Page', 'https://a.test/'], ['Point', '120 across, 33.5 down'], ['Button', 'Right']]],
    ['a prompt answered', {current_url: 'https://a.test/', dialog_type: 'prompt', dialog_message: 'Name?',
                           response_action: 'accept', prompt_response: 'Sam', prompt_response_truncated: false,
                           prompt_response_utf16_length: 3},
     [['Page', 'https://a.test/'], ['Dialog', 'Question with an answer'], ['The dialog says', 'Name?'], ['Answer', 'Sam']]],
    ['a dialog dismissed', {dialog_type: 'confirm', dialog_message: 'Leave?', response_action: 'dismiss',
                            prompt_response: '', prompt_response_truncated: false, prompt_response_utf16_length: 0},
     [['Dialog', 'Question'], ['The dialog says', 'Leave?']]],
    ['members the page does not know', {later_member: 'kept', nested: {a: 1}}, []],
  ];
  for (const [name, presentation, expected] of cases) {
    const rows = browserActionFacts(presentation, texts);
    assert.deepEqual(rows.map(({label, value}) => [label, value]), expected, name);
    for (const {value} of rows) assert.doesNotMatch(value, /_|utf16/i, `${name}: a key in ${value}`);
  }
  // Addresses stay left to right in a right-to-left page; page texts take their own direction.
  const rows = browserActionFacts({element_name: 'E-mail', current_url: 'https://shop.example/'}, texts);
  assert.deepEqual(rows.map(({label, ltr}) => [label, ltr]), [['Page', true], ['Element', false]]);
  assert.deepEqual(browserActionFacts(null, texts), []);
  assert.deepEqual(browserActionFacts(['a'], texts), []);
});

test('an action is said in one sentence that names no browser it may not be', () => {
  const texts = strings.browserAction;
  assert.equal(browserActionSentence('browser.page.navigate', {destination_url: 'https://a.test/'}, texts),
               'Corvane Talvo will open this address in the selected browser tab.');
  assert.match(browserActionSentence('browser.locator.fill', {input_mode: 'append'}, texts), /without clearing it/);
  assert.match(browserActionSentence('browser.locator.fill', {input_mode: 'replace'}, texts), /replace what this field holds/);
  assert.match(browserActionSentence('browser.dialog.respond', {response_action: 'dismiss'}, texts), /dismiss/);
  assert.equal(browserActionSentence('browser.page.unknownAction', {}, texts), null);
  for (const operation of Object.keys(texts.sentences)) {
    const sentence = browserActionSentence(operation, {}, texts);
    assert.doesNotMatch(sentence, /Chrome|URL:|untrusted/, operation);
  }
});

// A thread read back keeps a browser approval only in the result of the program it ended.
test('a browser program\'s stored result tells how the approval that ended it was answered', () => {
  // The browser server's failure result: its code as the text, its evidence with the refused call's method.
  const failed = (code, method = 'browser.locator.fill') =>
    ({isError: true, content: [{type: 'text', text: code}],
      structuredContent: {reason: code, status: 'failed', decisionRequired: false,
                          details: method === null ? {} : {method, operationDigest: 'd'.repeat(64), target: {tabId: 4},
                                                           dispatched: false, outcomeCertain: true}}});
  const browserCall = (result) => ({server: 'corvane_talvo_browser', tool: 'run_browser', result});
  const cases = [
    ['declined', browserCall(failed('browserProgram.actionApprovalDeclined')), {operation: 'browser.locator.fill', answer: 'declined'}],
    ['cancelled', browserCall(failed('browserProgram.actionApprovalCancelled', 'browser.page.navigate')),
     {operation: 'browser.page.navigate', answer: 'cancelled'}],
    ['without the operation', browserCall(failed('browserProgram.actionApprovalDeclined', null)), {operation: '', answer: 'declined'}],
    ['another failure', browserCall(failed('browserProgram.pageClickFailed')), null],
    ['a program that ran', browserCall({isError: false, content: [{type: 'text', text: 'browserProgram.actionApprovalDeclined'}]}), null],
    ['a call that never ran', browserCall(null), null],
    ['another server\'s tool', {server: 'other', tool: 'run_browser', result: failed('browserProgram.actionApprovalDeclined')}, null],
  ];
  for (const [name, entry, expected] of cases) assert.deepEqual(storedBrowserApprovalAnswer(entry), expected, name);
});
