// The administration pages: one page whose views are shown in turn. Every text from the
// database goes in as textContent, never as markup.
import { call, get, post, setToken } from '/admin/api.js';
import { dateTime, minutes, money } from '/admin/format.js';

const $ = (id) => document.getElementById(id);
const POLL_MS = 1000;
let user = null;
let selected = null;
let stations = [];
let pollTimer = null;
let lastLog = 0;

function say(text, isError = false) {
  $('message').textContent = text;
  $('message').className = isError ? 'error' : '';
}

// A cell of a table's row, labelled with its column's heading: a narrow screen shows each row
// as a stack of labelled cells (admin.css), so no table is wider than the phone.
function cell(row, text, table) {
  const td = document.createElement('td');
  td.textContent = text === null || text === undefined ? '' : String(text);
  const heading = table && table.tHead ? table.tHead.rows[0].cells[row.cells.length] : null;
  if (heading) td.dataset.label = heading.textContent;
  row.appendChild(td);
  return td;
}

// Cells labelled by the headings of the table that holds `body`.
function cells(body) {
  const table = body.closest('table');
  return (row, text) => cell(row, text, table);
}

async function run(action) {
  try {
    await action();
  } catch (error) {
    if (error.status === 401) showLogin();
    say(error.message, true);
  }
}

function show(view) {
  for (const section of document.querySelectorAll('.view')) section.hidden = section.id !== view;
  for (const button of document.querySelectorAll('#nav [data-view]'))
    button.setAttribute('aria-current', button.dataset.view === view ? 'page' : 'false');
  const loaders = { billing: loadBill, members: loadMembers, settings: loadSettings, reports: loadReports, shifts: loadShifts, log: loadLog };
  if (loaders[view]) run(loaders[view]);
}

function showLogin() {
  user = null;
  clearInterval(pollTimer);
  $('nav').hidden = true;
  show('login');
}

function loggedIn(session) {
  user = session.user;
  setToken(session.csrf);
  $('nav').hidden = false;
  say('Logged in as ' + user);
  show('board');
  clearInterval(pollTimer);
  pollTimer = setInterval(() => run(async () => {
    await refreshBoard();
    if (!$('log').hidden) await loadLog();
  }), POLL_MS);
  run(refreshBoard);
}

function stateOf(station) {
  if (station.paused) return 'paused';
  return station.start ? 'busy' : 'idle';
}

// The one word the operator reads first: what the station needs of them.
function stateWord(station) {
  if (station.paused) return 'Paused';
  if (station.start) return station.ending_soon ? 'Ending soon' : 'In use';
  if (station.owed > 0) return station.status === "TIME'S UP" ? "Time's up, to pay" : 'To pay';
  return 'Free';
}

function leftText(station) {
  if (!station.start) return '';
  return station.open_ended ? 'Open time' : 'Left ' + minutes(Math.max(0, station.remaining_minutes)) + ' min';
}

function billText(station) {
  if (station.start) return station.current_bill !== null ? 'Bill ' + money(station.current_bill) : '';
  return station.owed > 0 ? 'Owes ' + money(station.owed) : '';
}

// What the server hears from the station: nothing for one never heard (an older station
// program), otherwise its link with the reason and what it shows.
function linkText(station) {
  if (!station.link || station.link === 'unknown') return '';
  let text = station.link.charAt(0).toUpperCase() + station.link.slice(1);
  if (station.link_reason) text += ': ' + station.link_reason;
  if (station.link_reason === 'clock' && station.clock_offset_seconds !== null) {
    text += ' (' + (station.clock_offset_seconds >= 0 ? '+' : '') + station.clock_offset_seconds + ' s)';
  }
  if (station.link === 'online' && station.shows) text += ', shows ' + station.shows;
  return text;
}

function card(station) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'card';
  button.dataset.pcno = station.pcno;
  button.dataset.state = stateOf(station);
  button.dataset.link = station.link || 'unknown';
  button.dataset.calling = String(Boolean(station.calling));
  button.dataset.endingSoon = String(Boolean(station.start && station.ending_soon));
  button.dataset.owed = String(!station.start && station.owed > 0);
  if (station.last_heard) button.title = 'Last heard ' + dateTime(station.last_heard);
  button.setAttribute('aria-pressed', String(station.pcno === selected));
  const lines = [
    ['name', station.pcno],
    ['calling', station.calling ? 'Calling' : ''],
    ['state', stateWord(station)],
    ['member', station.member ? 'Member ' + station.member : ''],
    ['used', station.start ? 'Used ' + minutes(station.used_minutes) + ' min' : ''],
    ['left', leftText(station)],
    ['bill', billText(station)],
    ['link', linkText(station)],
  ];
  for (const [name, text] of lines) {
    const span = document.createElement('span');
    span.className = name;
    span.textContent = text;
    button.appendChild(span);
  }
  button.addEventListener('click', () => select(station.pcno));
  return button;
}

