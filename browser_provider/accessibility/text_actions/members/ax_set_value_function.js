// Called on a form control with {value}: sets the value through the control's own native setter, the way
// a user's edit leaves it, and tells the page with input and change events when it changed. Returns
// "done", or "needs-click" for a tab that only a click can select; every refusal is a thrown Error.
function (request) {
  const value = request.value;
  const element = this;
  const role = typeof element.getAttribute === 'function' ? element.getAttribute('role') : null;
  const isTextControl = element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement;
  const validate = (label, writable) => {
    if (!element.isConnected) throw new Error(label + ' is no longer connected');
    if (element.matches(':disabled') || element.getAttribute('aria-disabled') === 'true') {
      throw new Error(label + ' is disabled');
    }
    if (writable && isTextControl && element.readOnly) throw new Error(label + ' is read-only');
  };
  const notify = () => {
    element.dispatchEvent(new Event('input', {bubbles: true, composed: true}));
    element.dispatchEvent(new Event('change', {bubbles: true}));
  };
  const nativeSetter = (prototype, property) => {
    const descriptor = Object.getOwnPropertyDescriptor(prototype, property);
    return descriptor && typeof descriptor.set === 'function' ? descriptor.set : null;
  };

  if (element instanceof HTMLInputElement && (element.type === 'checkbox' || element.type === 'radio')) {
    const radio = element.type === 'radio';
    const label = radio ? 'Radio button' : role === 'switch' ? 'Switch' : 'Checkbox';
    if (!['0', '1', 'false', 'true'].includes(value)) throw new Error(label + ' value must be 0, 1, false, or true');
    validate(label, false);
    const wanted = value === '1' || value === 'true';
    const changed = element.checked !== wanted || (!radio && element.indeterminate);
    const setChecked = nativeSetter(HTMLInputElement.prototype, 'checked');
    if (!setChecked) throw new Error(label + ' native setter is unavailable');
    element.focus();
    setChecked.call(element, wanted);
    if (!radio) {
      const setIndeterminate = nativeSetter(HTMLInputElement.prototype, 'indeterminate');
      if (!setIndeterminate) throw new Error(label + ' indeterminate setter is unavailable');
      setIndeterminate.call(element, false);
    }
    if (changed) notify();
    if (!element.isConnected || element.checked !== wanted || (!radio && element.indeterminate)) {
      throw new Error(label + ' did not retain the requested state');
    }
    return 'done';
  }

  if (element instanceof HTMLSelectElement) {
    validate('Select', false);
    if (element.multiple) throw new Error('Multi-select controls are not supported');
    const quoted = JSON.stringify(value);
    const options = Array.from(element.options);
    let option = options.find((candidate) => candidate.value === value);
    if (!option) {
      const labelled = options.filter((candidate) => candidate.label === value || candidate.text === value);
      if (labelled.length === 0) throw new Error('Select option ' + quoted + ' was not found');
      if (labelled.length > 1) throw new Error('Select option label ' + quoted + ' is ambiguous');
      option = labelled[0];
    }
    const group = option.parentElement;
    if (option.disabled || (group instanceof HTMLOptGroupElement && group.disabled)) {
      throw new Error('Select option ' + quoted + ' is disabled');
    }
    const setValue = nativeSetter(HTMLSelectElement.prototype, 'value');
    if (!setValue) throw new Error('Select native value setter is unavailable');
    const shows = () => option.selected && element.value === option.value;
    const changed = element.value !== option.value || !option.selected;
    const previous = element.value;
    element.focus();
    setValue.call(element, option.value);
    if (!shows()) {
      setValue.call(element, previous);
      throw new Error('Select rejected option ' + quoted);
    }
    if (changed) notify();
    if (!element.isConnected || !shows()) throw new Error('Select did not retain the requested option');
    return 'done';
  }

  if (isTextControl) {
    const textArea = element instanceof HTMLTextAreaElement;
    const label = textArea ? 'Text area' : 'Input';
    if (!textArea && element.type === 'file') throw new Error('File inputs cannot be set programmatically');
    validate(label, true);
    element.focus();
    let replacement = value;
    if (!textArea && element.type === 'color') {
      if (!/^#[0-9a-fA-F]{6}$/.test(value)) throw new Error('Color value must use #rrggbb');
      replacement = value.toLowerCase();
    }
    const setValue = nativeSetter(textArea ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype, 'value');
    if (!setValue) throw new Error(label + ' native value setter is unavailable');
    const previous = element.value;
    setValue.call(element, replacement);
    if (element.value !== replacement) {
      setValue.call(element, previous);
      throw new Error(label + ' rejected value ' + JSON.stringify(value));
    }
    if (previous !== replacement) notify();
    return 'done';
  }

  if (role === 'tab') {
    if (value !== '1' && value !== 'true') throw new Error('Tab value must be 1 or true');
    validate('Tab', false);
    return element.getAttribute('aria-selected') === 'true' ? 'done' : 'needs-click';
  }

  const customRoles = ['checkbox', 'radio', 'switch', 'combobox', 'listbox', 'slider', 'spinbutton'];
  const pressable = typeof element.hasAttribute === 'function' && element.hasAttribute('aria-pressed');
  if (customRoles.includes(role) || pressable) {
    throw new Error('Custom ARIA controls do not expose a standard value setter');
  }

  if (element instanceof HTMLElement && element.isContentEditable) {
    validate('Editable element', false);
    element.focus();
    const previous = element.textContent;
    element.textContent = value;
    if (previous !== value) {
      const typed = {bubbles: true, composed: true, data: value, inputType: 'insertText'};
      element.dispatchEvent(new InputEvent('input', typed));
      element.dispatchEvent(new Event('change', {bubbles: true}));
    }
    return 'done';
  }

  throw new Error('Accessibility element does not expose a standard value setter');
}
