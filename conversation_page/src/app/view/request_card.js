import {browserFormKind} from '../browser_setup.js';
import {requestChoices, userInputQuestions} from '../composer_commands.js';
import {failureText} from '../failure_texts.js';
import {strings} from '../strings.js';
import {browserActionCard, browserSetupCard} from './browser_form_cards.js';
import {h} from './dom.js';

// A request of the agent for the user (an approval, a question, a tool's form), answered in place.

function commandText(command) {
  if (Array.isArray(command)) return command.filter((part) => typeof part === 'string').join(' ');
  return typeof command === 'string' ? command : '';
}

function details(entry) {
  const params = entry.params ?? {};
  const reason = typeof params.reason === 'string' ? params.reason : typeof params.message === 'string' ? params.message : '';
  const command = commandText(params.command);
  return [
    reason ? h('p', {class: 'request-reason', dir: 'auto'}, reason) : null,
    command ? h('pre', {class: 'output request-command'}, command) : null,
    typeof params.cwd === 'string' ? h('div', {class: 'tool-meta'}, h('bdi', {dir: 'ltr'}, params.cwd)) : null,
    entry.method === 'mcpServer/elicitation/request' && typeof params.url === 'string' ?
        h('div', {class: 'tool-meta request-url'}, h('bdi', {dir: 'ltr'}, params.url)) : null,
  ];
}

function questionForm(entry, context) {
  const questions = userInputQuestions(entry.params);
  const form = h('form', {class: 'request-form'});
  for (const question of questions) {
    const fieldName = `q-${question.id}`;
    // The agent's words, in their own direction; so is the answer typed.
    const fieldset = h('fieldset', {}, h('legend', {dir: 'auto'}, question.header || question.question),
                       question.header && question.question ? h('p', {class: 'request-reason', dir: 'auto'}, question.question) : null);
    for (const option of question.options) {
      fieldset.append(h('label', {class: 'choice'}, h('input', {type: 'radio', name: fieldName, value: option.label}),
                        h('span', {dir: 'auto'}, option.label),
                        option.description ? h('span', {class: 'choice-detail', dir: 'auto'}, option.description) : null));
    }
    fieldset.append(h('input', {type: 'text', class: 'text-answer', name: `${fieldName}-text`, dir: 'auto',
                                placeholder: question.options.length ? strings.otherAnswer : '', 'aria-label': question.question}));
    form.append(fieldset);
  }
  form.append(h('div', {class: 'request-actions'}, h('button', {type: 'submit', class: 'button primary'}, strings.submitAnswer)));
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const answers = {};
    for (const question of questions) {
      const typed = form.elements.namedItem(`q-${question.id}-text`)?.value?.trim();
      const picked = form.querySelector(`input[name="q-${CSS.escape(question.id)}"]:checked`)?.value;
      answers[question.id] = typed || picked || '';
    }
    context.answerQuestions(entry, answers);
  });
  return form;
}

function elicitationFields(entry) {
  const properties = entry.params?.requestedSchema?.properties;
  if (!properties || typeof properties !== 'object') return [];
  return Object.entries(properties).map(([name, schema]) => ({
    name, type: schema?.type, title: typeof schema?.title === 'string' ? schema.title : name,
  }));
}

function elicitationForm(entry, context) {
  const fields = elicitationFields(entry);
  const form = h('form', {class: 'request-form'});
  for (const field of fields) {
    form.append(h('label', {class: 'field'}, h('span', {dir: 'auto'}, field.title),
                  field.type === 'boolean' ? h('input', {type: 'checkbox', name: field.name}) :
                      h('input', {type: field.type === 'number' || field.type === 'integer' ? 'number' : 'text',
                                  name: field.name, dir: 'auto'})));
  }
  const isURL = entry.params?.mode === 'url';
  const actions = h('div', {class: 'request-actions'});
  if (isURL) actions.append(h('button', {type: 'button', class: 'button', onclick: () => context.openElicitationLink(entry)}, strings.openLink));
  for (const action of requestChoices(entry.method)) {
    actions.append(h('button', {type: 'button', class: `button ${action === 'accept' ? 'primary' : ''}`, onclick: () => {
      const content = {};
      for (const field of fields) {
        const input = form.elements.namedItem(field.name);
        content[field.name] = field.type === 'boolean' ? input.checked :
            field.type === 'number' || field.type === 'integer' ? Number(input.value) : input.value;
      }
      context.answerElicitation(entry, action, fields.length && !isURL ? content : null);
    }}, strings.decisions[action]));
  }
  form.append(actions);
  return form;
}

function decisionButtons(entry, context) {
  return h('div', {class: 'request-actions'}, requestChoices(entry.method).map((decision) =>
      h('button', {type: 'button', class: `button ${decision === 'accept' ? 'primary' : decision === 'cancel' ? 'quiet' : ''}`,
                   onclick: () => context.answerApproval(entry, decision)}, strings.decisions[decision])));
}

export function requestCard(entry, context) {
  const browserForm = browserFormKind(entry);
  if (browserForm === 'browser_setup') return browserSetupCard(entry, context);
  if (browserForm === 'browser_action') return browserActionCard(entry, context);
  const title = strings.request[entry.method] ?? entry.method;
  if (entry.state === 'answered' || entry.state === 'resolved') {
    const outcome = entry.decision ? strings.decided[entry.decision] ?? strings.decided.answered : strings.resolvedElsewhere;
    return h('div', {class: 'request is-settled'}, h('span', {class: 'request-title', dir: 'auto'}, title),
             h('span', {class: 'badge', dir: 'auto'}, outcome));
  }
  const body = entry.method === 'item/tool/requestUserInput' ? questionForm(entry, context) :
      entry.method === 'mcpServer/elicitation/request' ? elicitationForm(entry, context) : decisionButtons(entry, context);
  const card = h('div', {class: `request ${entry.state === 'sending' ? 'is-sending' : ''}`, role: 'group', 'aria-label': title},
                 h('div', {class: 'request-title', dir: 'auto'}, title), details(entry),
                 entry.failureCode ? h('div', {class: 'inline-error'}, failureText(entry.failureCode)) : null, body);
  if (entry.state === 'sending') {
    for (const control of card.querySelectorAll('button, input')) control.disabled = true;
  }
  return card;
}
