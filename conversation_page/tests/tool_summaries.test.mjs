import assert from 'node:assert/strict';
import {test} from 'node:test';

import {ConversationModel} from '../src/app/conversation_model.js';
import {strings} from '../src/app/strings.js';
import {toolSummary, wordsOfIdentifier} from '../src/app/tool_summaries.js';

const receipt = 'Computer program completed; 3 native calls, 1 action calls returned without a native error. Target ' +
    'content and task completion are not established by this receipt.';
const usage = '{"computerVisionUsage":[]}';
const observations = JSON.stringify({actionWindowCandidates: [{pid: 7, windowId: 9, title: 'Target main'}],
                                     observationNotices: ['window 12 closed'], omittedObservations: 0, note: 'Bounded…'});

// A finished turn's items as the runtime sends them, read by the model and summarised as the page draws them.
function summaryOfItem(item) {
  const model = new ConversationModel();
  model.receive({type: 'deliveryBatch', deliveries: [
    {type: 'notification', method: 'item/completed', params: {turnId: 't', item: {id: 'x', status: 'completed', ...item}}}]});
  return toolSummary(model.entry('item:x'), strings.tools);
}

test('a tool call reads as what it did, where and with what result, without the tool\'s reports to the model', () => {
  const desktop = (contentItems, success = true, title) => ({
    type: 'dynamicToolCall', namespace: 'corvane_talvo_desktop', tool: 'js', success, contentItems,
    arguments: {code: 'emit(1)', ...(title ? {title} : {})},
  });
  const text = (value) => ({type: 'inputText', text: value});
  const cases = [
    // A desktop program's output is written for the model: the card leaves it to the details.
    ['a desktop program without told steps: the generic line, its output left to the details',
     desktop([text('- 41943042 stand-in-desktop-target "Target main"'), text(observations), text(receipt), text(usage)]),
     {name: 'Desktop', action: 'Ran a program on the desktop', result: '',
      problem: null, places: [], downloads: [], images: 0}],
    ['a desktop program in a new or reset session: its output, not the session\'s notice',
     desktop([text('New Computer session; no variables or objects from previous sessions exist.'), text('- 4194308 stand-in-desktop-target "Target main"'),
              text(receipt)]),
     {result: '', problem: null}],
    ['a desktop program after a reset, with an image emitted twice',
     desktop([text('Computer JavaScript session was reset; previous variables and handles no longer exist. This does not mean the ' +
                   'application or its windows restarted or changed.'),
              text('Captured.'), text('Image bytes match image 1 already emitted in this program.'), text(receipt)]),
     {result: '', problem: null}],
    ['a desktop program that left a native operation unfinished',
     desktop([text('Program error: timed out'), text('Computer JavaScript session reset because the program ended with an unfinished ' +
                                                     'native operation. This is not evidence of application-window reconstruction.')], false),
     {result: '', problem: 'timed out'}],
    ['a desktop program with a title and a picture',
     desktop([text('Captured.'), {type: 'inputImage', imageUrl: 'data:image/png;base64,AA=='}, text(receipt)], true, 'Capture the report'),
     {name: 'Desktop', action: 'Capture the report', result: '', images: 1, problem: null}],
    ['a desktop program that stopped on its error',
     desktop([text('Program error: No window titled "Target main" is open'), text(receipt.replace('completed', 'stopped')), text(usage)], false),
     {result: '', problem: 'No window titled "Target main" is open'}],
    ['a refused desktop call says nothing of its JSON error to the person', desktop([text('{"error":"sessionBusy","decisionRequired":true}')], false),
     {result: '', problem: null}],
    ['a browser program: the pages and files its result names',
     {type: 'mcpToolCall', server: 'corvane_talvo_browser', tool: 'run_browser', arguments: {code: 'return 1'},
      result: {isError: false, content: [{type: 'text', text: '{"snapshotId":"s"}'}], structuredContent: {
        snapshotId: 'snapshot-2fb1',
        thanks: {document: {title: 'Thank you', url: 'http://127.0.0.1:47611/thanks'}, blocks: [{text: 'Thank you for your order'}]},
        receipt: {filename: '/home/sam/Downloads/receipt.txt', state: 'complete', url: 'http://127.0.0.1:47611/receipt'}}}},
     {name: 'Browser', action: 'Ran a program in the browser', result: '',
      places: [{title: 'Thank you', address: '127.0.0.1:47611/thanks'}], downloads: ['receipt.txt'], problem: null}],
    ['a browser program that returned words', {type: 'mcpToolCall', server: 'corvane_talvo_browser', tool: 'run_browser',
     result: {isError: false, content: [{type: 'text', text: '"Ordered."'}], structuredContent: 'Ordered.'}},
     {result: 'Ordered.', places: []}],
    ['a failed browser program tells its failure', {type: 'mcpToolCall', server: 'corvane_talvo_browser', tool: 'run_browser',
     result: {isError: true, content: [{type: 'text', text: 'browserProgram.approvalDeclined'}], structuredContent: {code: 'x'}}},
     {problem: 'browserProgram.approvalDeclined', result: ''}],
    ['a browser program stopped by its source window tells it in words', {type: 'mcpToolCall', server: 'corvane_talvo_browser',
     tool: 'run_browser', result: {isError: true, content: [{type: 'text', text: 'browserProgram.sourceWindowUnavailable'}]}},
     {problem: 'The browser window beside this task could not be confirmed as a browser the application can connect to. '
       + 'Open the task beside a Google Chrome window, or start it with New Task from the home window.', result: ''}],
    ['another server\'s tool is named in words, with its text result', {type: 'mcpToolCall', server: 'team_docs', tool: 'searchPages',
     result: {content: [{type: 'text', text: 'Three pages match.'}, {type: 'text', text: '{"hits":3}'}]}},
     {name: 'Search pages (Team docs)', action: '', result: 'Three pages match.'}],
    ['a failed call shows its error', {type: 'mcpToolCall', server: 'docs', tool: 'search', error: {message: 'Server gone'}},
     {name: 'Search (Docs)', problem: 'Server gone'}],
    ['a tool of our own has its name', {type: 'dynamicToolCall', namespace: 'corvane_talvo_web', tool: 'run', contentItems: [text('Read 3 pages.')]},
     {name: 'Web research', result: 'Read 3 pages.'}],
  ];
  for (const [name, item, expected] of cases) {
    const summary = summaryOfItem(item);
    for (const [field, value] of Object.entries(expected)) assert.deepEqual(summary[field], value, `${name}: ${field}`);
    const shown = [summary.name, summary.action, summary.result, summary.problem ?? ''].join('\n');
    assert.doesNotMatch(shown, /computerVisionUsage|observationNotices|native calls|corvane_talvo|structuredContent|session|Image bytes/, name);
  }
});

