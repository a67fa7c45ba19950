import {
  accountGate, catalogModelChoices, creditPromptAttributes, localization, modelServiceAnswer, modelServiceView,
  preferredChoice, screenCapturePrompts,
} from './product_state.js';

const commandDeadlineMilliseconds = 30000;
// A sign-in waits for the person in the browser; the native side bounds it by its own callback wait.
const signInDeadlineMilliseconds = 300000;

// Keeps the page in step with the native side's snapshots of the product: the catalog's models in the picker,
// the account's gate and credit prompt, the interface language, the conversation's model service and the
// screen-capture requests; and carries out what the person does with them.
export class ProductStateController {
  #host;
  #composer;
  #notices;
  #onFailure;
  #onChange;
  #onLanguage;
  #isNewConversation;
  #productState = null;
  #choices = [];
  #chosenRouteID = null;
  // The remembered route this page's conversation started with, while it was new.
  #startRouteID = null;
  #signingIn = false;
  #modelService = null;

  // `isNewConversation` tells whether the page has no thread yet: only a new conversation starts with the
  // remembered route, a thread keeps the model it has.
  // `onLanguage` takes the interface language of every "localizationState" the page can draw in.
  constructor(host, {composer, notices, onFailure, onChange, onLanguage, isNewConversation}) {
    this.#host = host;
    this.#composer = composer;
    this.#notices = notices;
    this.#onFailure = onFailure;
    this.#onChange = onChange;
    this.#onLanguage = onLanguage;
    this.#isNewConversation = isNewConversation;
  }

  // Handles the product's messages; false for every other message.
  receive(message) {
    switch (message?.type) {
      case 'productState':
        this.#adoptProductState(message);
        return true;
      case 'localizationState': {
        const found = localization(message);
        if (found) this.#onLanguage(found.language);
        return true;
      }
      case 'modelServiceState':
        this.#modelService = modelServiceView(message);
        this.#composer.setModelService(this.#modelService);
        return true;
      case 'screenCapturePermissionPromptState':
        this.#notices.showScreenCapturePrompts(screenCapturePrompts(message));
        return true;
      default:
        return false;
    }
  }

  // Whether the account lets the person send; open until a snapshot says otherwise.
  get accountOpen() {
    return accountGate(this.#productState).state === 'open';
  }

  // Whether the catalog's models replace the runtime's own list in the picker.
  get hasCatalog() {
    return this.#choices.length > 0;
  }

  // The runtime's name of what the picker holds: a route's model, or the runtime list's own value.
  modelOf(value) {
    return this.#choices.find((choice) => choice.id === value)?.model ?? value;
  }

  // The model a new conversation starts with: the person's last choice, kept in the settings.
  get preferredModel() {
    return (this.#chosenRouteID === null ? preferredChoice(this.#productState, this.#choices) : null)?.model ?? null;
  }

  // The person chose a route: it is remembered for the next conversations too.
  chooseRoute(routeID) {
    const choice = this.#choices.find((each) => each.id === routeID);
    this.#chosenRouteID = routeID;
    if (!choice) return;
    const effort = typeof this.#productState?.preferredReasoningEffort === 'string' ?
        this.#productState.preferredReasoningEffort : choice.defaultEffort;
    this.#host.send('composerModelPreferenceCommit', {effort, modelRouteID: choice.id},
                    {deadlineMilliseconds: commandDeadlineMilliseconds})
        .catch((failure) => this.#onFailure(failure.code));
  }

  // Asks for the model service's state once the document is ready; the answer starts its observation. A page
  // whose application has no such service hides the choice.
  async loadModelService() {
    try {
      this.#showModelServiceAnswer(await this.#host.send('modelService', {action: 'snapshot'},
                                                         {deadlineMilliseconds: commandDeadlineMilliseconds}));
    } catch {
      this.#composer.setModelService(null);
    }
  }

  async chooseService(service) {
    try {
      const result = await this.#host.send('modelService', {action: 'select', service},
                                           {deadlineMilliseconds: commandDeadlineMilliseconds});
      const answer = modelServiceAnswer(result);
      if (answer.newConversationRequired) this.#onFailure('modelServiceNewConversationRequired');
      else if (answer.failure) this.#onFailure(answer.failure);
      else this.#showModelServiceAnswer(result);
    } catch (failure) {
      this.#onFailure(failure.code);
    }
    this.#composer.setModelService(this.#modelService);
  }

  async signIn() {
    await this.#signInCommand({action: 'start'});
  }

  async cancelSignIn(attemptID) {
    await this.#signInCommand({action: 'cancel', attemptID});
  }

  openPricing(action) {
    this.#host.signal('accountPricingOpen', {attributes: creditPromptAttributes(action)});
  }

  async answerScreenCapture(promptID, decision) {
    try {
      await this.#host.send('screenCapturePermissionPromptResolve', {promptID, decision},
                            {deadlineMilliseconds: commandDeadlineMilliseconds});
    } catch (failure) {
      this.#onFailure(failure.code);
    }
  }

  #showModelServiceAnswer(snapshot) {
    const view = modelServiceView({snapshot});
    if (view) this.#modelService = view;
    this.#composer.setModelService(this.#modelService);
  }

  async #signInCommand(params) {
    this.#signingIn = true;
    this.#showGate();
    try {
      await this.#host.send('corvaneSignIn', params, {deadlineMilliseconds: signInDeadlineMilliseconds});
    } catch (failure) {
      this.#onFailure(failure.code);
    } finally {
      this.#signingIn = false;
      this.#showGate();
    }
  }

  #adoptProductState(message) {
    this.#productState = message;
    const choices = catalogModelChoices(message);
    if (choices.length > 0) {
      this.#choices = choices;
      if (this.#isNewConversation()) this.#startRouteID = preferredChoice(message, choices)?.id ?? null;
      const selected = this.#chosenRouteID ?? this.#startRouteID ?? '';
      this.#composer.setCatalogModels(choices, selected);
    }
    this.#showGate();
    this.#onChange();
  }

  // A start command in flight keeps its own button from being pressed twice; the account's signing-in state
  // then offers the cancel.
  #showGate() {
    const gate = accountGate(this.#productState);
    this.#notices.showGate(gate, {busy: this.#signingIn && gate.state !== 'signingIn'});
  }
}
