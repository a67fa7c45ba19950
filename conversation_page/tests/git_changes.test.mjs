import assert from 'node:assert/strict';
import {test} from 'node:test';

import {ConversationModel} from '../src/app/conversation_model.js';
import {
  applyParams, diffLines, displayPath, fileChangesOf, gitChangesAnswer, maximumSelectedPaths, prepareParams, turnChangePaths,
} from '../src/app/git_changes.js';

const notification = (method, params) => ({type: 'notification', method, params});
const batch = (...deliveries) => ({type: 'deliveryBatch', deliveries});
const fileChange = (id, turnId, changes, status = 'completed') =>
    notification('item/completed', {turnId, item: {id, type: 'fileChange', status, changes}});

test('a finished turn whose edits changed files offers its changes once, after its entries', () => {
  const model = new ConversationModel();
  model.receive(batch(
      notification('turn/started', {turn: {id: 't1', status: 'inProgress'}}),
      fileChange('f1', 't1', [{path: '/w/a.txt', kind: {type: 'update'}, diff: ''}]),
      fileChange('f2', 't1', [{path: 'b.txt', kind: {type: 'update', move_path: 'c.txt'}, diff: ''}]),
      fileChange('f3', 't1', [{path: '/w/failed.txt', kind: {type: 'add'}, diff: ''}], 'failed'),
  ));
  assert.equal(model.entry('turnChanges:t1'), undefined, 'a running turn offers nothing yet');
  model.receive(batch(notification('turn/completed', {turn: {id: 't1', status: 'completed'}})));
  model.receive(batch(notification('turn/completed', {turn: {id: 't1', status: 'completed'}})));
  const offer = model.entry('turnChanges:t1');
  assert.equal(model.order.at(-1), 'turnChanges:t1');
  assert.equal(model.order.filter((key) => key === 'turnChanges:t1').length, 1);
  assert.deepEqual(offer.changes, [{path: '/w/a.txt', kind: 'update', movePath: null}, {path: 'b.txt', kind: 'update', movePath: 'c.txt'}]);
  assert.equal(offer.state, 'idle');

  // A turn without completed edits, live or read back, offers nothing.
  model.receive(batch(notification('turn/started', {turn: {id: 't2', status: 'inProgress'}}),
                      notification('turn/completed', {turn: {id: 't2', status: 'completed'}})));
  model.loadTurns([{id: 't3', status: 'completed', items: [{id: 'g', type: 'fileChange', status: 'inProgress', changes: [{path: '/x'}]}]},
                   {id: 't4', status: 'interrupted', items: [{id: 'h', type: 'fileChange', status: 'completed', changes: [{path: '/y'}]}]}]);
  assert.deepEqual(model.order.filter((key) => key.startsWith('turnChanges:')), ['turnChanges:t1', 'turnChanges:t4']);
});

test('the workspace comes from the first runtime answer that names an absolute one', () => {
  const model = new ConversationModel();
  model.adoptWorkspace(null);
  model.adoptWorkspace({cwd: 'relative'});
  assert.equal(model.workspace, null);
  model.adoptWorkspace({thread: {id: 'th', cwd: '/repo'}});
  model.adoptWorkspace({cwd: '/elsewhere'});
  assert.equal(model.workspace, '/repo');
  const started = new ConversationModel();
  started.receive(batch(notification('thread/started', {thread: {id: 'th', cwd: '/from/notification'}})));
  assert.equal(started.workspace, '/from/notification');
});

test('a prepare names both ends of each move, relative paths inside the workspace, each path once', () => {
  const changes = fileChangesOf([
    {path: 'src/a.js', kind: {type: 'update'}}, {path: '/abs/b.js', kind: 'delete'},
    {path: 'old.js', kind: {type: 'update', move_path: 'new.js'}}, {path: 'src/a.js', kind: {type: 'update'}},
    {path: '', kind: {type: 'add'}}, {kind: {type: 'add'}}, null,
  ]);
  assert.deepEqual(changes.map((change) => change.kind), ['update', 'delete', 'update', 'update']);
  assert.deepEqual(turnChangePaths(changes, '/w/'), ['/abs/b.js', '/w/new.js', '/w/old.js', '/w/src/a.js']);
  assert.deepEqual(turnChangePaths(changes, null), ['/abs/b.js'], 'without a workspace only absolute paths can be named');
  assert.deepEqual(prepareParams('t1', ['/a']), {turnId: 't1', operation: 'prepare', paths: ['/a']});
  assert.deepEqual(applyParams('t1', 'g', 'tok'), {turnId: 't1', operation: 'apply', groupId: 'g', token: 'tok'});
  assert.equal(maximumSelectedPaths, 256);
});

