// An administrator's browser that keeps the web console's station page up to date: chromium
// logs in, then presses "Refresh" every POLL_PAUSE_MS until KUV_POLL_MS have passed. Each
// poll prints "poll <milliseconds> <stations on the page>"; a poll that fails prints
// "failed <reason>". Run by the load test beside its stations:
//   KUV_WEB_URL=https://127.0.0.1:PORT/ KUV_WEB_PASSWORD=... KUV_POLL_MS=60000 node stationpagepoll.mjs

import { performance } from 'node:perf_hooks';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS } from './cafe.mjs';

const POLL_PAUSE_MS = 500;
const url = process.env.KUV_WEB_URL;
const password = process.env.KUV_WEB_PASSWORD;
const pollMs = Number(process.env.KUV_POLL_MS ?? 60000);

async function logIn(page) {
    await page.goto(url);
    await page.fill("input[name='WEBUSERNAME']", 'admin');
    await page.fill("input[name='WEBPASSWORD']", password);
    await Promise.all([page.waitForNavigation(), page.click("input[name='Submit']")]);
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv-chromium-'));
const browser = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    ignoreHTTPSErrors: true, // the café's own certificate
});
try {
    const page = browser.pages()[0] ?? (await browser.newPage());
    page.setDefaultTimeout(60000);
    await logIn(page);
    console.log('logged in');
    const end = performance.now() + pollMs;
    while (performance.now() < end) {
        try {
            const start = performance.now();
            await Promise.all([page.waitForNavigation(),
                               page.click("input[name='SUBMIT'][value='Refresh']")]);
            const stations = await page.locator("input[name='PCNO']").count();
            console.log(`poll ${(performance.now() - start).toFixed(1)} ${stations}`);
        } catch (error) {
            console.log(`failed ${String(error.message).split('\n')[0]}`);
            await logIn(page);
        }
        await new Promise((resolve) => setTimeout(resolve, POLL_PAUSE_MS));
    }
} finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
}
