// The bug-report form. It talks to the application only through window.WayfernBugReport, which the
// window injects before this script runs: prepare, submit and close. Pictures are converted to JPEG
// within 2048 pixels on their longer side here, because the report accepts nothing else.
import { missingReportFields } from './report_fields.js';

const TEXTS = {
  en: {
    heading: 'Report a Problem',
    intro: 'Tell us what went wrong. The report includes the application version and system details.',
    email: 'Contact e-mail',
    categories: 'What is it about?',
    details: 'What happened?',
    pictures: 'Screenshots (up to 3)',
    addPicture: 'Add…',
    remove: 'Remove',
    cancel: 'Close',
    send: 'Send Report',
    sending: 'Sending the report…',
    submitted: 'Thank you. The report was sent.',
    busy: 'A report from this window is being sent.',
    unknown: 'The last report may not have arrived. It cannot be sent again from this window.',
    failed: 'The report could not be sent. Check the fields and try again.',
    pictureFailed: 'That picture could not be read.',
    categoryNames: {
      account: 'Account', model_reply: 'Model reply', tools: 'Tools', interface: 'Interface',
      performance: 'Performance', other: 'Other',
    },
  },
  'zh-Hans': {
    heading: '报告问题',
    intro: '请告诉我们出了什么问题。报告会附带应用版本和系统信息。',
    email: '联系邮箱',
    categories: '问题类别',
    details: '发生了什么？',
    pictures: '截图（最多 3 张）',
    addPicture: '添加…',
    remove: '移除',
    cancel: '关闭',
    send: '发送报告',
    sending: '正在发送报告…',
    submitted: '谢谢，报告已发送。',
    busy: '此窗口的报告正在发送。',
    unknown: '上一份报告可能未送达，无法从此窗口再次发送。',
    failed: '报告无法发送。请检查各项后重试。',
    pictureFailed: '无法读取该图片。',
    categoryNames: {
      account: '账户', model_reply: '模型回复', tools: '工具', interface: '界面', performance: '性能', other: '其他',
    },
  },
  ar: {
    heading: 'الإبلاغ عن مشكلة',
    intro: 'أخبرنا بما حدث. يتضمن التقرير إصدار التطبيق وتفاصيل النظام.',
    email: 'البريد الإلكتروني للتواصل',
    categories: 'بم يتعلق الأمر؟',
    details: 'ماذا حدث؟',
    pictures: 'لقطات الشاشة (حتى ٣)',
    addPicture: 'إضافة…',
    remove: 'إزالة',
    cancel: 'إغلاق',
    send: 'إرسال التقرير',
    sending: 'جارٍ إرسال التقرير…',
    submitted: 'شكرًا لك. تم إرسال التقرير.',
    busy: 'يجري إرسال تقرير من هذه النافذة.',
    unknown: 'ربما لم يصل التقرير الأخير. لا يمكن إرساله مرة أخرى من هذه النافذة.',
    failed: 'تعذر إرسال التقرير. تحقق من الحقول وحاول مرة أخرى.',
    pictureFailed: 'تعذرت قراءة هذه الصورة.',
    categoryNames: {
      account: 'الحساب', model_reply: 'رد النموذج', tools: 'الأدوات', interface: 'الواجهة', performance: 'الأداء',
      other: 'أخرى',
    },
  },
  he: {
    heading: 'דיווח על בעיה',
    intro: 'ספרו לנו מה השתבש. הדיווח כולל את גרסת היישום ופרטי המערכת.',
    email: 'דוא״ל ליצירת קשר',
    categories: 'במה מדובר?',
    details: 'מה קרה?',
    pictures: 'צילומי מסך (עד 3)',
    addPicture: 'הוספה…',
    remove: 'הסרה',
    cancel: 'סגירה',
    send: 'שליחת הדיווח',
    sending: 'הדיווח נשלח…',
    submitted: 'תודה. הדיווח נשלח.',
    busy: 'דיווח מחלון זה נשלח כעת.',
    unknown: 'ייתכן שהדיווח האחרון לא הגיע. לא ניתן לשלוח אותו שוב מחלון זה.',
    failed: 'לא ניתן היה לשלוח את הדיווח. בדקו את השדות ונסו שוב.',
    pictureFailed: 'לא ניתן לקרוא את התמונה.',
    categoryNames: {
      account: 'חשבון', model_reply: 'תשובת המודל', tools: 'כלים', interface: 'ממשק', performance: 'ביצועים', other: 'אחר',
    },
  },
};
const CATEGORIES = ['account', 'model_reply', 'tools', 'interface', 'performance', 'other'];
const MAXIMUM_PICTURES = 3;
const MAXIMUM_SIDE = 2048;

function textsFor(language) {
  return TEXTS[language] || TEXTS.en;
}