// The cards grouped by zone, each zone under its heading and the stations in no zone last; a
// café without zones gets the cards alone, as before zones.
function boardItems() {
  if (!stations.some((s) => s.zone)) return stations.map(card);
  const zones = [...new Set(stations.filter((s) => s.zone).map((s) => s.zone))].sort();
  const items = [];
  for (const zone of [...zones, null]) {
    const members = stations.filter((s) => (s.zone || null) === zone);
    if (!members.length) continue;
    const heading = document.createElement('h3');
    heading.className = 'zone-heading';
    heading.textContent = zone === null ? 'No zone' : zone;
    items.push(heading, ...members.map(card));
  }
  return items;
}

async function refreshBoard() {
  stations = await get('stations');
  const cards = $('cards');
  const focused = document.activeElement && document.activeElement.dataset ? document.activeElement.dataset.pcno : null;
  cards.replaceChildren(...boardItems());
  if (focused) {
    const again = cards.querySelector(`[data-pcno="${CSS.escape(focused)}"]`);
    if (again) again.focus();
  }
  fillStationChoices();
  showCallButton();
}

// The panel offers "Call seen to" only while its station calls.
function showCallButton() {
  const current = stations.find((s) => s.pcno === selected);
  document.querySelector('#panel [data-action="acknowledge-call"]').hidden = !(current && current.calling);
}

function fillStationChoices() {
  const free = stations.filter((s) => !s.start && s.pcno !== selected);
  replaceOptions($('transfer-to'), free.map((s) => s.pcno));
  replaceOptions($('bill-station'), stations.map((s) => s.pcno), selected);
}

function replaceOptions(select, values, chosen) {
  const keep = chosen || select.value;
  const same = select.options.length === values.length && values.every((v, i) => select.options[i].value === v);
  if (!same) {
    select.replaceChildren(...values.map((value) => {
      const option = document.createElement('option');
      option.value = value;
      option.textContent = value;
      return option;
    }));
  }
  if (values.includes(keep)) select.value = keep;
}

function select(pcno) {
  selected = pcno;
  $('panel').hidden = false;
  $('panel-pcno').textContent = pcno;
  for (const c of document.querySelectorAll('.card')) c.setAttribute('aria-pressed', String(c.dataset.pcno === pcno));
  fillStationChoices();
  showCallButton();
}

function station(path) { return 'stations/' + encodeURIComponent(selected) + '/' + path; }

async function loadBill() {
  const pcno = $('bill-station').value || selected;
  if (!pcno) return;
  selected = pcno;
  const bill = await get('stations/' + encodeURIComponent(pcno) + '/bill');
  // Each bill opens on a clean view: the last bill's cash, change and receipt are gone.
  $('bill-change').textContent = '';
  showReceipt(null);
  $('bill-pcno').textContent = bill.pcno;
  $('bill-member').textContent = bill.member;
  const rows = [];
  const cell = cells($('bill-lines'));
  for (const usage of bill.usage) {
    const tr = document.createElement('tr');
    cell(tr, 'Usage ' + dateTime(usage.start));
    cell(tr, minutes(usage.used_minutes) + ' min');
    cell(tr, money(usage.amount));
    rows.push(tr);
  }
  if (bill.running_charge !== null && bill.running_charge !== undefined) {
    const tr = document.createElement('tr');
    cell(tr, 'Usage running');
    cell(tr, 'if stopped now');
    cell(tr, money(bill.running_charge));
    rows.push(tr);
  }
  for (const other of bill.others) {
    const tr = document.createElement('tr');
    cell(tr, other.description);
    cell(tr, other.qty + ' x ' + money(other.unit_price));
    cell(tr, money(other.amount));
    rows.push(tr);
  }
  // The total is a whole number: what rounding it added or took off is a line of its own,
  // so the lines add up to the total.
  if (bill.rounding) {
    const tr = document.createElement('tr');
    cell(tr, 'Rounding');
    cell(tr, '');
    cell(tr, money(bill.rounding));
    rows.push(tr);
  }
  $('bill-lines').replaceChildren(...rows);
  $('bill-usage').textContent = money(bill.usage_total);
  $('bill-others').textContent = money(bill.others_total);
  $('bill-advance').textContent = money(bill.advance_payment);
  $('bill-total').textContent = bill.currency + ' ' + money(bill.total);
  $('bill-words').textContent = bill.amount_in_words;
  const prices = await get('charges-list');
  $('price-list').replaceChildren(...prices.map((p) => {
    const option = document.createElement('option');
    option.value = p.description;
    option.dataset.price = p.unit_price;
    return option;
  }));
}

