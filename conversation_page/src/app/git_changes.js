// The git changes of a finished turn as the page asks for them: the paths it names, the parameters of the
// "gitChanges" command, and its answers read back into plain values. Pure functions, so that what the page
// asks of the native side can be checked without a document.

// The native side refuses more paths than this in one prepare.
export const maximumSelectedPaths = 256;

// How long the page waits for a "gitChanges" answer: the native side gives the whole command 120 seconds.
export const gitChangesDeadlineMilliseconds = 125000;

function isText(value) {
  return typeof value === 'string';
}

// The changes of a completed "fileChange" item as the model keeps them: the path, what happened and, for a
// move, where the file went.
export function fileChangesOf(changes) {
  return (Array.isArray(changes) ? changes : []).filter((change) => change && isText(change.path) && change.path)
      .map((change) => {
        const kind = isText(change.kind) ? change.kind : isText(change.kind?.type) ? change.kind.type : 'update';
        const movePath = isText(change.kind?.move_path) && change.kind.move_path ? change.kind.move_path : null;
        return {path: change.path, kind, movePath};
      });
}

// A change's path as the native side reads it: an absolute path as it is, a relative one inside the
// conversation's workspace. Without a known workspace a relative path cannot be named.
export function resolveChangePath(path, workspace) {
  if (path.startsWith('/')) return path;
  if (!isText(workspace) || !workspace.startsWith('/')) return null;
  return `${workspace.replace(/\/+$/, '')}/${path}`;
}

// The absolute paths a prepare names for a turn's changes: both ends of a move (the native side refuses a
// move named by one end only), each once, in ascending order. Changes that cannot be named are left out.
export function turnChangePaths(changes, workspace) {
  const paths = new Set();
  for (const change of changes) {
    const path = resolveChangePath(change.path, workspace);
    const movePath = change.movePath === null ? null : resolveChangePath(change.movePath, workspace);
    if (path === null || (change.movePath !== null && movePath === null)) continue;
    paths.add(path);
    if (movePath !== null) paths.add(movePath);
  }
  return [...paths].sort();
}

export function prepareParams(turnId, paths) {
  return {turnId, operation: 'prepare', paths};
}

export function applyParams(turnId, groupId, token) {
  return {turnId, operation: 'apply', groupId, token};
}

function count(value) {
  return Number.isSafeInteger(value) && value >= 0 ? value : null;
}

function presentationOf(value) {
  if (!value || !isText(value.token) || !value.token || (value.direction !== 'undo' && value.direction !== 'reapply')) {
    return null;
  }
  const files = (Array.isArray(value.files) ? value.files : []).filter((file) => file && isText(file.path))
      .map((file) => ({path: file.path, added: count(file.added), removed: count(file.removed)}));
  return {token: value.token, direction: value.direction, files, diff: isText(value.diff) ? value.diff : ''};
}

function groupOf(group) {
  if (!group || !isText(group.id) || !group.id) return null;
  const value = presentationOf(group.value);
  return {
    id: group.id,
    repository: isText(group.repository) ? group.repository : null,
    paths: (Array.isArray(group.paths) ? group.paths : []).filter(isText),
    value,
    // A group without a presentation always says why.
    reason: isText(group.reason) && group.reason ? group.reason : value === null ? 'unavailable' : null,
  };
}

const unreadable = Object.freeze({status: 'unavailable', reason: 'unavailable'});

// A "gitChanges" answer: {status: 'groups', groups}, {status: 'ready', value} or {status: 'unavailable',
// reason}. Anything else reads as unavailable.
export function gitChangesAnswer(result) {
  switch (result?.status) {
    case 'groups': {
      if (!Array.isArray(result.groups)) return unreadable;
      const groups = result.groups.map(groupOf).filter(Boolean);
      return groups.length > 0 ? {status: 'groups', groups} : unreadable;
    }
    case 'ready': {
      const value = presentationOf(result.value);
      return value ? {status: 'ready', value} : unreadable;
    }
    case 'unavailable':
      return {status: 'unavailable', reason: isText(result.reason) && result.reason ? result.reason : 'unavailable'};
    default:
      return unreadable;
  }
}

// Reasons after which the changes are worth reading again before anything else is tried.
export function asksForNewReview(reason) {
  return reason === 'expiredPreparation' || reason === 'filesChanged';
}

// A file's path as its group shows it: inside the repository, relative to its top folder.
export function displayPath(path, repository) {
  if (isText(repository) && repository && path.startsWith(`${repository.replace(/\/+$/, '')}/`)) {
    return path.slice(repository.replace(/\/+$/, '').length + 1);
  }
  return path;
}

// Inside a hunk the first character of a line says what it is; an empty line is taken as unchanged, as
// some tools trim the space of an empty context line.
const hunkLineKinds = new Map([['+', 'added'], ['-', 'removed'], [' ', 'context'], ['', 'context'], ['\\', 'note']]);

// The native side compares two copy folders, "after" (the files as they were before the turn) and "before"
// (as they are now), so git names each file "a/after/<path>" or "b/before/<path>", quoted when the path
// needs it. A person reads the repository's own paths.
const copyFolderName = /^("?)([ab])\/(?:after|before)\//;

function withoutCopyFolder(name) {
  return name.replace(copyFolderName, '$1$2/');
}

// A name without its "a/" or "b/" side, its quote kept.
function sideless(name) {
  return name.replace(/^("?)[ab]\//, '$1');
}

// "diff --git <old> <new>" names the same path on both sides, so the line splits where both halves agree.
function fileOpeningShownAs(text) {
  const names = text.slice('diff --git '.length);
  for (let space = names.indexOf(' '); space !== -1; space = names.indexOf(' ', space + 1)) {
    const oldName = names.slice(0, space);
    const newName = names.slice(space + 1);
    if (!copyFolderName.test(oldName) || !copyFolderName.test(newName)) continue;
    const shownOld = withoutCopyFolder(oldName);
    const shownNew = withoutCopyFolder(newName);
    if (sideless(shownOld) === sideless(shownNew)) return `diff --git ${shownOld} ${shownNew}`;
  }
  return text;
}

function headerShownAs(text) {
  if (text.startsWith('--- ') || text.startsWith('+++ ')) return text.slice(0, 4) + withoutCopyFolder(text.slice(4));
  return text;
}

// A group's unified diff as the page shows it, line by line, each with its kind: 'file' (a "diff --git"
// line opening a file), 'header' (the file's other header lines, binary patches included), 'hunk', 'added',
// 'removed', 'context' or 'note' ("\ No newline at end of file"). Header lines run until a hunk starts, so
// a removed line that reads "--- x" stays a removed line. File names lose the native side's copy folders.
export function diffLines(diff) {
  if (!isText(diff) || diff === '') return [];
  let inHunk = false;
  return diff.replace(/\n$/, '').split('\n').map((text) => {
    if (text.startsWith('@@')) {
      inHunk = true;
      return {kind: 'hunk', text};
    }
    const kind = inHunk ? hunkLineKinds.get(text.slice(0, 1)) : undefined;
    if (kind) return {kind, text};
    inHunk = false;
    return text.startsWith('diff --git ') ? {kind: 'file', text: fileOpeningShownAs(text)} :
        {kind: 'header', text: headerShownAs(text)};
  });
}
