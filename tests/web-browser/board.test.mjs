// What an operator reads at a glance in the administration pages, on a phone (390x844) and on
// the counter's screen (1366x768): a calling station, one ending soon, an open-ended one, one
// whose time is up with money owed, and a free one, each in its own colours and words, with
// minutes and money formatted; no navigation before the login; no page wider than the phone;
// each bill opening clean; a saved bill's receipt with the café's name, date, reference and
// operator; a report's pages shown in the page.
// KUV_SCREENSHOT_DIR, when set, receives the marked board and the receipt at both sizes.

import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ADMIN_PASSWORD, Cafe, waitFor } from './cafe.mjs';

const SIZES = { phone: { width: 390, height: 844 }, desktop: { width: 1366, height: 768 } };
const CAFE_NAME = 'Corner Cafe';
const CAFE_DATE = /^\d{2}\/\d{2}\/\d{4} \d{1,2}:\d{2}:\d{2} [AP]M$/;
const RAW_ISO = /\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/;
// The views of the navigation, by their data-view.
const VIEWS = ['board', 'billing', 'members', 'settings', 'reports', 'shifts', 'log'];
const screenshotDir = process.env.KUV_SCREENSHOT_DIR;

// A local time `minutesAgo` minutes back, as the café database stores it.
function localTimeAgo(minutesAgo) {
    const at = new Date(Date.now() - minutesAgo * 60000);
    return new Date(at.getTime() - at.getTimezoneOffset() * 60000).toISOString().slice(0, 19).replace('T', ' ');
}

