// The conversation's own bug-report form: the failure reports the page raises, and the form's messages to
// the report's native session, which every message names by its report identifier.

export const issueCategories = Object.freeze(['account', 'model_reply', 'tools', 'interface', 'performance', 'other']);
export const maximumReportPictures = 3;
export const presentationEventName = 'corvane-talvo-report-problem';
const maximumStageLength = 200;

// Failures of the page's sign-in are account failures, reported with the native sign-in's evidence.
const signInFailurePrefixes = ['corvaneSignIn', 'corvaneAccount', 'authentication'];

// The "reportFailure" params for a failure the page showed (its code), with the evidence it holds.
export function failureReportParams(code, evidence = '') {
  const failureCode = typeof code === 'string' && code !== '' ? code : 'unknown';
  const account = signInFailurePrefixes.some((prefix) => failureCode.startsWith(prefix));
  return {
    operation: 'reportFailure',
    failureCategory: account ? 'account' : 'model_reply',
    failureStage: account ? 'login.corvane' : Array.from(failureCode).slice(0, maximumStageLength).join(''),
    failureEvidence: `Page failure code: ${failureCode}${evidence ? `\n${evidence}` : ''}`,
  };
}

// Takes the report the native side announced: deleting the property is what tells it the page accepted.
export function takePendingReport(target) {
  if (!Object.prototype.hasOwnProperty.call(target, 'WayfernPendingBugReport')) return null;
  const reportID = target.WayfernPendingBugReport;
  delete target.WayfernPendingBugReport;
  return typeof reportID === 'string' && reportID !== '' ? reportID : null;
}

export function reportPrepareParams(reportID) {
  return {reportID, operation: 'prepare'};
}

export function reportSubmitParams(reportID, {email, details, reasons, images}) {
  return {reportID, operation: 'submit', email: email.trim(), details: details.trim(),
          reasons: issueCategories.filter((category) => reasons.includes(category)),
          images: images.map((image) => ({base64: image.base64, mimeType: image.mimeType}))};
}

// What the form may do: send only while its session is ready (or after a failed attempt).
export function reportFormState(answer) {
  const statuses = ['ready', 'busy', 'unknown', 'submitted', 'failed'];
  const status = statuses.includes(answer?.status) ? answer.status : 'failed';
  return {status, canSend: status === 'ready' || status === 'failed',
          email: typeof answer?.email === 'string' ? answer.email : '',
          initialDetails: typeof answer?.initialDetails === 'string' ? answer.initialDetails : '',
          initialCategory: issueCategories.includes(answer?.initialCategory) ? answer.initialCategory : null};
}
