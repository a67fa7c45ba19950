// What a bug-report form says of the fields a report needs, naming each one that is empty, in the
// languages the report window has words of. Shared by the report window's page and the conversation
// page's own report form, so that both say the same.

const TEXTS = {
  en: {
    missingBoth: 'Enter your e-mail address and describe the problem.',
    missingEmail: 'Enter your e-mail address.',
    missingDetails: 'Describe the problem.',
  },
  'zh-Hans': {
    missingBoth: '请填写邮箱地址并描述问题。',
    missingEmail: '请填写邮箱地址。',
    missingDetails: '请描述问题。',
  },
  ar: {
    missingBoth: 'أدخل عنوان بريدك الإلكتروني وصف المشكلة.',
    missingEmail: 'أدخل عنوان بريدك الإلكتروني.',
    missingDetails: 'صف المشكلة.',
  },
  he: {
    missingBoth: 'הזינו כתובת דוא״ל ותארו את הבעיה.',
    missingEmail: 'הזינו כתובת דוא״ל.',
    missingDetails: 'תארו את הבעיה.',
  },
};

// For the trimmed `email` and `details`: what the form says and the field ("email" or "details") to go to,
// the e-mail first; null when neither is empty. A language without words of its own gets English.
export function missingReportFields(language, {email, details}) {
  if (email && details) return null;
  const texts = TEXTS[language] || TEXTS.en;
  const text = !email && !details ? texts.missingBoth : !email ? texts.missingEmail : texts.missingDetails;
  return {text, field: email ? 'details' : 'email'};
}
