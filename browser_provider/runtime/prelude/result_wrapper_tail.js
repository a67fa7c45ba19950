;
    const result = value === undefined ? null : value;
    let encoded;
    try {
      encoded = JSON.stringify(result);
    } catch (_) {
      encoded = undefined;
    }
    if (typeof encoded !== "string") {
      globalThis.__corvane_talvo_program_failure = notSerializable;
      return;
    }
    const isText = typeof result === "string";
    const display = isText ? result : encoded;
    if (display.length <= maximumCharacters) {
      globalThis.__corvane_talvo_program_result = encoded;
      return;
    }
    // A surrogate pair stays whole: half of one has no UTF-8 form.
    const lastUnit = display.charCodeAt(maximumCharacters - 1);
    const emittedCharacters = lastUnit >= 0xd800 && lastUnit <= 0xdbff ? maximumCharacters - 1 : maximumCharacters;
    const omittedCharacters = display.length - emittedCharacters;
    globalThis.__corvane_talvo_program_result = JSON.stringify({
      status: "partial",
      display: {
        type: isText ? "value" : "object",
        value: display.slice(0, emittedCharacters) + `[truncated ${omittedCharacters} chars]`,
      },
      truncation: {
        reasons: ["modelVisibleCharacterLimit"],
        originalCharacters: display.length,
        emittedCharacters,
        omittedCharacters,
        maximumCharacters,
      },
      uncertainty: ["browserProgramResultDisplayTruncated"],
      availableNextSteps: [],
      decisionRequired: true,
    });
  } catch (_) {
    globalThis.__corvane_talvo_program_failure = notSerializable;
  }
}, (error) => {
  try {
    if (__corvane_talvo_is_browser_failure(error)) {
      globalThis.__corvane_talvo_program_failure = JSON.stringify({ code: error.message, evidence: error.evidence });
      return;
    }
    const isObjectLike = (typeof error === "object" && error !== null) || typeof error === "function";
    const message = isObjectLike && error.message !== undefined ? String(error.message) : String(error);
    const stack = isObjectLike && error.stack !== undefined ? String(error.stack) : "";
    globalThis.__corvane_talvo_program_failure = stack !== "" && stack !== message ? `${message}\n${stack}` : message;
  } catch (_) {
    globalThis.__corvane_talvo_program_failure = "program failure could not be described";
  }
});