// The receipt of the bill just saved, as the console prints it; none hides it.
function showReceipt(receipt) {
  $('web-receipt').hidden = !receipt;
  $('billing').classList.toggle('has-receipt', Boolean(receipt));
  if (!receipt) return;
  $('receipt-cafe').textContent = receipt.cafe_name || 'Receipt';
  $('receipt-reference').textContent = 'Receipt ' + receipt.reference;
  const row = (cellsOf, texts) => {
    const tr = document.createElement('tr');
    for (const text of texts) cellsOf(tr, text);
    return tr;
  };
  const who = cells($('receipt-who'));
  $('receipt-who').replaceChildren(
    row(who, ['Station', receipt.station]), row(who, ['Member', receipt.member]),
    row(who, ['Date', receipt.date]), row(who, ['Operator', receipt.operator]));
  const lines = cells($('receipt-lines'));
  $('receipt-lines').replaceChildren(
    ...receipt.lines.map((line) => row(lines, [line.description, line.detail, line.amount])),
    row(lines, ['Total', receipt.currency, receipt.total]), row(lines, ['Advance Payment', '', receipt.advance_payment]),
    row(lines, ['Cash Received', '', receipt.cash_received]), row(lines, ['Change', '', receipt.change]));
}

// A one-field form of a member's row: `send` gets the field's value.
function memberForm(type, name, label, caption, send, done) {
  const form = document.createElement('form');
  form.className = 'row';
  const input = document.createElement('input');
  input.type = type;
  input.name = name;
  input.required = true;
  input.setAttribute('aria-label', label);
  if (type === 'password') input.autocomplete = 'new-password';
  const button = document.createElement('button');
  button.type = 'submit';
  button.textContent = caption;
  form.append(input, button);
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    run(async () => {
      await send(input.value);
      say(done);
      await loadMembers();
    });
  });
  return form;
}

async function loadMembers() {
  const members = await get('members');
  const cell = cells($('member-rows'));
  $('member-rows').replaceChildren(...members.map((m) => {
    const tr = document.createElement('tr');
    cell(tr, m.username);
    cell(tr, minutes(m.time_left));
    cell(tr, minutes(m.initial_time));
    const member = 'members/' + encodeURIComponent(m.username);
    cell(tr, '').appendChild(memberForm('number', 'add', 'Minutes to add for ' + m.username, 'Add minutes',
      (value) => post(member + '/minutes', { add: Number(value) }), 'Minutes added for ' + m.username));
    cell(tr, '').appendChild(memberForm('password', 'password', 'New password for ' + m.username, 'Set password',
      (value) => post(member + '/password', { password: value }), 'Password set for ' + m.username));
    return tr;
  }));
}

// A button that removes `name` with DELETE on `path` and shows the settings again.
function removeButton(name, path) {
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = 'Remove';
  button.setAttribute('aria-label', 'Remove ' + name);
  button.addEventListener('click', () => run(async () => {
    await call('DELETE', path);
    say(name + ' removed');
    await loadSettings();
  }));
  return button;
}

async function loadSettings() {
  const prices = await get('charges-list');
  let cell = cells($('price-rows'));
  $('price-rows').replaceChildren(...prices.map((p) => {
    const tr = document.createElement('tr');
    cell(tr, p.description);
    cell(tr, money(p.unit_price));
    cell(tr, '').appendChild(removeButton(p.description, 'charges-list/' + encodeURIComponent(p.description)));
    return tr;
  }));
  const list = await get('stations');
  cell = cells($('station-rows'));
  $('station-rows').replaceChildren(...list.map((station) => {
    const tr = document.createElement('tr');
    cell(tr, station.pcno);
    cell(tr, station.ip);
    cell(tr, '').appendChild(removeButton(station.pcno, 'stations/' + encodeURIComponent(station.pcno)));
    return tr;
  }));
  const rates = await get('rates');
  $('default-rate').textContent = money(rates.default_rate_per_hour);
  cell = cells($('rate-rows'));
  $('rate-rows').replaceChildren(...rates.rates.map((r) => {
    const tr = document.createElement('tr');
    cell(tr, r.description);
    cell(tr, money(r.rate_per_hour));
    return tr;
  }));
}