// A picked PNG or JPEG file as JPEG base64, scaled down to fit 2048 pixels.
async function jpegOf(file) {
  const bitmap = await createImageBitmap(file);
  const scale = Math.min(1, MAXIMUM_SIDE / Math.max(bitmap.width, bitmap.height));
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(bitmap.width * scale));
  canvas.height = Math.max(1, Math.round(bitmap.height * scale));
  const context = canvas.getContext('2d');
  // Transparent PNG areas become white rather than black.
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
  bitmap.close();
  const dataURL = canvas.toDataURL('image/jpeg', 0.9);
  return { base64: dataURL.slice(dataURL.indexOf(',') + 1), mimeType: 'image/jpeg', preview: dataURL, name: file.name };
}

function startForm() {
  const bridge = window.WayfernBugReport;
  const language = typeof window.WayfernLanguage === 'string' ? window.WayfernLanguage : 'en';
  const texts = textsFor(language);
  document.documentElement.lang = language;
  document.documentElement.dir = language === 'ar' || language === 'he' ? 'rtl' : 'ltr';
  const element = (id) => document.getElementById(id);
  const pictures = [];

  element('heading').textContent = texts.heading;
  element('intro').textContent = texts.intro;
  element('emailLabel').textContent = texts.email;
  element('categoriesLabel').textContent = texts.categories;
  element('detailsLabel').textContent = texts.details;
  element('picturesLabel').textContent = texts.pictures;
  element('addPicture').textContent = texts.addPicture;
  element('cancel').textContent = texts.cancel;
  element('send').textContent = texts.send;
  for (const category of CATEGORIES) {
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.value = category;
    box.name = 'category';
    label.append(box, texts.categoryNames[category]);
    element('categories').append(label);
  }

  const showStatus = (status, isError) => {
    element('status').textContent = status;
    element('status').classList.toggle('error', Boolean(isError));
  };
  // Sending is possible only while the session is ready for it.
  const applyStatus = (status) => {
    element('send').disabled = status !== 'ready';
    if (status === 'submitted') showStatus(texts.submitted, false);
    else if (status === 'busy') showStatus(texts.busy, false);
    else if (status === 'unknown') showStatus(texts.unknown, true);
    else if (status === 'failed') showStatus(texts.failed, true);
    else showStatus('', false);
    if (status === 'failed') element('send').disabled = false;
  };
  const renderPictures = () => {
    const list = element('pictureList');
    list.replaceChildren();
    pictures.forEach((picture, index) => {
      const item = document.createElement('li');
      const image = document.createElement('img');
      image.src = picture.preview;
      image.alt = picture.name;
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = texts.remove;
      remove.addEventListener('click', () => {
        pictures.splice(index, 1);
        renderPictures();
      });
      item.append(image, remove);
      list.append(item);
    });
    element('addPicture').disabled = pictures.length >= MAXIMUM_PICTURES;
  };

  element('addPicture').addEventListener('click', () => element('pictureInput').click());
  element('pictureInput').addEventListener('change', async (event) => {
    const files = Array.from(event.target.files || []);
    event.target.value = '';
    for (const file of files) {
      if (pictures.length >= MAXIMUM_PICTURES) break;
      try {
        pictures.push(await jpegOf(file));
      } catch (error) {
        showStatus(texts.pictureFailed, true);
      }
    }
    renderPictures();
  });
  element('cancel').addEventListener('click', () => bridge.close());
  element('send').addEventListener('click', async () => {
    const email = element('email').value.trim();
    const details = element('details').value.trim();
    const missing = missingReportFields(language, {email, details});
    if (missing) {
      showStatus(missing.text, true);
      element(missing.field).focus();
      return;
    }
    const reasons = Array.from(document.querySelectorAll('input[name=category]:checked'), (box) => box.value);
    element('send').disabled = true;
    showStatus(texts.sending, false);
    try {
      const reply = await bridge.request({
        operation: 'submit', email, details, reasons,
        images: pictures.map((picture) => ({ base64: picture.base64, mimeType: picture.mimeType })),
      });
      applyStatus(reply.status);
    } catch (error) {
      applyStatus('unknown');
    }
  });

  renderPictures();
  bridge.request({ operation: 'prepare' }).then((reply) => {
    if (reply.email && !element('email').value) element('email').value = reply.email;
    if (reply.initialDetails && !element('details').value) element('details').value = reply.initialDetails;
    for (const box of document.querySelectorAll('input[name=category]')) {
      if (box.value === reply.initialCategory) box.checked = true;
    }
    applyStatus(reply.status);
  }, () => applyStatus('unknown'));
}

if (window.WayfernBugReport) window.addEventListener('DOMContentLoaded', startForm);