test('answers are read into groups, a presentation or a reason; anything else is unavailable', () => {
  const value = {token: 'a'.repeat(36), direction: 'undo', diff: 'd',
                 files: [{path: '/r/a.txt', added: 1, removed: 2}, {path: '/r/img.png'}, {nope: 1}]};
  const groups = gitChangesAnswer({status: 'groups', groups: [
    {id: 'g1', repository: '/r', paths: ['/r/a.txt', '/r/img.png'], value},
    {id: 'g2', repository: '/s', paths: ['/s/x'], reason: 'patchConflict'},
    {id: 'unavailable:notGitRepository', paths: ['/tmp/x'], reason: 'notGitRepository'},
    {paths: []},
  ]});
  assert.equal(groups.status, 'groups');
  assert.deepEqual(groups.groups.map((group) => [group.id, group.repository, group.reason]),
                   [['g1', '/r', null], ['g2', '/s', 'patchConflict'], ['unavailable:notGitRepository', null, 'notGitRepository']]);
  assert.deepEqual(groups.groups[0].value.files, [{path: '/r/a.txt', added: 1, removed: 2}, {path: '/r/img.png', added: null, removed: null}]);
  assert.deepEqual(gitChangesAnswer({status: 'ready', value: {...value, direction: 'reapply'}}).value.direction, 'reapply');
  assert.deepEqual(gitChangesAnswer({status: 'unavailable', reason: 'activeTurn'}), {status: 'unavailable', reason: 'activeTurn'});
  for (const unreadable of [null, {}, {status: 'groups', groups: []}, {status: 'groups'}, {status: 'ready', value: {direction: 'undo'}},
                            {status: 'ready', value: {...value, direction: 'sideways'}}, {status: 'unavailable'}]) {
    assert.deepEqual(gitChangesAnswer(unreadable), {status: 'unavailable', reason: 'unavailable'}, JSON.stringify(unreadable));
  }
  assert.equal(gitChangesAnswer({status: 'groups', groups: [{id: 'g', paths: []}]}).groups[0].reason, 'unavailable',
               'a group without a presentation always has a reason');
});

test('a group shows its files relative to its repository', () => {
  assert.equal(displayPath('/r/src/a.txt', '/r'), 'src/a.txt');
  assert.equal(displayPath('/r/src/a.txt', '/r/'), 'src/a.txt');
  assert.equal(displayPath('/rx/a.txt', '/r'), '/rx/a.txt');
  assert.equal(displayPath('/tmp/x', null), '/tmp/x');
});

test('a diff is read line by line into file openings, headers, hunks and added, removed and unchanged lines', () => {
  // What git writes for a new binary file, an edit whose removed line reads like a header, and a last line
  // without its newline.
  const diff = [
    'diff --git a/before/img.bin b/before/img.bin', 'new file mode 100644', 'index 0000000..88768ef', 'GIT binary patch',
    'literal 5', 'McmZQzOv=my00M6TI{*Lx', '', 'literal 0', 'HcmV?d00001', '',
    'diff --git a/after/notes.txt b/before/notes.txt', 'index 814f4a4..879de50 100644', '--- a/after/notes.txt',
    '+++ b/before/notes.txt', '@@ -1,3 +1,3 @@', ' one', '--- two', '++ <img src=x onerror=alert(1)>', '', '@@ -9 +9 @@',
    '-last', '+LAST', '\\ No newline at end of file',
    'diff --git a/after/gone.txt b/after/gone.txt', 'deleted file mode 100644', '--- a/after/gone.txt', '+++ /dev/null',
  ].join('\n') + '\n';
  assert.deepEqual(diffLines(diff).map(({kind, text}) => `${kind} ${text}`), [
    'file diff --git a/img.bin b/img.bin', 'header new file mode 100644', 'header index 0000000..88768ef',
    'header GIT binary patch', 'header literal 5', 'header McmZQzOv=my00M6TI{*Lx', 'header ', 'header literal 0',
    'header HcmV?d00001', 'header ',
    'file diff --git a/notes.txt b/notes.txt', 'header index 814f4a4..879de50 100644', 'header --- a/notes.txt',
    'header +++ b/notes.txt', 'hunk @@ -1,3 +1,3 @@', 'context  one', 'removed --- two',
    'added ++ <img src=x onerror=alert(1)>', 'context ', 'hunk @@ -9 +9 @@', 'removed -last', 'added +LAST',
    'note \\ No newline at end of file',
    'file diff --git a/gone.txt b/gone.txt', 'header deleted file mode 100644', 'header --- a/gone.txt', 'header +++ /dev/null',
  ]);
  assert.deepEqual(diffLines('@@ -1 +1 @@\n-a\n+b').map((line) => line.kind), ['hunk', 'removed', 'added'],
                   'a diff without a last newline keeps its last line');
  for (const nothing of ['', undefined, null, 3]) assert.deepEqual(diffLines(nothing), [], String(nothing));
});

test('a file opening loses the copy folders only where both of its names agree', () => {
  const cases = [
    ['diff --git a/after/my b/before/x.txt b/before/my b/before/x.txt', 'diff --git a/my b/before/x.txt b/my b/before/x.txt'],
    ['diff --git "a/after/t\\303\\244st" "b/before/t\\303\\244st"', 'diff --git "a/t\\303\\244st" "b/t\\303\\244st"'],
    ['diff --git a/after/x b/before/y', 'diff --git a/after/x b/before/y'],
    ['diff --git a/src/x b/src/x', 'diff --git a/src/x b/src/x'],
  ];
  for (const [written, shown] of cases) assert.equal(diffLines(written)[0].text, shown, written);
});
