// Stands in for the native side in a plain browser: defines the document globals, answers the page's
// commands, and replays one conversation once the page reports its document ready. Used only to look at the
// page (screenshots) and to check it in a real browser engine.
(() => {
  const query = new URLSearchParams(location.search);
  const generation = '6F1C6A3E-2B7D-4C1E-9A55-0D3C5B7E9F10';
  const epoch = 'A0B1C2D3-E4F5-4A6B-8C7D-9E0F1A2B3C4D';
  window.WayfernDocumentGeneration = generation;
  window.WayfernTransferEpoch = epoch;
  window.WayfernDiagnosticsEnabled = false;
  window.WayfernPreparationPaths = {};
  window.WayfernLanguage = query.get('language') ?? 'en';

  const posted = [];
  window.previewPosted = posted;
  const deliver = (message) => window.WayfernConversationNative.receiveJSON(generation, epoch, JSON.stringify(message));
  const answers = {
    modelList: {data: [{id: 'm1', model: 'atlas-large', displayName: 'Atlas Large', isDefault: true},
                       {id: 'm2', model: 'atlas-small', displayName: 'Atlas Small'}]},
    threadResume: {thread: {id: 'thread-preview', cwd: '/home/sam/projects/ledger', name: null, preview: 'Run the suite again.\nThen the changelog.', turns: []},
                   wayfernPermissionRecovery: {status: 'missing'}},
    threadTurnsList: {data: [], nextCursor: null},
    firstMessagePrepare: {},
    threadQueueList: {data: [{id: 'q1', input: [{type: 'text', text: 'Then update the changelog'}]}]},
    modelService: {selectedService: 'corvane', conversationServiceLocked: !query.has('new'), phase: 'notConnected',
                   connectionGuideDismissed: false, credentialStatusKnown: true, relaySynchronized: false, routeSynchronized: true},
    composerModelPreferenceCommit: {settingsRevision: '8'},
    corvaneSignIn: {outcome: 'signedIn'},
    screenCapturePermissionPromptResolve: {resolved: true},
    serverRequestResolve: {},
  };

  // The product's snapshot: the catalog's routes and the account, signed out with "?signedOut=1", out of
  // credits with "?credits=0"; "?capture=1" adds a screen-capture request of the running turn; "?switchLanguage=ar"
  // changes the interface language after the page loaded.
  const catalogRoute = (id, name, extra = {}) => ({id, wireModelID: id, apiFormat: 'dovuve-responses', displayName: name,
    description: `${name} for agent work.`, displayOrder: 1, contextWindow: 200000, maxContextWindow: 200000,
    effectiveContextWindowPercent: 95, inputModalities: ['text'], supportsParallelToolCalls: true, supportsReasoningSummaries: true,
    webSearchToolType: 'none', supportsSearchTool: false, defaultReasoningLevel: 'medium', supportedReasoningLevels: [],
    agentCompatibility: {status: 'supported', reason: null}, ...extra});
  const account = query.has('signedOut') ? {accountAuthentication: 'signedOut', accountAccess: 'signedOut'} :
      {accountAuthentication: 'authenticated', accountAccess: 'available', planName: 'Pro', accountBoosterEligibility: 'eligible',
       accountCanUpgradePlan: true, accountCreditAccess: query.get('credits') === '0' ? 'exhausted' : 'available'};
  // Without "?catalog=1" the catalog is still loading, and the picker keeps the runtime's own list.
  const productState = {type: 'productState', status: query.has('catalog') ? 'ready' : 'idle',
    modelServiceCredentialOwnership: 'account', settingsRevision: '7', preferredModelRouteID: 'atlas-small', ...account};
  if (query.has('catalog')) productState.catalog = {revision: 'preview', allowedRouteIDs: ['atlas-large', 'atlas-small', 'atlas-legacy'], providers: [
      {id: 'atlas', displayName: 'Atlas', routes: [catalogRoute('atlas-large', 'Atlas Large'), catalogRoute('atlas-small', 'Atlas Small'),
        catalogRoute('atlas-legacy', 'Atlas Legacy', {agentCompatibility: {status: 'unsupported', reason: 'wireAPIUnsupported'}})]}]};
  const productMessages = () => [productState, {type: 'localizationState', language: query.get('switchLanguage') ?? window.WayfernLanguage},
    {type: 'screenCapturePermissionPromptState',
     prompts: query.has('capture') ? [{id: '0E4C2F4A-8B51-4F6B-9D3A-2C7E5B1F9A60', turnId: 'turn-1'}] : []}];

  // With "?history=1" the thread's history is read back in two pages, newest first.
  const historyTurn = (id, question, answer) => ({id, status: 'completed', items: [
    {id: `${id}-u`, type: 'userMessage', content: [{type: 'text', text: question}]},
    {id: `${id}-a`, type: 'agentMessage', text: answer}]});
  // A turn read back whose command the person denied and whose change they allowed.
  const historyApprovals = {id: 'h3', status: 'completed', items: [
    {id: 'h3-u', type: 'userMessage', content: [{type: 'text', text: 'And the changelog?'}]},
    {id: 'h3-c', type: 'commandExecution', command: ['rm', '-rf', 'dist'], cwd: '/home/sam/projects/ledger', status: 'declined'},
    {id: 'h3-f', type: 'fileChange', status: 'completed', changes: [{path: 'CHANGELOG.md', kind: {type: 'update'}}]},
    // A browser program the person's decline of its fill ended, as the browser server stored its result.
    {id: 'h3-b', type: 'mcpToolCall', server: 'corvane_talvo_browser', tool: 'run_browser', status: 'failed',
     arguments: {title: 'Fill in the order form', code: 'await browser.page.getByLabel({target, text: "Name"}).fill("Sam");'},
     result: {isError: true, content: [{type: 'text', text: 'browserProgram.actionApprovalDeclined'}],
              structuredContent: {availableNextSteps: ['stopBrowserWorkflow'], decisionRequired: false,
                                  details: {dispatched: false, method: 'browser.locator.fill', operationDigest: 'c'.repeat(64),
                                            outcomeCertain: true, target: {tabId: 4}},
                                  reason: 'browserProgram.actionApprovalDeclined', status: 'failed',
                                  uncertainty: []}}},
    {id: 'h3-a', type: 'agentMessage', text: 'Added an entry under **Fixed**; dist/ stays as it is.'}]};
  const historyPages = {
    '': {data: [historyApprovals,
                historyTurn('h2', 'Run the suite again.', 'All 42 tests pass.')], nextCursor: 'page-2'},
    'page-2': {data: [historyTurn('h1', 'Why does the CI build fail?', 'The rounding mode changed with the new decimal library.')],
               nextCursor: null},
  };
  // With "&agentMessages=N" the history is instead one turn answered by N agent messages, for a conversation
  // read back with more messages than are drawn in one go.
  const agentMessages = Number(query.get('agentMessages') ?? 0);
  if (agentMessages > 0) {
    historyPages[''] = {data: [{id: 'h-long', status: 'completed', items: [
      {id: 'h-long-u', type: 'userMessage', content: [{type: 'text', text: 'Walk me through every step.'}]},
      ...Array.from({length: agentMessages}, (_, index) => ({id: `h-long-a${index}`, type: 'agentMessage',
                                                             text: `Step **${index + 1}** is done.`}))]}],
                        nextCursor: null};
  }
  // The turn's changes in one repository; each apply swaps the direction.
  let gitDirection = 'undo';
  const gitPresentation = () => ({token: crypto.randomUUID(), direction: gitDirection, diff: '', files: [
    {path: '/home/sam/projects/ledger/src/money.js', added: 3, removed: 1},
    {path: '/home/sam/projects/ledger/test/money.test.js', added: 24, removed: 0}]});
  answers.gitChanges = null;
  const gitChanges = (params) => {
    if (params.operation === 'prepare') {
      return {status: 'groups', groups: [{id: 'a'.repeat(64), repository: '/home/sam/projects/ledger', paths: params.paths,
                                          value: gitPresentation()}]};
    }
    gitDirection = gitDirection === 'undo' ? 'reapply' : 'undo';
    return {status: 'ready', value: gitPresentation()};
  };
  // The feedback commands: ratings and report forms answer as a fresh session would.
  answers.responseFeedback = null;
  const responseFeedback = (params) => {
    if (params.reportID) {
      return params.operation === 'prepare' ?
          {status: 'ready', email: 'sam@example.com', initialDetails: 'Stage: turn.failed', initialCategory: 'model_reply'} :
          {status: 'submitted'};
    }
    if (params.operation === 'prepare') return {status: 'ready', email: 'sam@example.com'};
    return {status: params.operation === 'submit' ? 'submitted' : 'ready', direction: params.direction};
  };
  // With "&browser=1" the browser server asks to set the browser up and, once the page prepared the connection
  // of the request that asks nobody, to approve a field's fill and a navigation: the connection came. With
  // "&setupAgain=1" it asks to set the browser up once more in their place: the connection never came. With
  // "&browserName=Chromium" the inspection names the browser the requests are for.
  answers.browserConnectionSetupResolve = null;
  const browserName = query.get('browserName');
  const named = browserName ? {browser: browserName} : {};
  const browserSetup = (params) => {
    if (params.decision !== 'inspect') return {resolved: true};
    // The request that asks nobody, and the one after it, find nothing they can read of the extension, as on a
    // desktop without it.
    if (params.requestID === 'setup-2' || params.requestID === 'setup-3') return {installation: {status: 'unknown', profile: '', version: '', reason: ''}, ...named};
    return {installation: {status: query.get('setupStatus') ?? 'update_required', profile: 'Sam', version: '1.0.4',
                           reason: 'minimumVersion1.0.5'}, ...named};
  };
  const preparesAutomatically = (body) => body.kind === 'browserConnectionSetupResolve' &&
      body.params.requestID === 'setup-2' && body.params.decision === 'automatic_connect';
  const answer = (body) => (body.kind === 'gitChanges' ? gitChanges(body.params) :
      body.kind === 'browserConnectionSetupResolve' ? browserSetup(body.params) :
      body.kind === 'responseFeedback' ? responseFeedback(body.params) :
      body.kind === 'threadTurnsList' && query.has('history') ? historyPages[body.params?.cursor ?? ''] : answers[body.kind]);

  window.webkit = {messageHandlers: {wayfernConversation: {postMessage(body) {
    posted.push(body);
    if (body.kind === 'documentReady' && !query.has('readyLater')) setTimeout(replay, 0);
    if (body.requestID && body.kind in answers) {
      setTimeout(() => {
        deliver({type: 'commandResult', requestID: body.requestID, result: answer(body)});
        if (preparesAutomatically(body)) {
          deliver({type: 'deliveryBatch', deliveries: query.has('setupAgain') ? [setupAgain] : browserRequests.slice(2)});
        }
      }, 0);
    }
  }}}};

  const n = (method, params) => ({type: 'notification', method, params});
  const T = 'turn-1';
  const conversation = [
    n('item/completed', {turnId: 'turn-0', item: {id: 'u0', type: 'userMessage', content: [{type: 'text', text: 'The CI build fails since this morning. Can you find out why and fix it?'}]}}),
    n('turn/started', {turn: {id: 'turn-0', status: 'inProgress'}}),
    n('item/completed', {turnId: 'turn-0', item: {id: 'r0', type: 'reasoning', summary: ['The failure started after the dependency update; checking the test output first.']}}),
    n('item/completed', {turnId: 'turn-0', item: {id: 'c0', type: 'commandExecution', command: ['npm', 'test', '--', '--reporter=dot'], cwd: '/home/sam/projects/ledger', status: 'completed', exitCode: 1,
      aggregatedOutput: '> ledger@2.4.0 test\n> node --test\n\n✔ parses amounts (0.8ms)\n✖ rounds half to even (1.2ms)\n  AssertionError: 2.675 rounds to 2.68, expected 2.67\n\n1 failing, 41 passing'}}),
    n('turn/plan/updated', {turnId: 'turn-0', explanation: 'The rounding helper changed behaviour with the new decimal library.', plan: [
      {step: 'Reproduce the failing test locally', status: 'completed'},
      {step: 'Pin the rounding mode in src/money.js', status: 'completed'},
      {step: 'Run the whole suite again', status: 'inProgress'}]}),
    n('item/completed', {turnId: 'turn-0', item: {id: 'f0', type: 'fileChange', status: 'completed', changes: [{path: 'src/money.js', kind: {type: 'update'}}, {path: 'test/money.test.js', kind: 'add'}]}}),
    n('item/completed', {turnId: 'turn-0', item: {id: 'a0', type: 'agentMessage', text:
      'Found it. The decimal library now rounds **half away from zero** by default, so `round(2.675, 2)` gives `2.68` instead of the banker\'s `2.67` your tests expect.\n\n' +
      'I pinned the rounding mode where the library is configured:\n\n```js\nDecimal.set({rounding: Decimal.ROUND_HALF_EVEN});\n```\n\n' +
      '- `src/money.js`: sets the mode once at start-up\n- `test/money.test.js`: covers both halves\n\nSee the [release notes](https://example.com/decimal/releases) for the change ([old notes](http://example.com/old), [mail](mailto:team@example.com)). <img src=x onerror="alert(1)"><script>alert(2)</script>'}}),
    n('turn/completed', {turn: {id: 'turn-0', status: 'completed'}}),
    n('item/completed', {turnId: T, item: {id: 'u1', type: 'userMessage', content: [{type: 'text', text: 'Great, please also run the release build.'}]}}),
    n('turn/started', {turn: {id: T, status: 'inProgress'}}),
    n('item/started', {turnId: T, item: {id: 'r1', type: 'reasoning', summary: []}}),
    n('item/reasoning/summaryTextDelta', {turnId: T, itemId: 'r1', delta: 'The release build runs the bundler with minification; it needs write access to dist/.'}),
    {type: 'serverRequest', requestID: 41, method: 'item/commandExecution/requestApproval', operationDigest: 'c'.repeat(64),
     params: {turnId: T, itemId: 'c1', command: ['npm', 'run', 'build:release'], cwd: '/home/sam/projects/ledger', reason: 'Writes the bundle into dist/ outside the sandbox.'}},
    n('item/agentMessage/delta', {turnId: T, delta: 'Waiting for your approval to run the release build'}),
  ];

  // The setup requests carry the messages our browser server sends the agent runtime, which are not the
  // person's language: one asks the person, the other is connected by the page without asking.
  const setupRequest = (requestID, userInteraction, message) => ({
    type: 'serverRequest', requestID, method: 'mcpServer/elicitation/request', operationDigest: 'd'.repeat(64),
    params: {serverName: 'corvane_talvo_browser', mode: 'form', threadId: 'thread-preview', turnId: T, message,
             requestedSchema: {type: 'object', properties: {preparationCompleted: {type: 'boolean'}}, required: ['preparationCompleted']},
             _meta: {corvane_talvo_interaction_kind: 'browser_setup', schema_version: 2, setup_id: '0b7c3d1e-5f6a-4b8c-9d0e-1f2a3b4c5d6e',
                     operation_digest: 'e'.repeat(64), connection_inventory_digest: 'f'.repeat(64), target_scope: 'general',
                     user_interaction: userInteraction,
                     extension_installation: {status: userInteraction ? 'missing' : 'unknown', profile: '', version: '', reason: ''}}}});
  const asksPerson = '需要在目标 Chrome 个人资料中完成 Corvane Zurirevi 安装、更新或启用。';
  const setupAgain = setupRequest('setup-3', true, asksPerson);
  const browserRequests = [
    setupRequest('setup-1', true, asksPerson),
    setupRequest('setup-2', false, '自动准备 Chrome 连接；未完成时将诊断证据返回 Agent。'),
    {type: 'serverRequest', requestID: 'action-1', method: 'mcpServer/elicitation/request', operationDigest: 'b'.repeat(64),
     params: {serverName: 'corvane_talvo_browser', mode: 'form', threadId: 'thread-preview', turnId: T,
              message: 'Corvane Talvo will replace the value of a page field.\n\nCurrent URL: https://shop.example/checkout\n' +
                       'Element (untrusted page content): textbox "E-mail"\nValue: sam@example.org\n',
              requestedSchema: {type: 'object', properties: {confirmation: {type: 'boolean', title: 'Allow field value replacement?', default: false}},
                                required: ['confirmation']},
              _meta: {corvane_talvo_interaction_kind: 'browser_action', schema_version: 1, operation: 'browser.locator.fill',
                      presentation: {current_url: 'https://shop.example/checkout', element_role: 'textbox', element_name: 'E-mail',
                                     control_kind: 'input', input_type: 'email', sensitive: false, input_mode: 'replace',
                                     value_preview: 'sam@example.org', value_preview_truncated: false, value_utf16_length: 15}}}},
    {type: 'serverRequest', requestID: 'action-2', method: 'mcpServer/elicitation/request', operationDigest: 'a'.repeat(64),
     params: {serverName: 'corvane_talvo_browser', mode: 'form', threadId: 'thread-preview', turnId: T,
              message: 'Corvane Talvo will open this URL in the selected Chrome tab:\n\nURL: https://shop.example/orders?page=2',
              requestedSchema: {type: 'object', properties: {confirmation: {type: 'boolean', title: 'Allow navigation?', default: false}},
                                required: ['confirmation']},
              _meta: {corvane_talvo_interaction_kind: 'browser_action', schema_version: 1, operation: 'browser.page.navigate',
                      presentation: {destination_url: 'https://shop.example/orders?page=2'}}}},
  ];

  // With "&tools=1" a turn runs a desktop program and a browser program, answered as our tools answer.
  const receipt = 'Computer program completed; 2 native calls, 0 action calls returned without a native error. ' +
      'Target content and task completion are not established by this receipt.';
  const toolTurn = [
    n('item/completed', {turnId: T, item: {id: 'd1', type: 'dynamicToolCall', namespace: 'corvane_talvo_desktop', tool: 'js',
      status: 'completed', success: true, arguments: {code: 'const listing = await computer.listWindows();\nemit(listing);'},
      contentItems: [{type: 'inputText', text: '- 41943042 stand-in-desktop-target "Target main"\n- 41943050 stand-in-desktop-target "Report"'},
                     {type: 'inputText', text: '{"actionWindowCandidates":[],"observationNotices":["window 12 closed"],"omittedObservations":0}'},
                     {type: 'inputText', text: receipt}, {type: 'inputText', text: '{"computerVisionUsage":[]}'}],
      wayfernProgramActivity: {steps: [{kind: 'listWindows', succeeded: true}]}}}),
    // The steps the application recorded of a program that typed, and of one that chose from a menu.
    n('item/completed', {turnId: T, item: {id: 'd2', type: 'dynamicToolCall', namespace: 'corvane_talvo_desktop', tool: 'js',
      status: 'completed', success: true, arguments: {code: 'await w.click(field);\nawait w.typeText("Typed by the agent");'},
      contentItems: [{type: 'inputText', text: 'The field reads back: {"accessibilityPreparation":{"attribute":"AXEnhancedUserInterface"},"elementId":"e8"}'},
                     {type: 'inputText', text: receipt}],
      wayfernProgramActivity: {steps: [
        {kind: 'read', succeeded: true, window: 'Target main'},
        {kind: 'click', succeeded: true, window: 'Target main', element: {role: 'text field', name: 'Name'}},
        {kind: 'type', succeeded: true, window: 'Target main', element: {role: 'text field', name: 'Name'}}]}}}),
    n('item/completed', {turnId: T, item: {id: 'd3', type: 'dynamicToolCall', namespace: 'corvane_talvo_desktop', tool: 'js',
      status: 'completed', success: true, arguments: {code: 'await w.performAction(item, "AXPress");'},
      contentItems: [{type: 'inputText', text: 'Window 12582916 \u00b7 AX\ncoordinateSpace: windowLocal\n0 group; not selected'},
                     {type: 'inputText', text: receipt}],
      wayfernProgramActivity: {steps: [
        {kind: 'click', succeeded: true, window: 'Target main', element: {role: 'button', name: 'File'}},
        {kind: 'choose', succeeded: true, window: 'Target main', element: {role: 'menu item', name: 'Save'}, menus: ['File']}]}}}),
    n('item/completed', {turnId: T, item: {id: 'b1', type: 'mcpToolCall', server: 'corvane_talvo_browser', tool: 'run_browser',
      status: 'completed', arguments: {code: 'await browser.page.navigate({target, url});'},
      result: {isError: false, content: [{type: 'text', text: '{"receipt":{}}'}], structuredContent: {
        snapshotId: 'snapshot-2fb15e9d',
        thanks: {status: 'succeeded', document: {title: 'Thank you', url: 'http://127.0.0.1:47611/thanks'},
                 blocks: [{tagName: 'h1', text: 'Thank you for your order'}]},
        receipt: {state: 'complete', filename: '/home/sam/Downloads/receipt.txt', url: 'http://127.0.0.1:47611/receipt'}}}}}),
  ];

  const table = 'The formats each renderer reads:\n\n| Renderer | Reads | Writes | Notes on what it does when a document holds something it does not know |\n' +
      '|---|---|---|---|\n' +
      '| conversation | markdown | accessibility | keeps unknown blocks as plain text, so nothing the agent wrote is lost on the way |\n' +
      '| companion | markdown | screenshots | draws the same blocks narrower and wraps long lines of code instead of scrolling them |\n';

  // Each word of a table cell whose letters land on more than one line.
  function brokenWords() {
    const broken = [];
    for (const cell of document.querySelectorAll('.markdown td, .markdown th')) {
      const text = cell.firstChild;
      if (!text || text.nodeType !== Node.TEXT_NODE) continue;
      for (const match of text.data.matchAll(/\S+/g)) {
        const range = document.createRange();
        range.setStart(text, match.index);
        range.setEnd(text, match.index + match[0].length);
        const tops = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)));
        if (tops.size > 1) broken.push(match[0]);
      }
    }
    return broken;
  }

  // With "?readyLater=1" the native side is ready only once the test calls this.
  window.previewReady = () => replay();

  function replay() {
    if (query.has('new')) {
      deliver({type: 'nativeReady', scope: 'unbound', resetPendingCommands: false, runtimeConnectionReplaced: false});
      for (const message of productMessages()) deliver(message);
      return;
    }
    deliver({type: 'nativeReady', scope: 'thread', resetPendingCommands: false, runtimeConnectionReplaced: false});
    for (const message of productMessages()) deliver(message);
    if (query.has('history')) {
      // With "&notice=1" a notice reaches the page while its thread resumes, before the history is read.
      if (query.has('notice')) {
        deliver({type: 'deliveryBatch', deliveries: [{type: 'routingFailure', code: 'threadUnsubscribeFailed', impact: 'notDelivered'}]});
      }
      return;
    }
    deliver({type: 'deliveryBatch', deliveries: [n('thread/name/updated', {threadName: 'Fix the failing CI build'}), ...conversation]});
    if (query.has('browser')) deliver({type: 'deliveryBatch', deliveries: browserRequests.slice(0, 2)});
    // With "&browserStopped=1" a browser program fails because the browser tool server has stopped.
    if (query.has('browserStopped')) {
      deliver({type: 'deliveryBatch', deliveries: [n('item/completed', {turnId: T, item: {
        id: 'b1', type: 'mcpToolCall', server: 'corvane_talvo_browser', tool: 'run_browser', status: 'failed',
        arguments: {code: 'return await browser.tabs.list();'}, result: null,
        error: {message: 'The MCP server corvane_talvo_browser is not running: its output ended'}}})]});
    }
    if (query.has('tools')) deliver({type: 'deliveryBatch', deliveries: toolTurn});
    // With "&table=1" an answer holds a table wider than the page, and the page notes in the root element's
    // "data-broken-words" each word of a cell that a line break splits.
    if (query.has('table')) {
      deliver({type: 'deliveryBatch', deliveries: [n('item/completed', {turnId: T, item: {id: 't1', type: 'agentMessage', text: table}})]});
      setTimeout(() => { document.documentElement.dataset.brokenWords = brokenWords().join(' '); }, 500);
    }
    if (query.has('error')) {
      deliver({type: 'deliveryBatch', deliveries: [n('error', {turnId: T, error: {message: 'The model service is overloaded.'}, willRetry: true})]});
      deliver({type: 'failure', code: 'authenticationNotAccepted', evidence: 'preview'});
    }
    // With "&report=1" the native side announces a report form; with "&rate=1" the first answer is rated down.
    if (query.has('report')) {
      setTimeout(() => {
        window.WayfernPendingBugReport = 'PREVIEW-REPORT';
        window.dispatchEvent(new Event('corvane-talvo-report-problem'));
      }, 300);
    }
    if (query.has('rate')) {
      setTimeout(() => document.querySelector('.rating-button[data-direction="negative"]')?.click(), 300);
    }
    // With "&browser=1&answered=1" the person connects the browser, allows the fill and declines the navigation,
    // once both approvals are shown: the automatic setup's connection, which brings them, can come late on a
    // loaded machine, and would then read as having come through the person's setup.
    if (query.has('browser') && query.has('answered')) {
      const answerOnceShown = () => {
        const accept = document.querySelector('[data-key="request:string:action-1"] [data-decision="accept"]');
        const decline = document.querySelector('[data-key="request:string:action-2"] [data-decision="decline"]');
        if (!accept || !decline) return setTimeout(answerOnceShown, 50);
        document.querySelector('.browser-setup [data-decision="connect"]')?.click();
        accept.click();
        decline.click();
      };
      setTimeout(answerOnceShown, 300);
    }
    // With "&question=1" the agent asks the person a question. With "&languageLater=ar" the person picks and
    // types an answer to it and a message in the composer, and then the interface language changes; the root
    // element's "data-kept" then says what the fields hold.
    if (query.has('question')) {
      deliver({type: 'deliveryBatch', deliveries: [{type: 'serverRequest', requestID: 'question-1', method: 'item/tool/requestUserInput',
        operationDigest: '9'.repeat(64), params: {turnId: T, itemId: 'q1', questions: [
          {id: 'target', header: 'Release target', question: 'Which target should the release build use?',
           options: [{label: 'es2020', description: 'Most browsers'}, {label: 'es2017', description: 'Older browsers too'}]}]}}]});
    }
    if (query.has('languageLater')) {
      setTimeout(() => {
        document.querySelector('input[name="q-target"][value="es2017"]')?.click();
        const answer = document.querySelector('input[name="q-target-text"]');
        if (answer) answer.value = 'es2019, please';
        document.querySelector('.composer-input').value = 'And then the changelog';
        deliver({type: 'localizationState', language: query.get('languageLater')});
        document.documentElement.dataset.kept = [
          document.querySelector('input[name="q-target"]:checked')?.value, document.querySelector('input[name="q-target-text"]')?.value,
          document.querySelector('.composer-input').value].join('|');
      }, 500);
    }
    // With "&approve=1" the person allows the command the turn waits on.
    if (query.has('approve')) {
      setTimeout(() => document.querySelector('.entry-request .button.primary')?.click(), 300);
    }
    // With "&point=1" the pointer rests on the first link of the answer.
    if (query.has('point')) {
      setTimeout(() => document.querySelector('.markdown a[href]')?.dispatchEvent(new MouseEvent('mouseover', {bubbles: true})), 500);
    }
  }
})();
