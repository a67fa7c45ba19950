// The page's own texts, in English until the application's string catalogue reaches the page.

const rightToLeftLanguages = new Set(['ar', 'he']);

export function writingDirection(language) {
  return rightToLeftLanguages.has(language) ? 'rtl' : 'ltr';
}

// The sentences that several browser operations share. `browser` is the connected browser's own name, or
// empty while the page knows none: the words then name no browser.
const tabOf = (browser) => (browser ? `${browser} tab` : 'browser tab');
const appendSentence = () => 'Corvane Talvo will type into this field without clearing it. The page is not submitted.';
const fillSentence = (p) => (p.input_mode === 'append' ? appendSentence() :
    'Corvane Talvo will replace what this field holds. The page is not submitted.');
const clickSentence = (p, browser) => `Corvane Talvo will click this element. It may bring the ${tabOf(browser)} to the front.`;
const pressSentence = (p, browser) => `Corvane Talvo will press one key. It may bring the ${tabOf(browser)} to the front.`;
const selectSentence = () => 'Corvane Talvo will change what is selected in this list. The page is not submitted.';
const inSelectedTab = (start) => (p, browser) => `${start} in the selected ${tabOf(browser)}.`;

export const strings = Object.freeze({
  // The language these texts are in.
  language: 'en',
  title: 'Conversation',
  newConversation: 'New conversation',
  runtime: Object.freeze({
    connecting: 'Connecting…',
    starting: 'Agent starting…',
    failed: 'Agent unavailable',
    ready: 'Ready',
    working: 'Working…',
  }),
  emptyTitle: 'What should we work on?',
  emptyHint: 'Describe a task. The agent shows its reasoning, the commands it runs and the changes it makes here.',
  composerPlaceholder: 'Message the agent',
  composerPlaceholderRunning: 'Steer the running task, or queue a follow-up',
  composerLabel: 'Message',
  send: 'Send',
  steer: 'Steer',
  queue: 'Queue',
  followUp: 'Queue as follow-up',
  interrupt: 'Stop',
  model: 'Model',
  defaultModel: 'Default model',
  defaultNamed: (name) => `${name} (default)`,
  permissions: 'Permissions',
  modes: Object.freeze({
    requestApproval: 'Ask before acting',
    approveForMe: 'Approve for me',
    fullAccess: 'Full access',
  }),
  reasoning: 'Reasoning',
  thinking: 'Thinking…',
  command: 'Command',
  exitCode: (code) => `exit ${code}`,
  running: 'Running',
  itemStatuses: Object.freeze({failed: 'Failed', declined: 'Denied'}),
  fileChanges: (count) => (count === 1 ? '1 file changed' : `${count} files changed`),
  search: 'Web search',
  plan: 'Plan',
  toolArguments: 'Arguments',
  toolResult: 'Result',
  // A call the agent runtime could not carry out at its MCP server (the server stopped, say).
  mcpCallFailed: Object.freeze({
    browser: 'The browser tool could not carry out this step.',
    server: (name) => `The MCP server ${name} could not carry out this call.`,
    cause: (message) => `The agent runtime said: ${message}`,
    restart: 'To start it again, open Settings, choose Skills & MCP Servers and press Restart beside MCP Servers. ' +
             'Then ask the agent again.',
  }),
  tools: Object.freeze({
    names: Object.freeze({
      browser: 'Browser', desktop: 'Desktop', web: 'Web research', image: 'Image generation', watch: 'Wait',
      companion: 'Companion window', officeTools: 'Office tools', other: 'Tool',
    }),
    fromServer: (tool, server) => `${tool} (${server})`,
    actions: Object.freeze({
      desktop: 'Ran a program on the desktop',
      browser: 'Ran a program in the browser',
    }),
    // A desktop program's steps, as its card's line tells them.
    desktopActivity: Object.freeze({
      quoted: (name) => `\u201c${name}\u201d`,
      unnamed: (role) => `the ${role}`,
      menuSeparator: ' \u203a ',
      keySeparator: ', ',
      and: ' and ',
      inPlace: (phrase, place) => `${phrase} in ${place}`,
      more: (count) => (count === 1 ? '1 more step' : `${count} more steps`),
      done: Object.freeze({
        click: (target) => (target ? `Clicked ${target}` : 'Clicked'),
        choose: (target) => (target ? `Chose ${target}` : 'Chose a menu item'),
        type: (target) => (target ? `Typed into ${target}` : 'Typed'),
        paste: (target) => (target ? `Pasted into ${target}` : 'Pasted'),
        keys: (keys) => `Pressed ${keys}`,
        scroll: (target) => (target ? `Scrolled ${target}` : 'Scrolled'),
        drag: () => 'Dragged',
        setValue: (target) => (target ? `Changed ${target}` : 'Changed a value'),
        selectText: (target) => (target ? `Selected text in ${target}` : 'Selected text'),
      }),
      failed: Object.freeze({
        click: (target) => (target ? `Could not click ${target}` : 'Could not click'),
        choose: (target) => (target ? `Could not choose ${target}` : 'Could not choose a menu item'),
        type: (target) => (target ? `Could not type into ${target}` : 'Could not type'),
        paste: (target) => (target ? `Could not paste into ${target}` : 'Could not paste'),
        keys: (keys) => `Could not press ${keys}`,
        scroll: (target) => (target ? `Could not scroll ${target}` : 'Could not scroll'),
        drag: () => 'Could not drag',
        setValue: (target) => (target ? `Could not change ${target}` : 'Could not change a value'),
        selectText: (target) => (target ? `Could not select text in ${target}` : 'Could not select text'),
      }),
      reads: Object.freeze({
        read: (place) => (place ? `Read ${place}` : 'Read a window'),
        capture: (place) => (place ? `Took a picture of ${place}` : 'Took a picture of a window'),
        recognizeText: (place) => (place ? `Read the text of ${place}` : 'Read the text of a window'),
        readRegion: (place) => (place ? `Read ${place} page by page` : 'Read a window page by page'),
        describe: (place) => (place ? `Looked at ${place}` : 'Looked at a window'),
        listWindows: () => 'Listed the open windows',
        listApplications: () => 'Listed the running applications',
      }),
    }),
    page: (title, address) => (title ? `${title} · ${address}` : address),
    pages: 'Pages',
    downloads: 'Saved',
    images: (count) => (count === 1 ? '1 picture' : `${count} pictures`),
    failed: (problem) => `It stopped: ${problem}`,
    details: 'Details',
  }),
  error: 'Error',
  retrying: 'Retrying…',
  interrupted: 'Stopped',
  reconnected: 'Reconnected to the agent.',
  routingFailure: (code) => `A message from the agent was lost (${code}).`,
  sending: 'Sending…',
  queued: 'Queued',
  notSent: 'Not sent',
  earlierHistory: 'Show earlier messages',
  queueTitle: 'Follow-ups',
  queueStart: 'Send now',
  queueDelete: 'Remove',
  request: Object.freeze({
    'item/commandExecution/requestApproval': 'Run this command?',
    'item/fileChange/requestApproval': 'Apply these changes?',
    'item/permissions/requestApproval': 'Allow more access?',
    'item/tool/requestUserInput': 'The agent has a question',
    'mcpServer/elicitation/request': 'A tool asks for your input',
  }),
  decisions: Object.freeze({
    accept: 'Allow',
    acceptForSession: 'Allow for this session',
    decline: 'Deny',
    cancel: 'Stop task',
  }),
  decided: Object.freeze({
    accept: 'Allowed',
    acceptForSession: 'Allowed for this session',
    decline: 'Denied',
    cancel: 'Stopped',
    answered: 'Answered',
  }),
  resolvedElsewhere: 'Answered',
  submitAnswer: 'Submit',
  otherAnswer: 'Other answer',
  openLink: 'Open link',
  browserSetup: Object.freeze({
    title: 'Connect the browser',
    // The texts that name the browser the request is for, once the page knows it.
    named: Object.freeze({
      title: (browser) => `Connect ${browser}`,
      connecting: (browser) => `Connecting to ${browser}…`,
      connected: (browser) => `${browser} is connected.`,
      prepared: (browser) => `The connection to ${browser} was prepared.`,
      notConnected: (browser) => `${browser} did not connect after this setup; it is asked for again below.`,
    }),
    // What the request is about, in the page's words: the request's own message is written for the agent.
    reasons: Object.freeze({
      asksPerson: 'This task works in the browser through the browser extension, in the browser profile the task uses.',
      automatic: 'The browser connection is being prepared. If it cannot be finished, the agent is told what was found.',
    }),
    statuses: Object.freeze({
      unknown: 'The browser extension could not be checked.',
      missing: 'The browser extension is not installed.',
      reinstall_required: 'The browser extension needs to be installed again.',
      update_required: 'The browser extension needs an update.',
      disabled: 'The browser extension is turned off. Turn it on in the browser, then connect.',
      installed: 'The browser extension is installed.',
    }),
    profile: (name) => `Profile: ${name}`,
    version: (version) => `Version ${version}`,
    checking: 'Checking the browser…',
    working: Object.freeze({
      install: 'Opening the extension’s store page…',
      update: 'Opening the extension’s store page…',
      connect: 'Connecting to the browser…',
      automatic_connect: 'Connecting to the browser…',
      cancel: 'Cancelling…',
      reconcile: 'Closing the interrupted setup…',
    }),
    // After the agent runtime has the answer, by what it was.
    answered: Object.freeze({
      prepared: 'The browser connection was prepared.',
      connected: 'The browser is connected.',
      notConnected: 'The browser did not connect after this setup; it is asked for again below.',
      declined: 'The browser could not be set up. The agent was told why.',
      cancel: 'The browser setup was cancelled.',
      reconcile: 'The interrupted setup was closed.',
    }),
    decisions: Object.freeze({install: 'Install', update: 'Update', connect: 'Connect', cancel: 'Cancel'}),
  }),
  browserAction: Object.freeze({
    title: 'Allow this browser action?',
    details: 'What will be done',
    allow: 'Allow',
    decline: 'Decline',
    declined: 'Declined',
    // The approval that ended a browser program, by how it was answered, with the action's sentence when
    // the page has one.
    answers: Object.freeze({
      declined: (action) => (action ? `You declined this step: ${action}` : 'You declined this step.'),
      cancelled: (action) => (action ? `The approval of this step was cancelled: ${action}` :
          'The approval of this step was cancelled.'),
    }),
    yes: 'Yes',
    no: 'No',
    // What each operation does, in one sentence; the facts below it say where and on what.
    sentences: Object.freeze({
      'browser.page.navigate': inSelectedTab('Corvane Talvo will open this address'),
      'browser.page.back': inSelectedTab('Corvane Talvo will go back to the previous page'),
      'browser.page.forward': inSelectedTab('Corvane Talvo will go forward to the next page'),
      'browser.page.reload': inSelectedTab('Corvane Talvo will reload the page'),
      'browser.page.click': clickSentence,
      'browser.locator.click': clickSentence,
      'browser.locator.dblclick': (p, browser) =>
        `Corvane Talvo will double-click this element. It may bring the ${tabOf(browser)} to the front.`,
      'browser.locator.downloadMedia': () => 'Corvane Talvo will download this media from the page.',
      'browser.page.scroll': (p, browser) =>
        `Corvane Talvo will scroll the page. It may bring the ${tabOf(browser)} to the front and move the pointer.`,
      'browser.page.press': pressSentence,
      'browser.locator.press': pressSentence,
      'browser.page.fill': fillSentence,
      'browser.locator.fill': fillSentence,
      'browser.locator.type': appendSentence,
      'browser.page.typeText': () => 'Corvane Talvo will type text where the page has its focus. The text is not shown here.',
      'browser.page.select': selectSentence,
      'browser.locator.selectOption': selectSentence,
      'browser.locator.setChecked': () => 'Corvane Talvo will check or uncheck this control, with one click where needed.',
      'browser.dialog.respond': (p) => (p.response_action === 'accept' ?
          'Corvane Talvo will accept the page’s dialog.' : 'Corvane Talvo will dismiss the page’s dialog.'),
      'browser.page.move': inSelectedTab('Corvane Talvo will move the pointer'),
      'browser.page.scrollPoint': inSelectedTab('Corvane Talvo will scroll at a point'),
      'browser.page.clickPoint': inSelectedTab('Corvane Talvo will click a point'),
      'browser.page.doubleClickPoint': inSelectedTab('Corvane Talvo will double-click a point'),
      'browser.page.dragPath': inSelectedTab('Corvane Talvo will drag along a path'),
    }),
    labels: Object.freeze({
      page: 'Page', destination: 'Goes to', target: 'Target', element: 'Element', role: 'Kind of element',
      control: 'Field', dialog: 'Dialog', dialogMessage: 'The dialog says', key: 'Key', direction: 'Direction',
      distance: 'Distance', point: 'Point', button: 'Button', path: 'Path', text: 'Text', value: 'Value',
      multiple: 'Several can be selected', selectedNow: 'Selected now', willSelect: 'Will select',
      checkedNow: 'Checked now', willBeChecked: 'Will be checked', answer: 'Answer',
    }),
    targetKinds: Object.freeze({current_focus: 'Where the page has its focus', viewport: 'The visible part of the page',
                                point: 'A point on the page'}),
    controlKinds: Object.freeze({input: 'Text box', textarea: 'Text area', contentEditable: 'Editable area'}),
    withInputType: (kind, inputType) => `${kind} (${inputType})`,
    dialogTypes: Object.freeze({alert: 'Message', confirm: 'Question', prompt: 'Question with an answer',
                                beforeunload: 'Leaving the page'}),
    directions: Object.freeze({up: 'Up', down: 'Down', left: 'Left', right: 'Right'}),
    buttons: Object.freeze({left: 'Left', right: 'Right', middle: 'Middle'}),
    pages: (count) => (count === '1' ? '1 page' : `${count} pages`),
    point: (x, y) => `${x} across, ${y} down`,
    points: (count) => (count === 1 ? '1 point' : `${count} points`),
    hiddenText: (count) => (count === 1 ? '1 character, not shown' : `${count} characters, not shown`),
    hiddenValue: (count) => (count === 1 ? 'A password of 1 character, not shown' :
        `A password of ${count} characters, not shown`),
    emptyValue: 'Nothing',
    ofCharacters: (preview, count) => `${preview} (${count} characters in all)`,
    nothingSelected: 'Nothing',
    andMore: (list, more) => `${list} and ${more} more`,
  }),
  gitChanges: Object.freeze({
    title: 'Changes in this turn',
    review: 'Review changes',
    reviewing: 'Reading the changes…',
    reviewAgain: 'Review again',
    undo: 'Undo',
    reapply: 'Re-apply',
    undoing: 'Undoing…',
    reapplying: 'Re-applying…',
    undone: 'Undone',
    added: (count) => `+${count}`,
    removed: (count) => `−${count}`,
  }),
  // Why the changes of a turn cannot be reviewed, undone or re-applied, by the native side's reason code.
  gitChangeReasons: Object.freeze({
    unavailable: 'The changes cannot be read right now.',
    activeTurn: 'The agent is still working; try again when it has finished.',
    noChanges: 'None of these changes are left.',
    notGitRepository: 'These files are not in a git repository.',
    outsideRepository: 'These files are in a repository inside another one.',
    unsupportedFile: 'One of these files is not a regular file.',
    resourceLimit: 'There are too many changes to handle here.',
    filesChanged: 'The files were edited since; review the changes again.',
    expiredPreparation: 'These changes are out of date; review them again.',
    operationInProgress: 'These changes are already being updated.',
    outcomeUnknown: 'Git stopped partway; check these files before going on.',
    patchConflict: 'The changes no longer fit the files as they are now.',
    crossRepositoryMove: 'A file was moved from one repository to another.',
  }),
  dismiss: 'Dismiss',
  account: Object.freeze({
    signedOut: 'Sign in to your account to send messages.',
    unavailable: 'Your account cannot be reached right now. Sign in again to go on.',
    signIn: 'Sign in',
    signingIn: 'Finish signing in in your browser.',
    cancelSignIn: 'Cancel',
    signingOut: 'Signing out…',
    checking: 'Checking your account…',
    creditsExhausted: 'You have used all your credits.',
    pricing: Object.freeze({
      buy_credits: 'Buy credits',
      upgrade_plan: 'Upgrade plan',
      view_plans: 'View plans',
    }),
  }),
  modelService: Object.freeze({
    label: 'Model service',
    corvane: 'Corvane',
    vodidud: 'VodiDUD',
    locked: 'This conversation keeps its model service; start a new conversation to use another.',
  }),
  screenCapture: Object.freeze({
    question: 'The agent needs to see your screen for this task.',
    authorize: 'Allow screen capture',
    decline: 'Deny',
  }),
  rating: Object.freeze({
    good: 'Good response',
    bad: 'Bad response',
    reasonsTitle: 'What stood out?',
    details: 'Details',
    detailsPlaceholder: 'Tell us more (optional)',
    email: 'Contact e-mail',
    send: 'Send feedback',
    reasonNames: Object.freeze({
      incorrect_incomplete: 'Incorrect or incomplete', ignored_instructions: 'Ignored instructions',
      off_topic: 'Off topic', lost_context: 'Lost the context', slow_broken: 'Slow or broken',
      safety_legal: 'Safety or legal concern', other: 'Other', solved_problem: 'Solved the problem',
      followed_instructions: 'Followed instructions', quality: 'High quality', fast: 'Fast',
      helpful_autonomy: 'Helpful on its own',
    }),
    statuses: Object.freeze({
      ready: '', busy: 'Sending…', submitted: 'Thank you for the feedback.',
      unknown: 'The feedback may not have arrived.', failed: 'The feedback could not be sent. Check the fields and try again.',
    }),
  }),
  bugReport: Object.freeze({
    report: 'Report…',
    heading: 'Report a Problem',
    intro: 'Tell us what went wrong. The report includes the application version and system details.',
    email: 'Contact e-mail',
    categories: 'What is it about?',
    details: 'What happened?',
    pictures: 'Screenshots (up to 3)',
    addPicture: 'Add…',
    remove: 'Remove',
    close: 'Close',
    send: 'Send Report',
    sending: 'Sending the report…',
    pictureFailed: 'That picture could not be read.',
    categoryNames: Object.freeze({
      account: 'Account', model_reply: 'Model reply', tools: 'Tools', interface: 'Interface',
      performance: 'Performance', other: 'Other',
    }),
    statuses: Object.freeze({
      ready: '', busy: 'A report from this form is being sent.', submitted: 'Thank you. The report was sent.',
      unknown: 'The last report may not have arrived. It cannot be sent again from this form.',
      failed: 'The report could not be sent. Check the fields and try again.',
    }),
  }),
  attachments: Object.freeze({
    attachImages: 'Attach images',
    attachFiles: 'Attach files or folders',
    attachedList: 'Attachments',
    remove: (name) => `Remove ${name}`,
    cancelPaste: 'Cancel paste',
    pasting: 'Pasting…',
    pastingText: 'Keeping the pasted text…',
    pastedText: (count) => `Pasted text · ${count.toLocaleString('en')} characters`,
    generatedImage: 'Generated image',
    reveal: 'Show in folder',
  }),
});

// The languages the page has words of.
const languagesWithTexts = new Set([strings.language]);

// The language the page is drawn in for the interface language `language`, and its writing direction: that
// language where the page has its words, else the language of its texts. A page whose words are English is
// laid out as English, also under Arabic or Hebrew; what a person or the agent writes keeps its own direction.
export function pageLocalization(language) {
  const shown = languagesWithTexts.has(language) ? language : strings.language;
  return {language: shown, direction: writingDirection(shown)};
}