for (const [size, viewport] of Object.entries(SIZES)) {
    describe(`the board and the pages at ${size} width`, () => {
        const cafe = new Cafe({
            cafeName: CAFE_NAME,
            stations: [
                { pcNo: 'PC01', ip: '127.0.0.21', setMin: 0, rate: 20 },
                { pcNo: 'PC02', ip: '127.0.0.22', setMin: 0, rate: 20 },
                { pcNo: 'PC03', ip: '127.0.0.23', setMin: 0, rate: 20 },
                { pcNo: 'PC04', ip: '127.0.0.24', setMin: 0, rate: 20 },
                { pcNo: 'PC05', ip: '127.0.0.25', setMin: 0, rate: 20 },
            ],
        });
        let page;
        const card = (pcNo) => page.locator(`.card[data-pcno="${pcNo}"]`);
        const text = (locator) => locator.textContent();
        const mark = (pcNo, name) => card(pcNo).getAttribute(`data-${name}`);
        const background = (pcNo) => card(pcNo).evaluate((e) => getComputedStyle(e).backgroundColor);
        const wider = () => page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);

        async function screenshot(name) {
            if (screenshotDir)
                await page.screenshot({ path: path.join(screenshotDir, `admin-${name}-${size}.png`), fullPage: true });
        }

        async function startFromPanel(pcNo, minutes) {
            await card(pcNo).click();
            await page.fill('#start-form input[name=minutes]', String(minutes));
            await page.click('#start-form button[type=submit]');
            await waitFor(async () => (await card(pcNo).getAttribute('data-state')) === 'busy', `${pcNo} in use`);
        }

        before(async () => {
            await cafe.start();
            page = await cafe.openBrowser();
            await page.setViewportSize(viewport);
        });
        after(() => cafe.stop());

        test('shows no navigation before the login', async () => {
            await page.goto(cafe.url + 'admin/');
            await page.locator('#login-form').waitFor();
            assert.equal(await page.locator('#nav').isVisible(), false);
            assert.equal(await page.locator('#nav button').first().isVisible(), false);
            await page.fill('#login-form input[name=user]', 'admin');
            await page.fill('#login-form input[name=password]', ADMIN_PASSWORD);
            await page.press('#login-form input[name=password]', 'Enter');
            await card('PC05').waitFor();
            assert.equal(await page.locator('#nav').isVisible(), true);
        });

        test('marks a calling, an ending, an open-ended, an owing and a free station', async () => {
            await startFromPanel('PC01', 30);
            // The figures as the tick writes them, so the board need not wait for it.
            cafe.sql(`UPDATE PC SET START = '${localTimeAgo(28.2)}', USED = 28.2, REMAIN = 1.8 WHERE PCNO = 'PC01'`);
            await startFromPanel('PC04', 0);
            cafe.sql(`UPDATE PC SET START = '${localTimeAgo(10)}', USED = 10 WHERE PCNO = 'PC04'`);
            assert.match(await cafe.ask('127.0.0.22', 'CALLS,COMPUTERIP127.0.0.22,PASSWORD'), /^CALLNOTE/);
            // PC03's time ran out with two usages unpaid: 10.10 and 11.28, 21.00 as the bill sums them.
            cafe.sql(`UPDATE PC SET STATUS = 'TIME''S UP' WHERE PCNO = 'PC03'`);
            for (const amount of [10.1, 11.28]) {
                cafe.sql(`INSERT INTO ACCOUNTING (PCNO, ADMIN, START, USEDMINS, AMOUNT, PAID, MEMBERFLAG) `
                         + `VALUES ('PC03', 'admin', '${localTimeAgo(60)}', 30, ${amount}, 0, 0)`);
            }

            await waitFor(async () => (await mark('PC01', 'ending-soon')) === 'true', 'PC01 ending soon');
            assert.equal(await text(card('PC01').locator('.state')), 'Ending soon');
            assert.match(await text(card('PC01').locator('.left')), /^Left [12]\.\d min$/);
            assert.match(await text(card('PC01').locator('.used')), /^Used 2[89]\.\d min$/);

            await waitFor(async () => (await mark('PC02', 'calling')) === 'true', 'PC02 calling');
            assert.equal(await text(card('PC02').locator('.calling')), 'Calling');
            assert.equal(await card('PC02').locator('.calling').isVisible(), true);

            await waitFor(async () => (await mark('PC03', 'owed')) === 'true', 'PC03 owing');
            assert.equal(await text(card('PC03').locator('.state')), "Time's up, to pay");
            assert.equal(await text(card('PC03').locator('.bill')), 'Owes 21.00');

            await waitFor(async () => /^Used 1\d\.\d min$/.test(await text(card('PC04').locator('.used'))), 'PC04 used');
            assert.equal(await text(card('PC04').locator('.left')), 'Open time');
            assert.equal(await mark('PC04', 'ending-soon'), 'false');
            assert.doesNotMatch(await text(page.locator('#cards')), /9999|166:39/);

            assert.equal(await text(card('PC05').locator('.state')), 'Free');
            assert.equal(await text(card('PC05').locator('.bill')), '');
            for (const pcNo of ['PC02', 'PC05'])
                assert.equal(await mark(pcNo, 'owed'), 'false');
            // Each mark has colours of its own: none of them looks like the free station.
            const free = await background('PC05');
            for (const pcNo of ['PC01', 'PC03', 'PC04'])
                assert.notEqual(await background(pcNo), free, `${pcNo} looks free`);
            assert.notEqual(await background('PC01'), await background('PC04'), 'ending soon looks like in use');
            assert.notEqual(await card('PC02').evaluate((e) => getComputedStyle(e).boxShadow), 'none');
            assert.ok(await wider() <= 0, 'the board is wider than the screen');
            await screenshot('board-marks');
        });

        test('takes the calling mark off once the call is seen to', async () => {
            await card('PC05').click();
            assert.equal(await page.locator('#panel [data-action="acknowledge-call"]').isVisible(), false);
            await card('PC02').click();
            await page.click('#panel [data-action="acknowledge-call"]');
            await waitFor(async () => (await mark('PC02', 'calling')) === 'false', 'PC02 no longer calling');
            assert.equal(await card('PC02').locator('.calling').isVisible(), false);
            await waitFor(async () => !(await page.locator('#panel [data-action="acknowledge-call"]').isVisible()),
                          'the button gone with the call');
            assert.match(cafe.log, /Call acknowledged -> PC02/);
        });

        test('saves a bill with the console\'s receipt, and the next bill opens clean', async () => {
            await card('PC03').click();
            await page.click('#panel [data-action="bill"]');
            await waitFor(async () => (await text(page.locator('#bill-total'))) === 'Php 21.00', 'the bill of PC03');
            const lines = await text(page.locator('#bill-lines'));
            assert.doesNotMatch(lines, RAW_ISO);
            assert.match(lines, /Usage \d{2}\/\d{2}\/\d{4} \d{1,2}:\d{2}:\d{2} [AP]M/);
            assert.match(lines, /30\.0 min/);

            await page.fill('#save-form input[name=cash]', '30');
            await page.press('#save-form input[name=cash]', 'Enter');
            await page.locator('#web-receipt').waitFor();
            assert.equal(await text(page.locator('#bill-change')), 'Cash 30.00 · Change 9.00');
            assert.equal(await text(page.locator('#receipt-cafe')), CAFE_NAME);
            const reference = (await text(page.locator('#receipt-reference'))).replace(/^Receipt /, '');
            assert.notEqual(reference, '');
            assert.match(cafe.log, new RegExp(`Bill saved -> PC03 Total 21\\.00 Ref ${reference}`));
            const who = page.locator('#receipt-who tr');
            const row = async (name) => text(who.filter({ hasText: name }).locator('td').nth(1));
            assert.equal(await row('Station'), 'PC03');
            assert.match(await row('Date'), CAFE_DATE);
            assert.equal(await row('Operator'), 'admin');
            const receiptLines = await text(page.locator('#receipt-lines'));
            // The usages' 21.38 is rounded to the whole total, and the receipt says so.
            assert.match(receiptLines, /Rounding-0\.38TotalPhp21\.00/);
            assert.match(receiptLines, /Cash Received30\.00/);
            assert.match(receiptLines, /Change9\.00/);
            assert.ok(await wider() <= 0, 'the receipt is wider than the screen');
            await screenshot('receipt');

            // The next bill: the last one's cash, change and receipt are gone.
            await page.selectOption('#bill-station', 'PC05');
            await waitFor(async () => (await text(page.locator('#bill-pcno'))) === 'PC05', 'the bill of PC05');
            assert.equal(await text(page.locator('#bill-change')), '');
            assert.equal(await page.locator('#web-receipt').isVisible(), false);
            await waitFor(async () => (await mark('PC03', 'owed')) === 'false', 'PC03 paid on the board');
        });

        test('shows the report in the page, as pictures of its pages', async () => {
            await page.click('#nav [data-view=reports]');
            await page.locator('#report-list option').first().waitFor({ state: 'attached' });
            await page.click('#report-form button[type=submit]');
            const first = page.locator('#report-pages img').first();
            await first.waitFor();
            await waitFor(() => first.evaluate((image) => image.complete && image.naturalWidth > 0), 'the first page drawn');
            assert.equal(await first.getAttribute('alt'), 'Page 1 of 1');
            const shown = await first.boundingBox();
            assert.ok(shown.width > 300 && shown.width <= viewport.width, `page ${shown.width} px wide`);
            assert.ok(await wider() <= 0, 'the report is wider than the screen');
        });

        test('no page is wider than the screen and none shows raw dates or noise', async () => {
            await page.click('#nav [data-view=members]');
            await page.fill('#member-form input[name=username]', 'a-member-with-a-long-name');
            await page.fill('#member-form input[name=password]', 'pw');
            await page.fill('#member-form input[name=time_left]', '90');
            await page.click('#member-form button[type=submit]');
            await page.locator('#member-rows tr').first().waitFor();
            assert.match(await text(page.locator('#member-rows')), /90\.0/);
            for (const view of VIEWS) {
                await page.click(`#nav [data-view=${view}]`);
                await page.locator(`#${view}`).waitFor();
                const overflow = await wider();
                assert.ok(overflow <= 0, `${view} is ${overflow} px wider than the screen`);
            }
            await page.click('#nav [data-view=log]');
            await page.locator('#log-rows li').first().waitFor();
            const first = await text(page.locator('#log-rows li').first());
            assert.match(first, /^\d{2}\/\d{2}\/\d{4} \d{1,2}:\d{2}:\d{2} [AP]M  /);
            assert.doesNotMatch(await text(page.locator('main')), /\d\.\d{5,}/);
        });

        test('groups the board by zone once the café has zones, the stations in no zone last', async () => {
            await page.click('#nav [data-view=board]');
            assert.equal(await page.locator('#cards .zone-heading').count(), 0);
            cafe.sql("INSERT INTO ZONES (NAME, RATE) VALUES ('VIP', 90)");
            cafe.sql("UPDATE PC SET ZONE = (SELECT ID FROM ZONES WHERE NAME = 'VIP') WHERE PCNO IN ('PC02', 'PC04')");
            await waitFor(async () => (await page.locator('#cards .zone-heading').count()) === 2, 'the zone headings');
            const order = await page.locator('#cards > *').evaluateAll(
                (items) => items.map((item) => item.dataset.pcno || '[' + item.textContent + ']'));
            assert.deepEqual(order, ['[VIP]', 'PC02', 'PC04', '[No zone]', 'PC01', 'PC03', 'PC05']);
            cafe.sql('UPDATE PC SET ZONE = NULL');
            cafe.sql('DELETE FROM ZONES');
        });
    });
}