test('a long result is shortened for the summary and kept whole in the entry', () => {
  const lines = Array.from({length: 40}, (_, index) => `row ${index + 1}`).join('\n');
  const model = new ConversationModel();
  model.receive({type: 'deliveryBatch', deliveries: [{type: 'notification', method: 'item/completed', params: {turnId: 't', item: {
    id: 'x', type: 'dynamicToolCall', namespace: 'corvane_talvo_web', tool: 'run', success: true,
    contentItems: [{type: 'inputText', text: lines}, {type: 'inputText', text: receipt}]}}}]});
  const entry = model.entry('item:x');
  const summary = toolSummary(entry, strings.tools);
  assert.ok(summary.result.startsWith('row 1\nrow 2\n'));
  assert.ok(summary.result.endsWith('row 12…'), summary.result);
  assert.equal(entry.result.contentItems[0].text, lines, 'the details keep what the model got');
  assert.equal(entry.result.contentItems[1].text, receipt);
});

test('a dynamic tool call is one entry: running without a result, then with its answer', () => {
  const model = new ConversationModel();
  const call = {id: 'x', type: 'dynamicToolCall', namespace: 'corvane_talvo_desktop', tool: 'js', arguments: {code: '1'}};
  const event = (method, item) => ({type: 'deliveryBatch', deliveries: [{type: 'notification', method, params: {turnId: 't', item}}]});
  model.receive(event('item/started', {...call, status: 'inProgress'}));
  const entry = model.entry('item:x');
  assert.equal(entry.result, null);
  assert.equal(entry.status, 'inProgress');
  assert.equal(toolSummary(entry, strings.tools).result, '');
  // As the runtime sends it: no content and no success while the call runs.
  model.receive(event('item/started', {...call, status: 'inProgress', contentItems: null, success: null}));
  assert.equal(model.entry('item:x').result, null);
  const activity = {steps: [{kind: 'click', succeeded: true, window: 'Save As', element: {role: 'button', name: 'OK'}}]};
  model.receive(event('item/completed', {...call, status: 'completed', success: true, wayfernProgramActivity: activity,
                                         contentItems: [{type: 'inputText', text: 'Clicked.'}, {type: 'inputText', text: receipt}]}));
  assert.equal(model.entry('item:x'), entry, 'the running call\'s entry takes its answer');
  assert.equal(entry.status, 'completed');
  assert.equal(toolSummary(entry, strings.tools).action, 'Clicked \u201cOK\u201d in Save As');
  assert.equal(entry.result.contentItems[0].text, 'Clicked.', 'the details keep what the model got');
  // The runtime's copy of the item read back again has no steps: the card keeps what it told.
  model.receive(event('item/completed', {...call, status: 'completed', success: true,
                                         contentItems: [{type: 'inputText', text: 'Clicked.'}, {type: 'inputText', text: receipt}]}));
  assert.equal(toolSummary(entry, strings.tools).action, 'Clicked \u201cOK\u201d in Save As');
});

test('identifiers read as words', () => {
  for (const [identifier, words] of [['read_file', 'Read file'], ['readFile', 'Read file'], ['run-browser.v2', 'Run browser v2'],
                                     ['', ''], ['URL', 'Url']]) {
    assert.equal(wordsOfIdentifier(identifier), words);
  }
});