async function loadReports() {
  const reports = await get('reports');
  replaceOptions($('report-list'), reports.map((r) => r.period + ':' + r.path));
  for (const option of $('report-list').options) {
    const report = reports.find((r) => r.period + ':' + r.path === option.value);
    option.textContent = report.name + (report.period === 'daily' ? ' (day)' : ' (month)');
  }
  if (!$('report-when').value) $('report-when').value = new Date().toISOString().slice(0, 10);
}

// The report's pages as pictures in the page itself: a phone's browser shows no PDF inside a
// page. The first page's answer tells how many pages follow; they load as they scroll in.
async function showReport(url) {
  const picture = (page) => url + '&format=png&page=' + page;
  const first = await fetch(picture(1), { credentials: 'same-origin' });
  if (!first.ok) {
    const error = new Error((await first.json().catch(() => ({}))).error || first.statusText);
    error.status = first.status;
    throw error;
  }
  const count = Math.max(1, Number(first.headers.get('X-Report-Pages')) || 1);
  const pages = [];
  for (let page = 1; page <= count; ++page) {
    const image = document.createElement('img');
    image.alt = 'Page ' + page + ' of ' + count;
    image.loading = page === 1 ? 'eager' : 'lazy';
    image.src = picture(page);
    pages.push(image);
  }
  $('report-pages').replaceChildren(...pages);
  $('report-pages').hidden = false;
}

// The open shift (with its figures when it is the user's own or the user is the chief), the
// open or close form that fits, and the shifts the user may see with their PDF reports.
let openShiftId = null;

function showShiftFigures(shift) {
  const figures = shift && shift.figures;
  $('shift-figures').hidden = !figures;
  if (!figures) return;
  const tr = document.createElement('tr');
  const cell = cells($('shift-figure-row'));
  for (const value of [shift.opening_float, figures.cash_taken, figures.change_given, figures.expected, shift.counted, figures.difference])
    cell(tr, money(value));
  $('shift-figure-row').replaceChildren(tr);
}

async function loadShifts() {
  const current = await get('shifts/current');
  openShiftId = current.open ? current.id : null;
  $('shift-state').textContent = current.open
    ? 'Shift ' + current.id + ' of ' + current.admin + ' open since ' + dateTime(current.opened)
      + (current.figures ? '; cash expected ' + money(current.figures.expected) : '')
    : 'No shift is open: bills saved now are counted in the next shift.';
  $('shift-open-form').hidden = current.open;
  $('shift-close-form').hidden = !current.figures;
  showShiftFigures(current.open ? current : null);
  const shifts = await get('shifts');
  const cell = cells($('shift-rows'));
  $('shift-rows').replaceChildren(...shifts.map((s) => {
    const tr = document.createElement('tr');
    cell(tr, s.id);
    cell(tr, s.admin);
    cell(tr, dateTime(s.opened));
    cell(tr, s.open ? 'open' : dateTime(s.closed));
    cell(tr, money(s.opening_float));
    cell(tr, money(s.counted));
    const link = document.createElement('a');
    link.href = '/api/v1/shifts/' + s.id + '/report.pdf';
    link.textContent = 'PDF';
    cell(tr, '').appendChild(link);
    return tr;
  }));
}

async function loadLog() {
  const log = await get('log?since=' + lastLog);
  lastLog = log.last;
  for (const entry of log.entries) {
    const li = document.createElement('li');
    li.textContent = dateTime(entry.at) + '  ' + entry.message;
    $('log-rows').prepend(li);
  }
}

function formValues(form) { return Object.fromEntries(new FormData(form).entries()); }

