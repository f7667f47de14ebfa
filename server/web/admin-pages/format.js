// Numbers and dates as the café's console shows them: minutes to one decimal, money through
// the "0.00" mask, dates as "12/13/2026 1:05:09 PM" whatever the browser's locale. The API
// sends plain JSON numbers and local ISO times; nothing raw reaches the page.

export function minutes(value) {
  return value === null || value === undefined || !Number.isFinite(Number(value)) ? '' : Number(value).toFixed(1);
}

// Rounded as money is, from the decimal text, so 2.675 gives 2.68 and noise like
// 21.380000000000003 gives 21.38.
export function money(value) {
  if (value === null || value === undefined || !Number.isFinite(Number(value))) return '';
  const cents = Math.round(Number(Number(value).toPrecision(15)) * 100);
  const sign = cents < 0 ? '-' : '';
  const whole = Math.floor(Math.abs(cents) / 100);
  return sign + whole + '.' + String(Math.abs(cents) % 100).padStart(2, '0');
}

// "2027-01-04T18:12:42" (local time, as the API gives it) as "01/04/2027 6:12:42 PM".
export function dateTime(iso) {
  const match = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2}):(\d{2})/.exec(iso || '');
  if (!match) return iso || '';
  const [, year, month, day, hour, minute, second] = match;
  const h = Number(hour);
  const clock = (h % 12 === 0 ? 12 : h % 12) + ':' + minute + ':' + second + (h < 12 ? ' AM' : ' PM');
  return month + '/' + day + '/' + year + ' ' + clock;
}
