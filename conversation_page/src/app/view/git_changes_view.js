import {asksForNewReview, diffLines, displayPath} from '../git_changes.js';
import {failureText} from '../failure_texts.js';
import {strings} from '../strings.js';
import {h} from './dom.js';

// The git changes of a finished turn: the files it changed, then, once reviewed, one group per repository
// with each file's line counts, the group's diff and its undo or re-apply button.

// How a file was changed, in words; a kind the page has no words for as the runtime names it.
export function changeKindText(kind) {
  return Object.hasOwn(strings.changeKinds, kind) ? strings.changeKinds[kind] : kind;
}

function reasonText(reason) {
  return strings.gitChangeReasons[reason] ?? failureText(reason);
}

function lineCounts(file) {
  return h('span', {class: 'line-counts'},
           file.added !== null ? h('span', {class: 'lines-added'}, strings.gitChanges.added(file.added)) : null,
           file.removed !== null ? h('span', {class: 'lines-removed'}, strings.gitChanges.removed(file.removed)) : null);
}

function changedFiles(entry) {
  return h('ul', {class: 'file-list'}, entry.changes.map((change) =>
      h('li', {}, h('span', {class: `change-kind change-${change.kind}`}, changeKindText(change.kind)),
        h('code', {}, change.movePath ?? change.path))));
}

// The diff comes from the files the agent wrote, so it is only ever set as text. The box is focusable so
// that a keyboard can scroll it.
function diffBlock(diff) {
  const lines = diffLines(diff);
  if (lines.length === 0) return null;
  return h('pre', {class: 'git-diff', dir: 'ltr', tabindex: '0'},
           h('code', {}, lines.map(({kind, text}) => h('span', {class: `diff-line diff-${kind}`}, text, '\n'))));
}

function applyButton(entry, group, context) {
  const {direction} = group.value;
  const label = group.state === 'applying' ? (direction === 'undo' ? strings.gitChanges.undoing : strings.gitChanges.reapplying) :
      direction === 'undo' ? strings.gitChanges.undo : strings.gitChanges.reapply;
  return h('button', {type: 'button', class: `button small ${direction === 'undo' ? '' : 'primary'} git-apply`,
                      dataset: {direction}, disabled: group.state === 'applying',
                      onclick: () => context.applyGitChanges(entry, group)}, label);
}

function groupSection(entry, group, context) {
  const files = group.value ? group.value.files : group.paths.map((path) => ({path, added: null, removed: null}));
  return h('section', {class: 'git-group', dataset: {groupId: group.id}},
           h('div', {class: 'git-group-header'},
             group.repository ? h('bdi', {class: 'git-repository', dir: 'ltr'}, group.repository) : null,
             group.value?.direction === 'reapply' ? h('span', {class: 'badge'}, strings.gitChanges.undone) : null,
             group.value ? applyButton(entry, group, context) : null),
           h('ul', {class: 'file-list'}, files.map((file) =>
               h('li', {}, h('code', {}, displayPath(file.path, group.repository)), lineCounts(file)))),
           group.value ? diffBlock(group.value.diff) : null,
           group.reason ? h('div', {class: 'inline-error'}, reasonText(group.reason)) : null,
           group.failure ? h('div', {class: 'inline-error'}, reasonText(group.failure)) : null);
}

function reviewButton(entry, context, label) {
  return h('button', {type: 'button', class: 'button small git-review', disabled: entry.state === 'preparing',
                      onclick: () => context.reviewGitChanges(entry)}, label);
}

function body(entry, context) {
  switch (entry.state) {
    case 'groups': {
      const stale = entry.groups.some((group) => asksForNewReview(group.failure));
      return [entry.groups.map((group) => groupSection(entry, group, context)),
              stale ? h('div', {class: 'git-actions'}, reviewButton(entry, context, strings.gitChanges.reviewAgain)) : null];
    }
    case 'unavailable':
      return [changedFiles(entry), h('div', {class: 'inline-error'}, reasonText(entry.reason)),
              h('div', {class: 'git-actions'}, reviewButton(entry, context, strings.gitChanges.reviewAgain))];
    case 'preparing':
      return [changedFiles(entry), h('div', {class: 'git-actions'}, reviewButton(entry, context, strings.gitChanges.reviewing))];
    default:
      return [changedFiles(entry), h('div', {class: 'git-actions'}, reviewButton(entry, context, strings.gitChanges.review))];
  }
}

export function turnChangesCard(entry, context) {
  return h('div', {class: 'git-changes', role: 'group', 'aria-label': strings.gitChanges.title},
           h('div', {class: 'git-changes-title'}, h('span', {class: 'tool-icon', 'aria-hidden': 'true'}, '±'),
             h('span', {}, strings.gitChanges.title), h('span', {class: 'badge'}, strings.fileChanges(entry.changes.length))),
           body(entry, context));
}
