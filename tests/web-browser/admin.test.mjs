// An operator's evening in the administration pages (/admin/) of `kuv --headless`: chromium
// logs in, starts two stations, sees the board follow a change made elsewhere, pauses and
// continues one, transfers one, adds two other charges, bills and saves with cash, adds a
// member and tops up minutes, opens and closes a shift, keeps the price and station lists, downloads a report PDF (read
// with pdftotext) and logs out. The
// café database is read back with sqlite3 after each step.
// KUV_SCREENSHOT_DIR, when set, receives the board, billing and members pages at desktop and
// phone width.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ADMIN_PASSWORD, Cafe, waitFor } from './cafe.mjs';

const screenshotDir = process.env.KUV_SCREENSHOT_DIR;
const SIZES = { desktop: { width: 1280, height: 800 }, phone: { width: 390, height: 844 } };
const BOARD_FOLLOWS_MS = 2000;

describe('an operator in the administration pages', () => {
    const cafe = new Cafe({
        stations: [
            { pcNo: 'PC01', ip: '127.0.0.11', setMin: 0, rate: 20 },
            { pcNo: 'PC02', ip: '127.0.0.12', setMin: 0, rate: 20 },
            { pcNo: 'PC03', ip: '127.0.0.13', setMin: 0, rate: 20 },
        ],
    });
    let page;
    const field = (pcNo, column) => cafe.sql(`SELECT ${column} FROM PC WHERE PCNO = '${pcNo}'`);
    const card = (pcNo) => page.locator(`.card[data-pcno="${pcNo}"]`);
    const stateOf = (pcNo) => card(pcNo).getAttribute('data-state');

    async function screenshots(name) {
        if (!screenshotDir)
            return;
        for (const [size, viewport] of Object.entries(SIZES)) {
            await page.setViewportSize(viewport);
            await page.screenshot({ path: path.join(screenshotDir, `admin-${name}-${size}.png`), fullPage: true });
        }
        await page.setViewportSize(SIZES.desktop);
    }

    async function panelOf(pcNo) {
        await card(pcNo).click();
        await waitFor(async () => (await page.locator('#panel-pcno').textContent()) === pcNo, `the panel of ${pcNo}`);
    }

    async function press(action) {
        await page.click(`#panel [data-action="${action}"]`);
    }

    before(async () => {
        await cafe.start();
        page = await cafe.openBrowser();
    });
    after(() => cafe.stop());

    test('logs in and sees the board', async () => {
        await page.goto(cafe.url + 'admin/');
        await page.fill('#login-form input[name=user]', 'admin');
        await page.fill('#login-form input[name=password]', ADMIN_PASSWORD);
        await page.press('#login-form input[name=password]', 'Enter');
        await card('PC03').waitFor();
        assert.equal(await page.locator('.card').count(), 3);
        assert.match(cafe.log, /Web access : admin/);
    });

    test('starts two stations from the panel', async () => {
        await panelOf('PC01');
        await page.fill('#start-form input[name=minutes]', '30');
        await page.click('#start-form button[type=submit]');
        await waitFor(async () => (await stateOf('PC01')) === 'busy', 'PC01 busy on the board');
        assert.notEqual(field('PC01', 'START'), '');
        assert.equal(Number(field('PC01', 'SETMIN')), 30);

        await panelOf('PC02');
        await page.fill('#start-form input[name=minutes]', '15');
        await page.selectOption('#start-form select[name=kind]', 'free');
        await page.click('#start-form button[type=submit]');
        await waitFor(async () => (await stateOf('PC02')) === 'busy', 'PC02 busy on the board');
        assert.equal(Number(field('PC02', 'FREEMIN')), 15);
        await screenshots('board');
    });

    test('the board follows a change made elsewhere within two seconds', async () => {
        // The original web console's Stop, from another browser.
        const form = new URLSearchParams({ WEBUSERNAME: 'admin', WEBPASSWORD: ADMIN_PASSWORD, ACTION: '1',
                                           PCNO: 'PC03', SUBMIT: 'Start' });
        await cafe.post(form);
        assert.notEqual(field('PC03', 'START'), '');
        await waitFor(async () => (await stateOf('PC03')) === 'busy', 'PC03 busy on the board', BOARD_FOLLOWS_MS);
        await cafe.post(new URLSearchParams({ ...Object.fromEntries(form), SUBMIT: 'Stop' }));
        assert.equal(field('PC03', 'START'), '');
        await waitFor(async () => (await stateOf('PC03')) === 'idle', 'PC03 idle on the board', BOARD_FOLLOWS_MS);
    });

    test('pauses and continues a station', async () => {
        await panelOf('PC01');
        await press('pause');
        await waitFor(async () => (await stateOf('PC01')) === 'paused', 'PC01 paused');
        assert.notEqual(field('PC01', 'PAUSEDT'), '');
        await press('continue');
        await waitFor(async () => (await stateOf('PC01')) === 'busy', 'PC01 going on');
        assert.equal(field('PC01', 'PAUSEDT'), '');
    });

    test('transfers a station', async () => {
        await panelOf('PC02');
        await page.selectOption('#transfer-to', 'PC03');
        await page.click('#transfer-form button[type=submit]');
        await waitFor(async () => (await stateOf('PC03')) === 'busy' && (await stateOf('PC02')) === 'idle',
                      'the usage on PC03');
        assert.equal(field('PC02', 'START'), '');
        assert.equal(Number(field('PC03', 'FREEMIN')), 15);
    });

    test('stops a station, adds two charges and saves its bill with cash', async () => {
        // Twelve minutes have gone by on PC01.
        const start = new Date(Date.now() - 12 * 60000);
        const local = new Date(start.getTime() - start.getTimezoneOffset() * 60000).toISOString().slice(0, 19).replace('T', ' ');
        cafe.sql(`UPDATE PC SET START = '${local}', USED = 12 WHERE PCNO = 'PC01'`);
        await panelOf('PC01');
        await press('stop');
        await waitFor(async () => (await stateOf('PC01')) === 'idle', 'PC01 stopped');
        assert.equal(cafe.sql("SELECT COUNT(*) FROM ACCOUNTING WHERE PCNO = 'PC01' AND ADMIN = 'admin'"), '1');

        await press('bill');
        await waitFor(async () => (await page.locator('#bill-pcno').textContent()) === 'PC01', 'the bill of PC01');
        const charges = [['Coffee', '2', '15'], ['<img src=x onerror=alert(1)>', '1', '5']];
        for (const [description, qty, price] of charges) {
            await page.fill('#charge-form input[name=description]', description);
            await page.fill('#charge-form input[name=qty]', qty);
            await page.fill('#charge-form input[name=unit_price]', price);
            // Enter submits wherever the receipt above has pushed the button meanwhile.
            await page.press('#charge-form input[name=unit_price]', 'Enter');
            await page.locator('#bill-lines td', { hasText: description }).waitFor();
        }
        assert.equal(cafe.sql("SELECT COUNT(*) FROM BILLOTHERS WHERE PCNO = 'PC01' AND PAID = 0 AND ADMIN = 'admin'"), '2');
        // Texts from the database are text: no element was made of the hostile one.
        assert.equal(await page.locator('#bill-lines img').count(), 0);

        // The total follows the café's currency letters: "Php 36.00".
        const total = Number((await page.locator('#bill-total').textContent()).replace(/^Php /, ''));
        assert.ok(total > 35, `total ${total}`);
        await page.fill('#save-form input[name=cash]', String(total - 1));
        await page.press('#save-form input[name=cash]', 'Enter');
        await waitFor(async () => /short/.test(await page.locator('#message').textContent()), 'the refusal');
        assert.equal(cafe.sql('SELECT COUNT(*) FROM CASH'), '0');

        await page.fill('#save-form input[name=cash]', String(total + 50));
        await page.press('#save-form input[name=cash]', 'Enter');
        await waitFor(async () => /Change 50\.00/.test(await page.locator('#bill-change').textContent()), 'the change');
        assert.equal(cafe.sql("SELECT ADMIN FROM CASH WHERE PCNO = 'PC01'"), 'admin');
        assert.equal(cafe.sql('SELECT COUNT(*) FROM BILLOTHERS WHERE PAID = 0'), '0');
        await screenshots('billing');
    });

    test('opens a shift, which takes the bill saved before it, and closes it with the cash counted', async () => {
        const taken = Number(cafe.sql("SELECT CASHRECV - CHANGE FROM CASH WHERE PCNO = 'PC01'"));
        await page.click('#nav [data-view=shifts]');
        await waitFor(async () => /No shift is open/.test(await page.locator('#shift-state').textContent()), 'no shift');
        await page.fill('#shift-float', '100');
        await page.press('#shift-float', 'Enter');
        await waitFor(async () => /open since/.test(await page.locator('#shift-state').textContent()), 'the open shift');
        assert.equal(cafe.sql("SELECT ADMIN || ' ' || OPENINGFLOAT || ' ' || CAST(CARRIEDIN AS INTEGER) FROM SHIFTS WHERE CLOSED IS NULL"), 'admin 100.0 1');
        const expected = 100 + taken;
        assert.match(await page.locator('#shift-state').textContent(), new RegExp('cash expected ' + expected.toFixed(2)));

        await page.fill('#shift-counted', String(expected - 2));
        await page.press('#shift-counted', 'Enter');
        await waitFor(async () => /difference -2\.00/.test(await page.locator('#message').textContent()), 'the closed shift');
        assert.equal(cafe.sql('SELECT COUNTED FROM SHIFTS'), String(expected - 2) + '.0');
        assert.equal(cafe.sql("SELECT CAST(SHIFT AS INTEGER) FROM CASH WHERE PCNO = 'PC01'"), '1');
        assert.ok(await page.locator('#shift-open-form').isVisible());
        assert.equal(await page.locator('#shift-rows tr').count(), 1);
        await screenshots('shifts');
    });

    test('adds a member and tops up minutes', async () => {
        await page.click('#nav [data-view=members]');
        await page.fill('#member-form input[name=username]', 'lena');
        await page.fill('#member-form input[name=password]', 'lena pw');
        await page.fill('#member-form input[name=time_left]', '60');
        await page.click('#member-form button[type=submit]');
        const row = page.locator('#member-rows tr', { hasText: 'lena' });
        await row.waitFor();
        assert.equal(cafe.sql("SELECT TIMELEFT FROM MEMBERS WHERE USERNAME = 'lena'"), '60.0');
        assert.doesNotMatch(cafe.sql("SELECT PASSWORD FROM MEMBERS WHERE USERNAME = 'lena'"), /lena pw/);

        await row.locator('input[name=add]').fill('30');
        await row.locator('button', { hasText: 'Add minutes' }).click();
        await waitFor(() => cafe.sql("SELECT TIMELEFT FROM MEMBERS WHERE USERNAME = 'lena'") === '90.0', 'the top-up');
        await page.locator('#member-rows td', { hasText: '90' }).waitFor();
        const hash = cafe.sql("SELECT PASSWORD FROM MEMBERS WHERE USERNAME = 'lena'");
        await page.locator('#member-rows tr', { hasText: 'lena' }).locator('input[name=password]').fill('new pw');
        await page.locator('#member-rows tr', { hasText: 'lena' }).locator('button', { hasText: 'Set password' }).click();
        await waitFor(() => cafe.sql("SELECT PASSWORD FROM MEMBERS WHERE USERNAME = 'lena'") !== hash, 'the new password');
        await screenshots('members');
    });

    test('keeps the price list and the station list', async () => {
        await page.click('#nav [data-view=settings]');
        await page.fill('#price-form input[name=description]', 'Printing');
        await page.fill('#price-form input[name=unit_price]', '2');
        await page.click('#price-form button[type=submit]');
        await page.locator('#price-rows td', { hasText: 'Printing' }).waitFor();
        assert.equal(cafe.sql("SELECT UNITPRICE FROM OTHERSDESC WHERE DESCRIPT = 'Printing'"), '2.0');

        await page.fill('#station-form input[name=pcno]', 'PC04');
        await page.fill('#station-form input[name=ip]', '127.0.0.14');
        await page.click('#station-form button[type=submit]');
        await page.locator('#station-rows td', { hasText: 'PC04' }).waitFor();
        assert.equal(cafe.sql("SELECT IP FROM PC WHERE PCNO = 'PC04'"), '127.0.0.14');
        await page.click('#station-rows button[aria-label="Remove PC04"]');
        await waitFor(() => cafe.sql("SELECT COUNT(*) FROM PC WHERE PCNO = 'PC04'") === '0', 'PC04 removed');
    });

    test('downloads a report as PDF', async () => {
        await page.click('#nav [data-view=reports]');
        await page.locator('#report-list option').first().waitFor({ state: 'attached' });
        const cashCount = await page.locator('#report-list option', { hasText: 'Cash Count (day)' }).getAttribute('value');
        await page.selectOption('#report-list', cashCount);
        const today = new Date(Date.now() - new Date().getTimezoneOffset() * 60000).toISOString().slice(0, 10);
        await page.fill('#report-when', today);
        await page.click('#report-form button[type=submit]');
        const href = await page.locator('#report-download').getAttribute('href');
        const response = await page.request.get(new URL(href, cafe.url).href);
        assert.equal(response.status(), 200);
        assert.equal(response.headers()['content-type'], 'application/pdf');
        const file = path.join(os.tmpdir(), `kuv-report-${process.pid}.pdf`);
        fs.writeFileSync(file, await response.body());
        try {
            const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
            assert.match(text, /CASH COUNT/);
            assert.match(text, /admin/);
        } finally {
            fs.rmSync(file, { force: true });
        }
    });

    test('sees on the board which stations report and why one is refused', async () => {
        // Last of the tests: a station that reports gets its commands numbered from now on.
        await page.click('#nav [data-view=board]');
        const report = (clockMs) => `STATESHOWSLOCKED,LEFT,CLOCK${clockMs},REFUSED,STARTING0,LOGOUT0,WHO`;
        await cafe.stations.PC01.say(report(Date.now() + 40000), cafe.serverCommandPort);
        await cafe.stations.PC02.say(report(Date.now()), cafe.serverCommandPort);
        const linkOf = (pcNo) => card(pcNo).getAttribute('data-link');
        await waitFor(async () => (await linkOf('PC01')) === 'refusing' && (await linkOf('PC02')) === 'online',
                      'the board to show the reports');
        assert.match(await card('PC01').locator('.link').textContent(), /^Refusing: clock \(\+(39|40|41) s\)$/);
        assert.equal(await card('PC02').locator('.link').textContent(), 'Online, shows locked');
        assert.equal(await linkOf('PC03'), 'unknown');
        assert.equal(await card('PC03').locator('.link').textContent(), '');
        assert.match(cafe.log, /Station PC01 is refusing: clock/);
    });

    test('logs out; the session opens nothing any more', async () => {
        await page.click('#logout');
        await page.locator('#login').waitFor();
        const response = await page.request.get(new URL('/api/v1/stations', cafe.url).href);
        assert.equal(response.status(), 401);
    });
});
