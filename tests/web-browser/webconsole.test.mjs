// The web console as an administrator uses it from a browser: chromium logs in to
// `kuv --headless`, starts, stops and transfers stations, changes a rate, reads the usage
// report; a browser whose address is not allowed is refused. The stations are UDP sockets on
// 127.0.0.x that collect the server's commands; the rows are read back with sqlite3.
// KUV_SCREENSHOT_DIR, when set, receives web-station-page.png and web-usage-report.png.

import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ADMIN_PASSWORD, Cafe, SERVER } from './cafe.mjs';

const screenshotDir = process.env.KUV_SCREENSHOT_DIR;

async function screenshot(page, name) {
    if (screenshotDir)
        await page.screenshot({ path: path.join(screenshotDir, name), fullPage: true });
}

describe('a web user at an allowed browser', () => {
    const cafe = new Cafe({
        stations: [
            { pcNo: 'PC05', ip: '127.0.0.5', setMin: 60, rate: 0 },
            { pcNo: 'PC06', ip: '127.0.0.6', setMin: 30, rate: 20 },
            { pcNo: 'PC07', ip: '127.0.0.7', setMin: 0, rate: 0 },
        ],
    });
    let page;

    before(async () => {
        await cafe.start();
        // Ended usages of one past day: two administrators, one record not paid.
        const records = [
            ['PC05', 'bob', '2020-01-15 08:00:00', 20.0, 1],
            ['PC06', 'ana', '2020-01-15 09:00:00', 10.5, 1],
            ['PC05', 'ana', '2020-01-15 10:00:00', 4.25, 1],
            ['PC07', 'ana', '2020-01-15 11:00:00', 7.0, 0],
        ];
        for (const [pcNo, admin, start, amount, paid] of records) {
            cafe.sql('INSERT INTO ACCOUNTING (PCNO, ADMIN, START, USEDMINS, AMOUNT, PAID, MEMBERFLAG) '
                     + `VALUES ('${pcNo}', '${admin}', '${start}', 30, ${amount}, ${paid}, 0)`);
        }
        page = await cafe.openBrowser();
    });
    after(() => cafe.stop());

    const radio = (pcNo) => page.locator(`input[name='PCNO'][value='${pcNo}']`);
    const row = (pcNo) => page.locator('tr[bgcolor]', { has: radio(pcNo) });
    const field = (pcNo, column) => cafe.sql(`SELECT ${column} FROM PC WHERE PCNO = '${pcNo}'`);

    // Selects the station (when given) and presses a button of the bar; the next page is in.
    async function press(pcNo, button) {
        if (pcNo)
            await radio(pcNo).check();
        await Promise.all([page.waitForNavigation(),
                           page.click(`input[name='SUBMIT'][value='${button}']`)]);
    }

    test('logs in with a password that has a space; the page carries a token, not the password', async () => {
        await page.goto(cafe.url);
        assert.match(await page.content(), /KUV WEB INTERFACE/);
        await page.fill("input[name='WEBUSERNAME']", 'admin');
        await page.fill("input[name='WEBPASSWORD']", ADMIN_PASSWORD);
        await Promise.all([page.waitForNavigation(), page.click("input[name='Submit']")]);
        assert.equal(await page.locator("input[name='SUBMIT'][value='Start']").count(), 1);
        const token = await page.locator("input[name='WEBPASSWORD']").getAttribute('value');
        assert.match(token, /^[0-9a-f]{64}$/);
        assert.ok(cafe.log.includes(`Web access : admin / IP : ${SERVER}`), cafe.log);
    });

    test('Start sends the station START with its minutes and fixes the typed rate', async () => {
        const since = cafe.stations.PC05.received.length;
        await row('PC05').locator("input[name='RHPC05']").fill('30');
        await press('PC05', 'Start');
        await cafe.stations.PC05.expect('START60', since);
        assert.match(await row('PC05').innerText(), /STARTED/);
        assert.equal(field('PC05', 'RATEPERHOUR'), '30.0');
        assert.equal(field('PC05', 'STATUS'), 'STARTED');
    });

    test('Stop locks the station and records the usage with the web user as administrator', async () => {
        // Twenty minutes into the usage, as the tick leaves the row.
        cafe.sql("UPDATE PC SET USED = 20, REMAIN = 40, START = strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-20 minutes') "
                 + "WHERE PCNO = 'PC05'");
        const since = cafe.stations.PC05.received.length;
        await press('PC05', 'Stop');
        await cafe.stations.PC05.expect('LOCK', since);
        assert.equal(field('PC05', 'START'), '');
        assert.equal(cafe.sql("SELECT ADMIN || ' ' || USEDMINS || ' ' || AMOUNT FROM ACCOUNTING "
                              + "WHERE PCNO = 'PC05' AND START > '2021'"), 'admin 20.0 10.0');
        assert.doesNotMatch(await row('PC05').innerText(), /STARTED/);
    });

    test('Transfer moves a running usage to the chosen free station', async () => {
        const pc06 = cafe.stations.PC06.received.length;
        const pc07 = cafe.stations.PC07.received.length;
        await press('PC06', 'Start');
        await cafe.stations.PC06.expect('START30', pc06);
        const start = field('PC06', 'START');
        assert.notEqual(start, '');

        await page.selectOption("select[name='TRANSFERCOMPUTER']", 'PC07');
        await press('PC06', 'Transfer');
        await cafe.stations.PC06.expect('LOCK', pc06);
        await cafe.stations.PC07.expect('START30', pc07);
        assert.equal(field('PC06', 'START'), '');
        assert.equal(field('PC06', 'STATUS'), 'OPEN');
        assert.equal(field('PC07', 'START'), start);
        assert.equal(field('PC07', 'RATEPERHOUR'), '20.0');
        assert.match(await row('PC07').innerText(), /STARTED/);
        assert.ok(cafe.log.includes('Computer transfer  -> PC06 to PC07'), cafe.log);
    });

    test('Update Changes writes the rate and the less minutes of the selected station', async () => {
        await row('PC05').locator("input[name='RHPC05']").fill('45');
        await row('PC05').locator("input[name='LMPC05']").fill('3');
        await press('PC05', 'Update Changes');
        assert.equal(field('PC05', 'RATEPERHOUR'), '45.0');
        assert.equal(field('PC05', 'PAUSEMIN'), '3.0');
        assert.equal(await row('PC05').locator("input[name='RHPC05']").inputValue(), '45');
        assert.equal(await row('PC05').locator("input[name='LMPC05']").inputValue(), '3');
        await screenshot(page, 'web-station-page.png');
    });

    test('the usage report sums each administrator and the whole period', async () => {
        await press(null, 'Report');
        assert.match(await page.content(), /COMPUTER USAGE REPORT/);
        await page.selectOption("select[name='ORDERBY']", 'ADMIN');
        await page.selectOption("select[name='TYPEUSER']", '0');
        await page.fill("input[name='FROMDATE']", '01/15/2020 12:00:00 AM');
        await page.fill("input[name='FROMTO']", '01/15/2020 11:59:59 PM');
        await page.check("input[name='PAID'][value='PAID']");
        await press(null, 'Display Report');

        const subtotals = await page.locator('tr', { hasText: 'Sub Total' }).evaluateAll((rows) =>
            rows.map((r) => Array.from(r.cells).slice(-2).map((c) => c.innerText.trim()).join(' ')));
        assert.deepEqual(subtotals, ['ana : 14.75', 'bob : 20.00']);
        const gross = await page.locator('tr', { hasText: 'GROSS TOTAL' }).innerText();
        assert.match(gross, /GROSS TOTAL :\s+34\.75/);
        // The unpaid record is left out; the three paid ones are listed.
        const records = await page.locator('tr').evaluateAll((rows) =>
            rows.filter((r) => r.cells.length === 7 && /^PC0/.test(r.cells[0].innerText.trim())).length);
        assert.equal(records, 3);
        await screenshot(page, 'web-usage-report.png');
    });
});

describe('a browser whose address is not allowed', () => {
    const cafe = new Cafe({ allowedHosts: '127.0.0.9' });
    before(() => cafe.start());
    after(() => cafe.stop());

    test('gets the refusal page and the access is logged', async () => {
        const page = await cafe.openBrowser();
        await page.goto(cafe.url);
        const text = await page.locator('body').innerText();
        assert.match(text, /Your computer does not have access to KUV web/);
        assert.match(text, new RegExp(`IP Address ${SERVER.replaceAll('.', '\\.')}`));
        assert.ok(cafe.log.includes(`Web access from :  / IP : ${SERVER} is not allowed`), cafe.log);
    });
});
