// What a person reads of a tool call: the tool by its name in words, what it did, where, and its result, all
// read from the fields the call's arguments and result carry. The raw arguments and result stay for the
// entry's details; the model's copy of the result is never changed. Pure functions over plain values.
import {desktopActivityLine} from './desktop_activity.js';
import {knownFailureText} from './failure_texts.js';

const browserServer = 'corvane_talvo_browser';
const desktopNamespace = 'corvane_talvo_desktop';

// The longest result text a summary shows; the whole text is in the details.
const maximumResultCharacters = 1200;
const maximumResultLines = 12;
const maximumPlaces = 3;

function isText(value) {
  return typeof value === 'string' && value.trim() !== '';
}

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// The tool a call names, by where it comes from: "browser", "desktop", "web", "image", "watch", "companion",
// "officeTools" or "other".
export function toolIdentity({server = '', namespace = '', tool = ''}) {
  if (server === browserServer && tool === 'run_browser') return 'browser';
  if (namespace === desktopNamespace && tool === 'js') return 'desktop';
  if (namespace === 'corvane_talvo_web' && tool === 'run') return 'web';
  if (tool === 'image_gen') return 'image';
  if (namespace === 'corvane_talvo_watch' && tool === 'wait') return 'watch';
  if (tool === 'corvane_talvo_companion_attach_successor') return 'companion';
  if (tool === 'load_workspace_dependencies') return 'officeTools';
  return 'other';
}

// "read_file" or "readFile" as "Read file".
export function wordsOfIdentifier(identifier) {
  const words = String(identifier).replace(/([a-z0-9])([A-Z])/g, '$1 $2').replace(/[_\-.]+/g, ' ').trim().toLowerCase();
  return words ? words[0].toUpperCase() + words.slice(1) : '';
}

