import {localFailureCodes} from '../bridge/command_client.js';
import {
  approvalResult, elicitationResult, firstMessagePrepareParams, historyPage, historyPageParams, interruptParams, modelChoices,
  newClientUserMessageId, queuedMessages, resumeFailureCode, resumesThread, serverRequestReplyParams, settingsUpdateParams,
  submissionKind, submissionParams, userInputResult,
} from './composer_commands.js';
import {AttachmentTray, answeredSelections, declaredPasteFiles, localFileIconURL, pastedTextAttachment,
        pastedTextMinimumLength} from './attachments.js';
import {browserActionResult, connectedBrowser} from './browser_setup.js';
import {BrowserSetupController} from './browser_setup_controller.js';
import {ConversationModel} from './conversation_model.js';
import {ProductStateController} from './product_state_controller.js';
import {externalLinkAddress} from '../markdown/external_link.js';
import {failureText} from './failure_texts.js';
import {applyParams, gitChangesAnswer, gitChangesDeadlineMilliseconds, maximumSelectedPaths, prepareParams,
        turnChangePaths} from './git_changes.js';
import {strings, useLanguage} from './strings.js';
import {failureReportParams, presentationEventName, takePendingReport} from './bug_report.js';
import {AccountNoticeView} from './view/account_views.js';
import {BugReportFormView} from './view/bug_report_form_view.js';
import {RatingControl} from './view/rating_view.js';
import {ComposerView} from './view/composer_view.js';
import {h} from './view/dom.js';
import {redrawEntry, relabelEntry, renderEntry} from './view/entry_views.js';

const turnDeadlineMilliseconds = 60000;
// A report or rating uploads pictures and waits for the feedback service.
const feedbackDeadlineMilliseconds = 180000;
const listDeadlineMilliseconds = 30000;
// A picker waits for the person; a paste may wait for promised files to arrive.
const pickerDeadlineMilliseconds = 300000;
const pasteDeadlineMilliseconds = 60000;
// Messages whose Markdown is drawn in one go; more at once (a conversation read back) are shown as plain
// text first and drawn in later slices, newest first.
const markdownPerSlice = 24;
// How close to its end the timeline counts as read to the end, in pixels.
const endSlack = 48;
// How often a stream of changes is drawn. A timer and not the engine's animation frames: the web engine
// keeps a few kilobytes for every animation frame a page asks for, so a long reply drawn frame by frame
// grew the page's web process without bound.
const frameMilliseconds = 16;

// The address of the link at an element, when the link is one the browser opens.
function linkAddressAt(target) {
  const link = target instanceof Element ? target.closest('a[href]') : null;
  return link ? externalLinkAddress(link.href) : null;
}

// The local-file link at an element, with the path it names.
function localFileLinkAt(target) {
  const link = target instanceof Element ? target.closest('.local-file-link') : null;
  const path = link?.dataset.localPath;
  return path ? {link, path} : null;
}

// Whether a paste or drop carries something other than text: files, images or file addresses.
function carriesFiles(data) {
  if (!data) return false;
  if (data.files?.length > 0) return true;
  return [...(data.types ?? [])].some((type) => type === 'Files' || type === 'text/uri-list' || type.startsWith('image/'));
}

// The conversation page's app: receives the native side's messages, keeps the model, draws the timeline at
// most once a frame, and turns what the person does into bridge commands.
export class ConversationApp {
  #host;
  #renderMarkdown;
  #model = new ConversationModel();
  #elements = new Map();
  #frameRequested = false;
  #drawSoonRequested = false;
  #historyLoaded = false;
  #earlierCursor = null;
  #readyOnce = false;
  #stickToEnd = false;
  #plainMessages = new Set();
  #markdownSliceScheduled = false;
  #chosenModel = '';
  #mode = 'requestApproval';
  #tray = new AttachmentTray();
  #product;
  // The rating control of each ratable answer, by entry key.
  #ratings = new Map();
  #bugReportForm;
  #browserSetup;
  // What the native side said of each local path named in the agent's messages: a promise of its kind.
  #localFileKinds = new Map();
  // The answer to this page's last "firstMessagePrepare", settled either way.
  #firstMessagePrepared = Promise.resolve();
  // The page's last "threadResume", settled either way: a runtime that was started again knows the thread
  // only once it resumed it, so the person's messages to the thread wait for it.
  #threadResumed = Promise.resolve();

