// A café for the browser tests: a fresh café database made by `kuvupgrade --create`, rows
// set up with sqlite3, `kuv --headless` on 127.0.0.1 under a port offset of its own, the
// stations' command ports as UDP sockets on 127.0.0.x, and Debian's chromium driven by
// Playwright. Nothing leaves the loopback.

import { spawn, execFileSync } from 'node:child_process';
import dgram from 'node:dgram';
import fs from 'node:fs';
import https from 'node:https';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const SERVER = '127.0.0.1';
export const ADMIN_PASSWORD = 'adm pw'; // a space, as a browser sends it: "+"
const WAIT_MS = 20000;
const BASE_PORTS = { web: 5161, serverCommand: 5162, clientCommand: 5163, request: 5164, file: 5165, updater: 5167 };

const binaryDir = process.env.KUV_BINARY_DIR;
if (!binaryDir)
    throw new Error('KUV_BINARY_DIR names the build folder that holds server/kuv');

// Chromium as the project's tests run it: headless, no sandbox, no GPU, no traffic of its own.
export const CHROMIUM_ARGS = [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--no-first-run', '--no-proxy-server',
];

function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
}

export async function waitFor(condition, what, timeoutMs = WAIT_MS) {
    const deadline = Date.now() + timeoutMs;
    while (!(await condition())) {
        if (Date.now() > deadline)
            throw new Error(`timed out waiting for ${what}`);
        await sleep(50);
    }
}

function tcpFree(address, port) {
    return new Promise((resolve) => {
        const probe = net.createServer();
        probe.once('error', () => resolve(false));
        probe.listen(port, address, () => probe.close(() => resolve(true)));
    });
}

function udpFree(address, port) {
    return new Promise((resolve) => {
        const probe = dgram.createSocket('udp4');
        probe.once('error', () => { probe.close(); resolve(false); });
        probe.bind(port, address, () => probe.close(() => resolve(true)));
    });
}

// An offset under which every port of the server and of the given stations is free.
async function freePortOffset(stationAddresses) {
    for (let attempt = 0; attempt < 50; ++attempt) {
        // Every port between 10000 and 32000, below the system's range for outgoing
        // connections and "any free port" listeners, which would otherwise take them.
        const lowest = 10000 - BASE_PORTS.web;
        const highest = 32000 - BASE_PORTS.updater;
        const offset = lowest + Math.floor(Math.random() * (highest - lowest + 1));
        const checks = [
            tcpFree(SERVER, BASE_PORTS.web + offset), tcpFree(SERVER, BASE_PORTS.request + offset),
            tcpFree(SERVER, BASE_PORTS.file + offset), udpFree(SERVER, BASE_PORTS.serverCommand + offset),
            ...stationAddresses.map((a) => udpFree(a, BASE_PORTS.clientCommand + offset)),
        ];
        if ((await Promise.all(checks)).every(Boolean))
            return offset;
    }
    throw new Error('no free port offset found');
}

// A station's command port: collects what the server sends it.
class StationPort {
    constructor(address) {
        this.address = address;
        this.received = [];
        this.socket = dgram.createSocket('udp4');
        this.socket.on('message', (message) => this.received.push(message.toString('latin1')));
    }

    bind(port) {
        return new Promise((resolve, reject) => {
            this.socket.once('error', reject);
            this.socket.bind(port, this.address, resolve);
        });
    }

    // Waits until `datagram` has arrived since the given count of datagrams.
    async expect(datagram, since) {
        await waitFor(() => this.received.slice(since).includes(datagram),
                      `"${datagram}" at ${this.address} (got ${JSON.stringify(this.received)})`);
    }

    // Sends `datagram` from the station's address to the server's command port, as the
    // station program sends its state reports.
    say(datagram, serverCommandPort) {
        return new Promise((resolve, reject) => {
            this.socket.send(Buffer.from(datagram, 'latin1'), serverCommandPort, SERVER,
                             (error) => (error ? reject(error) : resolve()));
        });
    }

    close() {
        this.socket.close();
    }
}

export class Cafe {
    // stations: [{ pcNo, ip, setMin, rate }]; allowedHosts: the ALLOWEDHOSTS of var.ini;
    // cafeName: the organisation the machine is registered to, the receipts' heading.
    constructor({ stations = [], allowedHosts = SERVER, cafeName = '' } = {}) {
        this.stationRows = stations;
        this.allowedHosts = allowedHosts;
        this.cafeName = cafeName;
        this.folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv-web-browser-'));
        this.stations = Object.fromEntries(stations.map((s) => [s.pcNo, new StationPort(s.ip)]));
        this.log = '';
    }

    get databasePath() {
        return path.join(this.folder, 'kuv.db');
    }

    get serverCommandPort() {
        return BASE_PORTS.serverCommand + this.offset;
    }