function wire() {
  $('login-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const values = formValues(event.target);
    run(async () => loggedIn(await post('session', { user: values.user, password: values.password })));
  });
  $('logout').addEventListener('click', () => run(async () => {
    await call('DELETE', 'session');
    say('Logged out');
    showLogin();
  }));
  for (const button of document.querySelectorAll('#nav [data-view]'))
    button.addEventListener('click', () => show(button.dataset.view));
  $('start-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const values = formValues(event.target);
    const body = { minutes: Number(values.minutes || 0), kind: values.kind };
    if (values.rate !== '') body.rate_per_hour = Number(values.rate);
    run(async () => { await post(station('start'), body); say(selected + ' started'); await refreshBoard(); });
  });
  for (const button of document.querySelectorAll('#panel [data-action]')) {
    button.addEventListener('click', () => {
      if (button.dataset.action === 'bill') {
        $('bill-station').value = selected;
        show('billing');
        return;
      }
      run(async () => { await post(station(button.dataset.action)); say(selected + ': ' + button.dataset.action); await refreshBoard(); });
    });
  }
  $('wake-all').addEventListener('click', () => run(async () => {
    const woken = await post('wake');
    const sent = woken.filter((w) => w.sent).length;
    say('Wake sent to ' + sent + ' of ' + woken.length + ' stations'
      + (sent < woken.length ? ' (the others have no hardware address)' : ''));
  }));
  $('transfer-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const to = $('transfer-to').value;
    run(async () => { await post(station('transfer'), { to }); say(selected + ' moved to ' + to); select(to); await refreshBoard(); });
  });
  $('command-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const command = formValues(event.target).command;
    run(async () => { await post(station('command'), { command }); say(command + ' sent to ' + selected); });
  });
  $('bill-station').addEventListener('change', () => run(loadBill));
  $('charge-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const values = formValues(event.target);
    run(async () => {
      await post('stations/' + encodeURIComponent($('bill-station').value) + '/charges',
        { description: values.description, qty: Number(values.qty), unit_price: Number(values.unit_price) });
      event.target.reset();
      await loadBill();
    });
  });
  $('charge-form').elements.description.addEventListener('change', (event) => {
    const option = [...$('price-list').options].find((o) => o.value === event.target.value);
    if (option) $('charge-form').elements.unit_price.value = option.dataset.price;
  });
  $('save-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const cash = Number(formValues(event.target).cash);
    run(async () => {
      const saved = await post('stations/' + encodeURIComponent($('bill-station').value) + '/bill', { cash_received: cash });
      event.target.reset();
      await loadBill();
      $('bill-change').textContent = 'Cash ' + money(cash) + ' · Change ' + money(saved.change);
      showReceipt(saved.receipt || null);
      say('Bill saved, change ' + money(saved.change) + (saved.outside_shift ? '. ' + saved.outside_shift : ''));
      await refreshBoard();
    });
  });
  $('print').addEventListener('click', () => window.print());
  $('price-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const values = formValues(event.target);
    run(async () => {
      await post('charges-list', { description: values.description, unit_price: Number(values.unit_price) });
      say(values.description + ' added to the price list');
      event.target.reset();
      await loadSettings();
    });
  });
  $('station-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const values = formValues(event.target);
    run(async () => {
      await post('stations', { pcno: values.pcno, ip: values.ip });
      say('Station ' + values.pcno + ' added');
      event.target.reset();
      await loadSettings();
    });
  });
  $('member-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const values = formValues(event.target);
    run(async () => {
      await post('members', { username: values.username, password: values.password, time_left: Number(values.time_left || 0) });
      say('Member ' + values.username + ' added');
      event.target.reset();
      await loadMembers();
    });
  });
  $('shift-open-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const openingFloat = Number(formValues(event.target).opening_float);
    run(async () => {
      const shift = await post('shifts', { opening_float: openingFloat });
      event.target.reset();
      say('Shift ' + shift.id + ' opened with ' + money(shift.opening_float));
      await loadShifts();
    });
  });
  $('shift-close-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const counted = Number(formValues(event.target).counted);
    run(async () => {
      const closed = await post('shifts/' + openShiftId + '/close', { counted });
      event.target.reset();
      await loadShifts();
      showShiftFigures(closed);
      say('Shift ' + closed.id + ' closed: expected ' + money(closed.figures.expected)
        + ', counted ' + money(closed.counted) + ', difference ' + money(closed.figures.difference));
    });
  });
  $('report-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const [period, path] = $('report-list').value.split(/:(.*)/s);
    const when = $('report-when').value.trim();
    const query = period === 'daily' ? 'date=' + encodeURIComponent(when) : 'month=' + encodeURIComponent(when.slice(0, 7));
    const url = path + '?' + query;
    $('report-download').href = url;
    $('report-download').hidden = false;
    run(() => showReport(url));
  });
}

wire();
get('session').then(loggedIn, () => showLogin());