// A text that is a JSON object or array: data the tool hands the model, not words for a person.
function isJSONDocument(text) {
  const trimmed = text.trim();
  if (!/^[[{]/.test(trimmed)) return false;
  try {
    JSON.parse(trimmed);
    return true;
  } catch {
    return false;
  }
}

// The desktop tool's reports to the model, not the program's output: its closing receipt of the calls
// ("Computer program completed; N native calls, ..."), the notices of a new or reset session before a
// program's output, and the note on an image it emitted twice.
const desktopReports = [/^Computer program (completed|stopped); /, /^New Computer session; /, /^Computer JavaScript session (was )?reset/,
                        /^Image bytes match image \d+ already emitted/];
const desktopProgramError = /^Program error: /;

function firstLines(text) {
  const lines = text.trim().split('\n');
  let shown = lines.slice(0, maximumResultLines).join('\n');
  if (shown.length > maximumResultCharacters) shown = shown.slice(0, maximumResultCharacters);
  return shown.length < text.trim().length ? `${shown.trimEnd()}…` : shown;
}

// The texts of a result's content: a dynamic tool's "contentItems" ("inputText") or an MCP result's
// "content" ("text"), in order, and how many images it holds.
function contentOf(result) {
  if (!isObject(result)) return {texts: [], images: 0};
  const items = Array.isArray(result.contentItems) ? result.contentItems : Array.isArray(result.content) ? result.content : [];
  const texts = [];
  let images = 0;
  for (const item of items) {
    if ((item?.type === 'inputText' || item?.type === 'text') && typeof item.text === 'string') texts.push(item.text);
    if (item?.type === 'inputImage' || item?.type === 'image') images += 1;
  }
  return {texts, images};
}

// What the desktop program emitted, without the tool's reports to the model, and the
// program's error when it stopped on one.
function desktopResult(result) {
  const {texts, images} = contentOf(result);
  const said = texts.filter((text) => isText(text) && !desktopReports.some((report) => report.test(text)) && !isJSONDocument(text));
  const problem = said.find((text) => desktopProgramError.test(text)) ?? null;
  return {text: said.filter((text) => text !== problem).join('\n\n'), images,
          problem: problem ? problem.replace(desktopProgramError, '') : null};
}

// The pages a browser result tells of: every object with a page's title and address, each address once.
function pagesIn(value, pages = new Map(), depth = 0) {
  if (depth > 8 || pages.size >= maximumPlaces) return pages;
  if (Array.isArray(value)) {
    for (const item of value) pagesIn(item, pages, depth + 1);
  } else if (isObject(value)) {
    if (typeof value.url === 'string' && /^https?:/.test(value.url) && typeof value.title === 'string' && !pages.has(value.url)) {
      pages.set(value.url, value.title);
    }
    for (const member of Object.values(value)) pagesIn(member, pages, depth + 1);
  }
  return pages;
}

// The files a browser result saved: every finished download's file name.
function downloadsIn(value, files = [], depth = 0) {
  if (depth > 8) return files;
  if (Array.isArray(value)) {
    for (const item of value) downloadsIn(item, files, depth + 1);
  } else if (isObject(value)) {
    if (typeof value.filename === 'string' && value.state === 'complete') {
      const name = value.filename.split('/').pop();
      if (name && !files.includes(name)) files.push(name);
    }
    for (const member of Object.values(value)) downloadsIn(member, files, depth + 1);
  }
  return files;
}

function addressShown(url) {
  try {
    const parsed = new URL(url);
    return `${parsed.host}${parsed.pathname === '/' ? '' : parsed.pathname}`;
  } catch {
    return url;
  }
}

function browserResult(result) {
  if (!isObject(result)) return {text: '', places: [], downloads: [], problem: null};
  const value = result.structuredContent;
  const {texts} = contentOf(result);
  if (result.isError === true) {
    // A failure the page knows by its code is told in words; the code stays in the details.
    const problem = texts.find(isText) ?? null;
    return {text: '', places: [], downloads: [], problem: knownFailureText(problem?.trim()) ?? problem};
  }
  const places = [...pagesIn(value)].map(([url, title]) => ({title, address: addressShown(url)}));
  // A program that returns words has them shown; a returned object is told by its pages and downloads.
  const text = typeof value === 'string' ? value : texts.filter((each) => isText(each) && !isJSONDocument(each)).join('\n\n');
  return {text, places, downloads: downloadsIn(value), problem: null};
}

function otherResult(result) {
  if (typeof result === 'string') return {text: result};
  const {texts} = contentOf(result);
  return {text: texts.filter((each) => isText(each) && !isJSONDocument(each)).join('\n\n')};
}

// The summary of a tool entry {server, namespace, tool, arguments, result, error, status}:
// {kind, name, action, places [{title, address}], result (text, possibly shortened), images, downloads,
// problem}. `texts` are the page's strings for tools (`strings.tools`).
export function toolSummary(entry, texts) {
  const kind = toolIdentity(entry);
  const programTitle = isText(entry.arguments?.title) ? entry.arguments.title.trim() : '';
  const summary = {kind, name: texts.names[kind] ?? '', action: '', places: [], result: '', images: 0, downloads: [],
                   problem: isText(entry.error) ? entry.error : null};
  if (kind === 'other') {
    summary.name = wordsOfIdentifier(entry.tool) || texts.names.other;
    if (isText(entry.server)) summary.name = texts.fromServer(summary.name, wordsOfIdentifier(entry.server));
  }
  let read = {text: ''};
  if (kind === 'desktop') {
    summary.action = desktopActivityLine(entry.activity, texts.desktopActivity) || programTitle || texts.actions.desktop;
    // A program's output is written for the model (element numbers, raw reads): it stays in the details.
    read = {...desktopResult(entry.result), text: ''};
  } else if (kind === 'browser') {
    summary.action = programTitle || texts.actions.browser;
    read = browserResult(entry.result);
  } else {
    read = otherResult(entry.result);
  }
  summary.result = isText(read.text) ? firstLines(read.text) : '';
  summary.images = read.images ?? 0;
  summary.places = read.places ?? [];
  summary.downloads = read.downloads ?? [];
  summary.problem = summary.problem ?? read.problem ?? null;
  return summary;
}