  constructor(host, {renderMarkdown}) {
    this.#host = host;
    this.#renderMarkdown = renderMarkdown;
    this.#showLocalization(useLanguage(host.globals.language));

    // Texts of their own direction: titles and states may be in another script than the interface.
    this.status = h('span', {class: 'status', role: 'status', dir: 'auto'});
    this.titleText = h('h1', {class: 'title', dir: 'auto'}, strings.newConversation);
    this.bannerText = h('span', {dir: 'auto'});
    this.reportButton = h('button', {type: 'button', class: 'button quiet small report-failure',
                                     onclick: () => this.#reportFailure(this.#model.banner)});
    this.dismissButton = h('button', {type: 'button', class: 'button quiet small', onclick: () => {
      this.#model.clearBanner();
      this.#scheduleRender();
    }});
    this.banner = h('div', {class: 'banner', role: 'alert', hidden: true}, this.bannerText, this.reportButton,
                    this.dismissButton);
    this.earlierButton = h('button', {type: 'button', class: 'button quiet small earlier-history', hidden: true,
                                      onclick: () => this.#loadEarlierHistory()});
    this.timeline = h('div', {class: 'timeline-entries'});
    this.emptyTitle = h('h2', {});
    this.emptyHint = h('p', {});
    this.empty = h('div', {class: 'empty-state'}, this.emptyTitle, this.emptyHint);
    this.scroller = h('main', {class: 'timeline'}, h('div', {class: 'timeline-inner'}, this.empty, this.earlierButton, this.timeline));
    // The address a link opens, shown while the pointer or the keyboard focus is on it, above the composer.
    // It sits at the page's inline start; the address itself always reads left to right.
    this.linkAddressText = h('bdi', {dir: 'ltr'});
    this.linkAddress = h('div', {class: 'link-address', hidden: true}, this.linkAddressText);
    this.composer = new ComposerView({
      onSubmit: (text, options) => this.#submit(text, options),
      canSend: () => this.#canSend(),
      onInterrupt: () => this.#interrupt(),
      onModel: (value) => {
        this.#product.chooseRoute(value);
        this.#choose({model: this.#product.modelOf(value)});
      },
      onService: (service) => this.#product.chooseService(service),
      onMode: (mode) => this.#choose({mode}),
      onQueueStart: () => this.#queueCommand('threadQueueStart', {}),
      onQueueDelete: (id) => this.#queueCommand('threadQueueDelete', {id}),
      onPick: (kind) => this.#pick(kind),
      onPaste: (event) => this.#paste(event),
      onRemoveChip: (key) => this.#removeChip(key),
    });
    this.notices = new AccountNoticeView({
      onSignIn: () => this.#product.signIn(),
      onCancelSignIn: (attemptID) => this.#product.cancelSignIn(attemptID),
      onPricing: (action) => this.#product.openPricing(action),
      onScreenCapture: (promptID, decision) => this.#product.answerScreenCapture(promptID, decision),
    });
    this.#product = new ProductStateController(host, {composer: this.composer, notices: this.notices,
                                                      onFailure: (code) => this.#fail(code),
                                                      onLanguage: (language) => this.#changeLanguage(language),
                                                      onChange: () => this.#productStateChanged(),
                                                      isNewConversation: () => this.#model.scope !== 'thread'});
    this.#browserSetup = new BrowserSetupController({send: (kind, params, options) => this.#host.send(kind, params, options),
                                                     model: this.#model, onChange: () => this.#scheduleRender()});
    this.#bugReportForm = new BugReportFormView({send: (params) => this.#feedbackCommand(params)});
    document.body.replaceChildren(h('div', {class: 'page'},
                                    h('header', {class: 'header'}, this.titleText, this.status), this.banner,
                                    this.scroller, h('div', {class: 'link-address-anchor'}, this.linkAddress),
                                    this.notices.element, this.composer.element),
                                  this.#bugReportForm.element);
    // The native side announces the report to show; taking it tells the native side the form is open.
    window.addEventListener(presentationEventName, () => {
      const reportID = takePendingReport(window);
      if (reportID) this.#bugReportForm.open(reportID);
    });
    document.addEventListener('contextmenu', (event) => this.#linkMenu(event));
    document.addEventListener('click', (event) => this.#openLocalFile(event));
    document.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') this.#openLocalFile(event);
    });
    document.addEventListener('dragover', (event) => {
      if (carriesFiles(event.dataTransfer)) event.preventDefault();
    });
    document.addEventListener('drop', (event) => this.#drop(event));
    for (const type of ['mouseover', 'focusin']) document.addEventListener(type, (event) => this.#showLinkAddress(event.target));
    for (const type of ['mouseout', 'focusout']) document.addEventListener(type, () => this.#showLinkAddress(null));
    // A link keeps the page's focus while the window's focus is elsewhere: its address goes with the window's.
    window.addEventListener('blur', () => this.#showLinkAddress(null));
    // A timeline read to its end stays at its end when the composer or the window takes away height.
    let height = this.scroller.clientHeight;
    new ResizeObserver(() => {
      const shrink = Math.max(0, height - this.scroller.clientHeight);
      height = this.scroller.clientHeight;
      if (this.#distanceToEnd() < endSlack + shrink) this.scroller.scrollTop = this.scroller.scrollHeight;
    }).observe(this.scroller);
    this.#labelPage();
    this.#render();
    this.composer.input.focus({preventScroll: true});
  }

  #showLocalization({language, direction}) {
    document.documentElement.lang = language;
    document.documentElement.dir = direction;
  }

  // The words the page itself holds, outside the entries and the views that draw their own.
  #labelPage() {
    document.title = strings.title;
    this.reportButton.textContent = strings.bugReport.report;
    this.dismissButton.textContent = strings.dismiss;
    this.earlierButton.textContent = strings.earlierHistory;
    this.emptyTitle.textContent = strings.emptyTitle;
    this.emptyHint.textContent = strings.emptyHint;
  }

  // The interface language changed: a page that has another language's words for it draws everything again
  // in them, keeping what the person typed, chose and opened.
  #changeLanguage(language) {
    const before = strings.language;
    this.#showLocalization(useLanguage(language));
    if (strings.language === before) return;
    this.#labelPage();
    this.composer.relabel();
    this.notices.relabel();
    this.#bugReportForm.relabel();
    for (const control of this.#ratings.values()) control.relabel();
    // An agent message holds no words of the page's but its rating control's; an entry not drawn yet will be.
    const context = this.#entryContext;
    for (const key of this.#model.order) {
      const entry = this.#model.entry(key);
      const element = this.#elements.get(key);
      if (element && entry.kind !== 'agent') relabelEntry(element, entry, context);
    }
    this.#showChips();
    this.#renderHeader();
  }

  receive(message) {
    if (this.#product.receive(message)) {
      this.#scheduleRender();
      return;
    }
    this.#model.receive(message);
    this.#browserSetup.observe();
    switch (message.type) {
      case 'nativeReady':
        this.#nativeReady(message);
        break;
      case 'attachmentDrop':
        this.#nativeDrop(message);
        break;
      case 'newTaskPresentation':
        document.body.classList.toggle('is-preparing-new-task', message.phase === 'preparing');
        if (message.phase === 'preparing') this.#host.signal('newTaskPresentationPrepared');
        break;
      default:
        break;
    }
    this.#scheduleRender();
  }

  documentEnded() {
    this.#model.showBanner(localFailureCodes.documentEnded);
    this.#scheduleRender();
  }

  #nativeReady(message) {
    const first = !this.#readyOnce;
    this.#readyOnce = true;
    if (first && message.scope === 'unbound') {
      this.#host.signal('newTaskReplacementReady');
      this.#prepareFirstMessage();
    }
    if (first) {
      this.#loadModels();
      this.#product.loadModelService();
    }
    if (resumesThread({scope: message.scope, firstReady: first, runtimeConnectionReplaced: message.runtimeConnectionReplaced})) {
      this.#threadResumed = this.#resumeThread({afterRuntimeReplacement: !first && message.runtimeConnectionReplaced === true});
    } else if (message.scope === 'thread' && !this.#historyLoaded && this.#model.order.length === 0) {
      this.#loadHistory();
    }
    if (message.scope === 'thread') this.#refreshQueue();
  }

  // The runtime loads the thread with the permissions remembered for it before its history is read.
  async #resumeThread({afterRuntimeReplacement}) {
    try {
      const answer = await this.#host.send('threadResume', {}, {deadlineMilliseconds: listDeadlineMilliseconds});
      this.#model.adoptWorkspace(answer);
      this.#model.adoptThread(answer?.thread);
      this.#scheduleRender();
    } catch (failure) {
      this.#model.showBanner(resumeFailureCode(failure.code, {afterRuntimeReplacement}));
      this.#scheduleRender();
    }
    // What arrived while the thread resumed (a notice, a streamed item) is newer than its history.
    if (!this.#historyLoaded) this.#loadHistory();
  }

  // Settles once the newest resume has: a runtime replaced again meanwhile makes its resume the one to wait for.
  async #resumeSettled() {
    for (let awaited = null; awaited !== this.#threadResumed;) {
      awaited = this.#threadResumed;
      await awaited;
    }
  }

  // A new conversation announces how its thread will start, so that the native side prepares the workspace
  // and a thread ahead of the first message; the first message waits for the answer so that it can take
  // that thread instead of starting another.
  #prepareFirstMessage() {
    this.#firstMessagePrepared = this.#host.send('firstMessagePrepare', firstMessagePrepareParams(this.#chosenModel),
                                                 {deadlineMilliseconds: listDeadlineMilliseconds})
        .then(() => {}, (failure) => {
          if (this.#model.scope === 'thread') return;
          this.#model.showBanner(failure.code ?? 'unknown');
          this.#scheduleRender();
        });
  }

  async #loadModels() {
    try {
      const models = modelChoices(await this.#host.send('modelList', {}, {deadlineMilliseconds: listDeadlineMilliseconds}));
      // The catalog's routes, once they came, are what the person picks from.
      if (!this.#product.hasCatalog) this.composer.setModels(models, this.#chosenModel);
    } catch {
      // The default model stays the only choice.
    }
  }

  async #loadHistory() {
    try {
      const page = historyPage(await this.#host.send('threadTurnsList', historyPageParams(),
                                                     {deadlineMilliseconds: listDeadlineMilliseconds}));
      this.#model.loadEarlierTurns(page.turns);
      this.#earlierCursor = page.earlierCursor;
      this.#historyLoaded = true;
      this.#scheduleRender(true);
    } catch {
      // Without history the conversation shows what streams from now on.
    }
  }

  async #loadEarlierHistory() {
    const cursor = this.#earlierCursor;
    if (!cursor) return;
    this.earlierButton.disabled = true;
    try {
      const page = historyPage(await this.#host.send('threadTurnsList', historyPageParams(cursor),
                                                     {deadlineMilliseconds: listDeadlineMilliseconds}));
      // The entries already shown stay where the person is reading.
      const fromEnd = this.scroller.scrollHeight - this.scroller.scrollTop;
      this.#model.loadEarlierTurns(page.turns);
      this.#earlierCursor = page.earlierCursor;
      this.#render();
      this.scroller.scrollTop = this.scroller.scrollHeight - fromEnd;
    } catch (failure) {
      this.#model.showBanner(failure.code ?? 'unknown');
      this.#scheduleRender();
    } finally {
      this.earlierButton.disabled = false;
    }
  }

  async #refreshQueue() {
    try {
      this.composer.setQueue(queuedMessages(await this.#host.send('threadQueueList', {}, {deadlineMilliseconds: listDeadlineMilliseconds})));
    } catch {
      this.composer.setQueue([]);
    }
  }

  async #queueCommand(kind, params) {
    try {
      await this.#host.send(kind, params, {deadlineMilliseconds: listDeadlineMilliseconds});
      this.#model.clearBanner();
    } catch (failure) {
      this.#model.showBanner(failure.code ?? 'unknown');
    }
    this.#refreshQueue();
    this.#scheduleRender();
  }

  #submit(text, {followUp}) {
    const model = this.#model;
    const kind = submissionKind({scope: model.scope, activeTurnId: model.activeTurnId, turnCount: model.turnCount,
                                 historyLoaded: this.#historyLoaded, followUp});
    const clientUserMessageId = newClientUserMessageId();
    const attachments = this.#tray.takeReady();
    this.#showChips();
    const params = submissionParams(kind, {clientUserMessageId, text, attachments, activeTurnId: model.activeTurnId,
                                           model: this.#chosenModel, mode: this.#mode});
    const key = model.addLocalUserMessage(clientUserMessageId, text, {queued: kind === 'threadQueueAdd', attachments});
    model.clearBanner();
    this.#scheduleRender(true);
    const prepared = kind === 'firstMessageStart' ? this.#firstMessagePrepared : this.#resumeSettled();
    prepared.then(() => this.#host.send(kind, params, {deadlineMilliseconds: turnDeadlineMilliseconds})).then((result) => {
      if (kind === 'firstMessageStart') {
        model.adoptWorkspace(result?.thread);
        model.adoptFirstMessage(text);
        model.adoptThread(result?.thread);
      }
      if (model.entry(key)?.state === 'sending') model.setEntryState(key, 'sent');
      if (kind === 'threadQueueAdd') this.#refreshQueue();
    }, (failure) => {
      model.failLocalUserMessage(key, failure.code ?? 'unknown');
      // A message that cannot have gone out gives its attachments back for the next try.
      if (model.entry(key)?.state === 'failed') {
        this.#tray.add(attachments);
        this.#showChips();
      }
    }).finally(() => this.#scheduleRender());
    return true;
  }

  // A new conversation starts with the model the person last chose, until they pick another here.
  #productStateChanged() {
    const preferred = this.#product.preferredModel;
    if (preferred !== null && preferred !== this.#chosenModel && this.#model.scope !== 'thread') {
      this.#chosenModel = preferred;
      if (this.#readyOnce) this.#prepareFirstMessage();
    }
  }

  #showChips() {
    this.composer.setChips(this.#tray.chips);
  }

  #fail(code) {
    this.#model.showBanner(code ?? 'unknown');
    this.#scheduleRender();
  }

  // The native picker's choice joins the chips; a dismissed picker changes nothing.
  async #pick(kind) {
    try {
      const answer = await this.#host.send('attachmentPick', {kind}, {deadlineMilliseconds: pickerDeadlineMilliseconds});
      if (answer?.cancelled === true) return;
      this.#tray.add(answeredSelections(answer));
      this.#showChips();
    } catch (failure) {
      this.#fail(failure.code);
    }
  }

  // Files or an image go to the native side, which reads the clipboard itself; a long text is kept as a
  // record; a short text is pasted as text.
  #paste(event) {
    const data = event.clipboardData;
    // A paste without text may still hold an image the web view does not hand to the page.
    if (carriesFiles(data) || !data?.getData('text/plain')) {
      event.preventDefault();
      const text = data.getData('text/plain');
      this.#attachmentPaste('clipboard', declaredPasteFiles(data.files)).then((handled) => {
        if (!handled && text) this.#pasteText(text);
      });
      return;
    }
    const text = data?.getData('text/plain') ?? '';
    if (text.length >= pastedTextMinimumLength) {
      event.preventDefault();
      this.#pasteText(text);
    }
  }

