import assert from 'node:assert/strict';
import {test} from 'node:test';

import {ConversationModel} from '../src/app/conversation_model.js';
import {strings} from '../src/app/strings.js';
import {toolSummary} from '../src/app/tool_summaries.js';

// The program's output as the model got it: element numbers, window numbers and accessibility attributes.
const modelOutput = [
  {type: 'inputText', text: '{"delivery":"foreground","executionMethod":"pointer","inputEventDelivery":"posted"}'},
  {type: 'inputText', text: 'The field reads back: {"accessibilityPreparation":{"attribute":"AXEnhancedUserInterface"},' +
                            '"elements":[{"id":"e8"}],"windowId":12582916}'},
  {type: 'inputText', text: 'Window 12582916 · AX\ncoordinateSpace: windowLocal\n0 group; not selected'},
  {type: 'inputText', text: 'Computer program completed; 6 native calls, 2 action calls returned without a native error.'},
];

const listed = {kind: 'listWindows', succeeded: true};
const read = (window) => ({kind: 'read', succeeded: true, window, application: 'stand-in-desktop-target'});
const element = (role, name = '') => ({role, name});
const act = (kind, window, target, extra = {}) => ({kind, succeeded: true, window, ...(target ? {element: target} : {}), ...extra});

// A completed desktop call as the application hands it on, with the steps it recorded of the program.
function summaryOf(activity, argumentsOfCall = {code: 'emit(1)'}) {
  const model = new ConversationModel();
  model.receive({type: 'deliveryBatch', deliveries: [{type: 'notification', method: 'item/completed', params: {turnId: 't', item: {
    id: 'x', type: 'dynamicToolCall', namespace: 'corvane_talvo_desktop', tool: 'js', status: 'completed', success: true,
    arguments: argumentsOfCall, contentItems: modelOutput, ...(activity === undefined ? {} : {wayfernProgramActivity: activity})}}}]});
  return {summary: toolSummary(model.entry('item:x'), strings.tools), entry: model.entry('item:x')};
}

test('a desktop card says in one line what the program did and where, from the steps the application recorded', () => {
  const cases = [
    ['a click on a button, between the reads that found it',
     {steps: [listed, read('Target main'), act('click', 'Target main', element('button', 'Press me')), read('Target main')]},
     'Clicked \u201cPress me\u201d in Target main'],
    ['typing into a field clicked first is told as the typing',
     {steps: [listed, read('Target main'), act('click', 'Target main', element('text field')),
              act('type', 'Target main', element('text field')), read('Target main')]},
     'Typed into the text field in Target main'],
    ['a menu item chosen after opening its menu, with the menu it sits in',
     {steps: [act('click', 'Target main', element('button', 'Menu')), read('Target main'),
              act('choose', 'Target main', element('menu item', 'Open'), {menus: ['Menu']})]},
     'Chose Menu \u203a Open in Target main'],
    ['a menu item chosen right after the click that opened its menu, the read not holding the menu\'s button',
     {steps: [act('click', 'Target main', element('button', 'Menu')), act('choose', 'Target main', element('menu item', 'Open'))]},
     'Chose Menu \u203a Open in Target main'],
    ['a menu item chosen with nothing known of its menu is named alone',
     {steps: [act('choose', 'Target main', element('menu item', 'Open'))]}, 'Chose \u201cOpen\u201d in Target main'],
    ['steps in two windows name each window, an application when the window has no title',
     {steps: [act('click', 'Save As', element('button', 'OK')),
              {kind: 'keys', succeeded: true, application: 'gedit', keys: ['Control+S', 'Return']}]},
     'Clicked \u201cOK\u201d in Save As and pressed Control+S, Return in gedit'],
    ['a step that failed says so',
     {steps: [{...act('click', 'Save As', element('button', 'OK')), succeeded: false}]},
     'Could not click \u201cOK\u201d in Save As'],
    ['more actions than a line holds are counted',
     {steps: [act('click', 'Target main', element('button', 'A')), act('click', 'Target main', element('button', 'B')),
              act('scroll', 'Target main', element('list')), act('drag', 'Target main'), act('setValue', 'Target main', element('slider', 'Volume'))]},
     'Clicked \u201cA\u201d, clicked \u201cB\u201d, scrolled the list and 2 more steps in Target main'],
    ['a program that only read tells what it read',
     {steps: [listed, {kind: 'recognizeText', succeeded: true, window: 'Report'}]},
     'Listed the open windows and read the text of Report'],
    ['a page-by-page read of a window', {steps: [listed, {kind: 'readRegion', succeeded: true, window: 'Rows'}]},
     'Listed the open windows and read Rows page by page'],
    ['steps of a kind the page does not know are left out', {steps: [{kind: 'teleport', succeeded: true}, read('Report')]},
     'Read Report'],
    ['a call without recorded steps (read back from the history) has the generic line', undefined, 'Ran a program on the desktop'],
    ['steps that are not a list are none', {steps: 'click'}, 'Ran a program on the desktop'],
  ];
  for (const [name, activity, line] of cases) {
    const {summary, entry} = summaryOf(activity);
    assert.equal(summary.action, line, name);
    assert.equal(summary.result, '', `${name}: the program's output stays in the details`);
    assert.doesNotMatch([summary.name, summary.action].join('\n'), /\bAX|\be\d+\b|\d{5,}|windowId|accessibility/, name);
    assert.equal(entry.result.contentItems, modelOutput, `${name}: the details keep what the model got`);
  }
});

test('the program\'s own title stands in for steps only when the application recorded none', () => {
  const titled = {code: 'emit(1)', title: 'Save the report'};
  assert.equal(summaryOf(undefined, titled).summary.action, 'Save the report');
  assert.equal(summaryOf({steps: [act('click', 'Save As', element('button', 'OK'))]}, titled).summary.action,
               'Clicked \u201cOK\u201d in Save As');
});