    // Sends one request to the request listener from the station's address, as the station
    // program does, and gives the server's answer.
    ask(fromAddress, message) {
        return new Promise((resolve, reject) => {
            let answer = '';
            const socket = net.connect({ host: SERVER, port: BASE_PORTS.request + this.offset, localAddress: fromAddress },
                                       () => socket.write(Buffer.from(message, 'latin1')));
            socket.setTimeout(WAIT_MS, () => socket.destroy(new Error(`no answer to "${message}"`)));
            // The station's program reads one answer and closes.
            socket.on('data', (chunk) => { answer += chunk.toString('latin1'); resolve(answer); socket.destroy(); });
            socket.on('close', () => resolve(answer));
            socket.on('error', reject);
        });
    }

    get url() {
        return `https://${SERVER}:${BASE_PORTS.web + this.offset}/`;
    }

    // A form posted to the original web console from outside a browser, over HTTPS, trusting
    // the certificate `kuvupgrade --create` made for this café; resolves to the answer's body.
    post(form) {
        const body = form.toString();
        return new Promise((resolve, reject) => {
            const request = https.request(this.url, {
                method: 'POST',
                ca: fs.readFileSync(path.join(this.folder, 'kuv-web.crt')),
                headers: { 'Content-Type': 'application/x-www-form-urlencoded', 'Content-Length': Buffer.byteLength(body) },
            }, (response) => {
                let answer = '';
                response.on('data', (chunk) => { answer += chunk.toString('latin1'); });
                response.on('end', () => resolve(answer));
            });
            request.on('error', reject);
            request.end(body);
        });
    }

    sql(statement) {
        return execFileSync('sqlite3', ['-cmd', '.timeout 5000', this.databasePath, statement],
                            { encoding: 'utf8' }).trim();
    }

    async start() {
        execFileSync(path.join(binaryDir, 'upgrade/kuvupgrade'), ['--create', '--home', this.folder],
                     { env: { ...process.env, KUV_ADMIN_PASSWORD: ADMIN_PASSWORD } });
        fs.appendFileSync(path.join(this.folder, 'var.ini'), `ALLOWEDHOSTS=${this.allowedHosts}\n`);
        // The server's listeners and command socket stay on the loopback.
        fs.writeFileSync(path.join(this.folder, 'registry.reg'),
                         'Windows Registry Editor Version 5.00\r\n\r\n'
                         + '[HKEY_LOCAL_MACHINE\\Software\\ZOPServer]\r\n'
                         + `"ServerIP"="${SERVER}"\r\n`
                         + (this.cafeName
                             ? '\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion]\r\n'
                               + `"RegisteredOrganization"="${this.cafeName}"\r\n`
                             : ''));
        for (const s of this.stationRows) {
            this.sql(`INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS, RATEPERHOUR) `
                     + `VALUES ('${s.pcNo}', '${s.ip}', ${s.setMin}, 0, 0, '', 'STOP', ${s.rate})`);
        }
        this.offset = await freePortOffset(this.stationRows.map((s) => s.ip));
        for (const port of Object.values(this.stations))
            await port.bind(BASE_PORTS.clientCommand + this.offset);
        this.kuv = spawn(path.join(binaryDir, 'server/kuv'), ['--home', this.folder, '--headless'], {
            env: { ...process.env, QT_QPA_PLATFORM: 'offscreen', KUV_PORT_OFFSET: String(this.offset) },
            stdio: ['ignore', 'ignore', 'pipe'],
        });
        this.kuv.stderr.on('data', (chunk) => { this.log += chunk.toString(); });
        await waitFor(() => this.log.includes('kuv: started in'), `kuv to start (${this.log})`);
    }

    // Chromium on a fresh profile, and one page in it.
    async openBrowser() {
        this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv-chromium-'));
        this.browser = await chromium.launchPersistentContext(this.profile, {
            executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
            headless: true,
            args: CHROMIUM_ARGS,
            // The café's own certificate, which an operator's browser was told to trust once.
            ignoreHTTPSErrors: true,
            viewport: { width: 1280, height: 720 },
        });
        return this.browser.pages()[0] ?? (await this.browser.newPage());
    }

    async stop() {
        if (this.browser)
            await this.browser.close();
        if (this.kuv && this.kuv.exitCode === null) {
            const ended = new Promise((resolve) => this.kuv.once('exit', resolve));
            this.kuv.kill('SIGTERM');
            await Promise.race([ended, sleep(5000)]);
            if (this.kuv.exitCode === null)
                this.kuv.kill('SIGKILL');
        }
        for (const port of Object.values(this.stations))
            port.close();
        for (const folder of [this.folder, this.profile]) {
            if (folder)
                fs.rmSync(folder, { recursive: true, force: true });
        }
    }
}