  // Drops are read by the native side from the drag; one it does not handle is said so, nothing else changes.
  #drop(event) {
    if (!carriesFiles(event.dataTransfer)) return;
    event.preventDefault();
    this.#attachmentPaste('drag', declaredPasteFiles(event.dataTransfer.files)).then((handled) => {
      if (!handled) this.#fail('attachmentPasteNotHandled');
    });
  }

  // What the native side took of a drop on the view: files or an image it keeps for a "drag" paste, or text,
  // which goes where pasted text goes.
  #nativeDrop(message) {
    if (message.carriesFiles === true) {
      const files = Array.isArray(message.files) ? message.files : [];
      this.#attachmentPaste('drag', files).then((handled) => {
        if (!handled) this.#fail('attachmentPasteNotHandled');
      });
    } else if (typeof message.text === 'string' && message.text !== '') {
      this.#pasteText(message.text);
    }
  }

  // Resolves true when the paste produced attachments (or was cancelled by the person), false when nothing
  // in it could be attached.
  async #attachmentPaste(source, files) {
    const key = this.#tray.addPending('pasting');
    const answer = this.#host.send('attachmentPaste', {source, files}, {deadlineMilliseconds: pasteDeadlineMilliseconds});
    this.#tray.setRequestID(key, answer.requestID);
    this.#showChips();
    try {
      const result = await answer;
      const handled = result?.handled === true;
      this.#tray.settle(key, handled ? answeredSelections(result) : []);
      this.#showChips();
      return handled;
    } catch (failure) {
      const cancelledHere = this.#tray.pending(key) === null;
      this.#tray.settle(key, []);
      this.#showChips();
      if (!cancelledHere) this.#fail(failure.code);
      return true;
    }
  }

  // A long text stays out of the composer as a record of its own; if it cannot be kept, it is pasted as text.
  async #pasteText(text) {
    if (text.length < pastedTextMinimumLength) {
      this.composer.insertText(text);
      return;
    }
    const key = this.#tray.addPending('pastingText');
    this.#showChips();
    try {
      const answer = await this.#host.send('pastedText', {action: 'create', text}, {deadlineMilliseconds: listDeadlineMilliseconds});
      const record = pastedTextAttachment(answer?.attachments?.[0]);
      if (!record) throw Object.assign(new Error('no record'), {code: 'pastedTextFailed'});
      if (!this.#tray.settle(key, [record])) return;
    } catch (failure) {
      if (!this.#tray.settle(key, [])) return;
      this.composer.insertText(text);
      this.#fail(failure.code);
    }
    this.#showChips();
  }

  // Removing a paste still being read cancels it on the native side.
  #removeChip(key) {
    const chip = this.#tray.remove(key);
    if (chip?.state === 'pending' && chip.requestID) this.#host.signal('attachmentPasteCancel', {requestID: chip.requestID});
    this.#showChips();
  }

  // A click or Enter on a local-file link opens it with its application; the context menu shows the file menu.
  #openLocalFile(event, action = null) {
    const target = localFileLinkAt(event.target);
    if (!target) return;
    event.preventDefault();
    const params = action === null ? {path: target.path} :
        {path: target.path, action, clientX: Math.max(0, event.clientX), clientY: Math.max(0, event.clientY)};
    this.#host.send('localFileOpen', params, {deadlineMilliseconds: pickerDeadlineMilliseconds})
        .catch((failure) => this.#fail(failure.code));
  }

  // Local-file links learn from the native side whether they name a file or a folder, and get its icon;
  // a path that names nothing is shown as such. Each path is asked about once.
  #inspectLocalFiles(element) {
    for (const link of element.querySelectorAll('.local-file-link:not([data-kind])')) {
      const path = link.dataset.localPath;
      if (!path) continue;
      if (!this.#localFileKinds.has(path)) {
        this.#localFileKinds.set(path, this.#host.send('localFileInspect', {path}, {deadlineMilliseconds: listDeadlineMilliseconds})
            .then((answer) => (answer?.kind === 'folder' ? 'folder' : 'file'), () => 'missing'));
      }
      link.dataset.kind = 'pending';
      this.#localFileKinds.get(path).then((kind) => {
        link.dataset.kind = kind;
        if (kind !== 'missing' && !link.querySelector('.local-file-icon')) {
          link.prepend(h('img', {class: 'local-file-icon', src: localFileIconURL(path), alt: '', 'aria-hidden': 'true'}));
        }
      });
    }
  }

  async #interrupt() {
    const turnId = this.#model.activeTurnId;
    if (!turnId) return;
    try {
      await this.#host.send('turnInterrupt', interruptParams(turnId), {deadlineMilliseconds: listDeadlineMilliseconds});
    } catch (failure) {
      this.#model.showBanner(failure.code ?? 'unknown');
      this.#scheduleRender();
    }
  }

  async #choose({model = this.#chosenModel, mode = this.#mode}) {
    const modelChanged = model !== this.#chosenModel;
    this.#chosenModel = model;
    this.#mode = mode;
    if (this.#model.scope !== 'thread') {
      // The thread prepared for the old model would not serve the first message.
      if (modelChanged && this.#readyOnce) this.#prepareFirstMessage();
      return;
    }
    try {
      await this.#host.send('threadSettingsUpdate', settingsUpdateParams({model, mode}),
                            {deadlineMilliseconds: listDeadlineMilliseconds});
      this.#model.clearBanner();
    } catch (failure) {
      this.#model.showBanner(failure.code ?? 'unknown');
    }
    this.#scheduleRender();
  }

  #answer(entry, result, decision) {
    this.#model.setRequestState(entry.requestID, 'sending', {decision});
    this.#scheduleRender();
    this.#host.send('serverRequestResolve', serverRequestReplyParams(entry, result), {deadlineMilliseconds: listDeadlineMilliseconds})
        .then(() => this.#model.setRequestState(entry.requestID, 'answered', {decision}),
              (failure) => {
                // Answered in another view of the thread first: nothing here can answer it any more.
                if (failure.code === 'serverRequestNotPending') this.#model.settleRequestElsewhere(entry.requestID);
                else this.#model.setRequestState(entry.requestID, 'pending', {failureCode: failure.code ?? 'unknown'});
              })
        .finally(() => this.#scheduleRender());
  }

  #feedbackCommand(params) {
    return this.#host.send('responseFeedback', params, {deadlineMilliseconds: feedbackDeadlineMilliseconds});
  }

  // A failure the page showed opens the report form prefilled with it; the native side opens the form.
  async #reportFailure(code) {
    try {
      await this.#feedbackCommand(failureReportParams(code));
    } catch (failure) {
      this.#model.showBanner(failure.code ?? 'unknown');
      this.#scheduleRender();
    }
  }

  #ratingControl(entry) {
    let control = this.#ratings.get(entry.key);
    if (!control) {
      control = new RatingControl(entry.rating, {send: (params) => this.#feedbackCommand(params)});
      this.#ratings.set(entry.key, control);
      control.prepare();
    }
    return control.element;
  }

  get #entryContext() {
    return {
      ratingControl: (entry) => this.#ratingControl(entry),
      renderMarkdown: this.#renderMarkdown,
      answerApproval: (entry, decision) => this.#answer(entry, approvalResult(decision), decision),
      answerQuestions: (entry, answers) => this.#answer(entry, userInputResult(answers), 'answered'),
      answerElicitation: (entry, action, content) => this.#answer(entry, elicitationResult(action, content), action),
      answerBrowserAction: (entry, decision) => this.#answer(entry, browserActionResult(decision), decision),
      decideBrowserSetup: (entry, decision) => this.#browserSetup.decide(entry.key, decision),
      connectedBrowser: () => connectedBrowser(this.#model.entries),
      reviewGitChanges: (entry) => this.#reviewGitChanges(entry),
      applyGitChanges: (entry, group) => this.#applyGitChanges(entry, group),
      openAttachment: (attachment) => {
        this.#host.send('attachmentOpen', {path: attachment.path}, {deadlineMilliseconds: listDeadlineMilliseconds})
            .catch((failure) => this.#fail(failure.code));
      },
      revealGeneratedImage: (fileName) => {
        this.#host.send('generatedImageReveal', {fileName}, {deadlineMilliseconds: listDeadlineMilliseconds})
            .catch((failure) => this.#fail(failure.code));
      },
      openElicitationLink: (entry) => {
        this.#host.send('mcpElicitationURLOpen', {requestID: entry.requestID, operationDigest: entry.operationDigest},
                        {deadlineMilliseconds: listDeadlineMilliseconds})
            .catch((failure) => {
              this.#model.setRequestState(entry.requestID, 'pending', {failureCode: failure.code ?? 'unknown'});
              this.#scheduleRender();
            });
      },
    };
  }

  // Links get the application's own menu (open, copy, download) instead of the web view's.
  #linkMenu(event) {
    if (localFileLinkAt(event.target)) {
      this.#openLocalFile(event, 'menu');
      return;
    }
    const address = linkAddressAt(event.target);
    if (address === null) return;
    event.preventDefault();
    this.#host.signal('linkContextMenu', {url: address, clientX: Math.max(0, event.clientX),
                                          clientY: Math.max(0, event.clientY)});
  }

  // A "mouseout" or "focusout" hides it; the "mouseover" or "focusin" that follows shows the next link's.
  #showLinkAddress(target) {
    const address = linkAddressAt(target);
    this.linkAddressText.textContent = address ?? '';
    this.linkAddress.hidden = address === null;
  }

  // Reads the turn's changes as they stand in the working tree, grouped by repository.
  async #reviewGitChanges(entry) {
    const model = this.#model;
    const paths = turnChangePaths(entry.changes, model.workspace);
    if (paths.length === 0 || paths.length > maximumSelectedPaths) {
      model.updateTurnChanges(entry.key, {state: 'unavailable', reason: paths.length ? 'resourceLimit' : 'unavailable'});
      this.#scheduleRender();
      return;
    }
    model.updateTurnChanges(entry.key, {state: 'preparing', reason: null});
    this.#scheduleRender();
    const answer = await this.#gitChanges(prepareParams(entry.turnId, paths));
    if (answer.status === 'groups') {
      model.updateTurnChanges(entry.key, {state: 'groups', groups: answer.groups.map((group) => ({...group, state: 'idle', failure: null}))});
    } else {
      model.updateTurnChanges(entry.key, {state: 'unavailable', reason: answer.reason ?? 'unavailable'});
    }
    this.#scheduleRender();
  }

  // Undoes or re-applies one group, as its presentation says; the answer is the group's next presentation.
  async #applyGitChanges(entry, group) {
    if (!group.value || group.state === 'applying') return;
    const model = this.#model;
    model.updateGitGroup(entry.key, group.id, {state: 'applying', failure: null});
    this.#scheduleRender();
    const answer = await this.#gitChanges(applyParams(entry.turnId, group.id, group.value.token));
    model.updateGitGroup(entry.key, group.id, answer.status === 'ready' ? {state: 'idle', value: answer.value} :
                                                   {state: 'idle', failure: answer.reason ?? 'unavailable'});
    this.#scheduleRender();
  }

  // A "gitChanges" answer; a command the bridge refused reads as unavailable with the bridge's code.
  async #gitChanges(params) {
    try {
      return gitChangesAnswer(await this.#host.send('gitChanges', params, {deadlineMilliseconds: gitChangesDeadlineMilliseconds}));
    } catch (failure) {
      return {status: 'unavailable', reason: failure.code ?? 'unknown'};
    }
  }

  // Changes are drawn a frame's time later, so that a fast stream is drawn at most once a frame; a new entry
  // is drawn as soon as the current task ends, without waiting for the frame.
  #scheduleRender(scrollToEnd = false) {
    if (scrollToEnd) this.#stickToEnd = true;
    if (this.#model.hasNewEntries && !this.#drawSoonRequested) {
      this.#drawSoonRequested = true;
      setTimeout(() => {
        this.#drawSoonRequested = false;
        this.#render();
      }, 0);
    }
    if (this.#frameRequested) return;
    this.#frameRequested = true;
    setTimeout(() => {
      this.#frameRequested = false;
      this.#render();
    }, frameMilliseconds);
  }

  #render() {
    const atEnd = this.#stickToEnd || this.#distanceToEnd() < endSlack;
    this.#stickToEnd = false;
    const model = this.#model;
    const changes = model.takeChanges();
    const context = this.#entryContext;
    const plainContext = {...context, renderMarkdown: () => null};
    const messages = changes.entries.filter((key) => model.entry(key).kind === 'agent');
    const plain = new Set(messages.slice(0, Math.max(0, messages.length - markdownPerSlice)));
    for (const key of changes.entries) {
      const entry = model.entry(key);
      const element = this.#elements.get(key);
      const entryContext = plain.has(key) ? plainContext : context;
      if (element) {
        redrawEntry(element, entry, entryContext);
      } else {
        const created = renderEntry(entry, entryContext);
        this.#elements.set(key, created);
        this.timeline.append(created);
      }
      if (entry.kind === 'agent') this.#inspectLocalFiles(this.#elements.get(key));
      if (plain.has(key)) this.#plainMessages.add(key); else this.#plainMessages.delete(key);
    }
    if (changes.insertedBefore) this.timeline.replaceChildren(...model.order.map((key) => this.#elements.get(key)));
    this.earlierButton.hidden = this.#earlierCursor === null;
    if (this.#plainMessages.size > 0) this.#scheduleMarkdownSlice();
    if (changes.header) this.#renderHeader();
    this.empty.hidden = model.order.length > 0;
    const running = model.activeTurnId !== null;
    this.composer.update({running, enabled: !this.#host.documentEnded, canSend: this.#canSend()});
    if (atEnd) this.scroller.scrollTop = this.scroller.scrollHeight;
  }

  // Typing works while the page is connected, sending once the agent is ready and the account lets it.
  #canSend() {
    return !this.#host.documentEnded && this.#model.runtime === 'ready' && this.#product.accountOpen;
  }

  #distanceToEnd() {
    return this.scroller.scrollHeight - this.scroller.scrollTop - this.scroller.clientHeight;
  }

  #scheduleMarkdownSlice() {
    if (this.#markdownSliceScheduled) return;
    this.#markdownSliceScheduled = true;
    setTimeout(() => {
      this.#markdownSliceScheduled = false;
      const atEnd = this.#distanceToEnd() < endSlack;
      const context = this.#entryContext;
      for (const key of [...this.#plainMessages].slice(-markdownPerSlice)) {
        this.#plainMessages.delete(key);
        redrawEntry(this.#elements.get(key), this.#model.entry(key), context);
        this.#inspectLocalFiles(this.#elements.get(key));
      }
      if (atEnd) this.scroller.scrollTop = this.scroller.scrollHeight;
      if (this.#plainMessages.size > 0) this.#scheduleMarkdownSlice();
    }, 0);
  }

  #renderHeader() {
    const model = this.#model;
    this.titleText.textContent = model.title || (model.scope === 'thread' ? strings.title : strings.newConversation);
    const state = model.activeTurnId ? 'working' : model.runtime;
    this.status.textContent = strings.runtime[state];
    this.status.dataset.state = state;
    this.banner.hidden = model.banner === null;
    this.bannerText.textContent = model.banner === null ? '' : failureText(model.banner);
  }
}
