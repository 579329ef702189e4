// The page tests' browser and servers: the engine ZELVANE_WEB_ENGINE names (tests/web/engines.js),
// web/serve.js on a site folder, and what the tests do on a page (open it, read its canvas, drop
// files).
'use strict';
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./helpers');

const engines = require('./engines');

const shots = path.join(h.webBuild, 'web-tests', engines.engine);
const servers = [];
const addresses = new Map();

// web/serve.js on `folder`; resolves to its address, http://127.0.0.1:PORT/.
async function serve(folder = path.join(h.webBuild, 'site')) {
  const server = spawn(process.execPath, [path.join(h.source, 'web/serve.js'), folder, '0'],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  servers.push(server);
  return new Promise((resolve, reject) => {
    server.stdout.on('data', (chunk) => {
      const match = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(String(chunk));
      if (match) {
        addresses.set(match[1], server);
        resolve(match[1]);
      }
    });
    server.on('exit', () => reject(new Error('the server stopped')));
  });
}

async function launch() {
  fs.mkdirSync(shots, {recursive: true});
  return engines.launch();
}

// Stops the server at `address` (a visitor's network gone); resolves once it has.
function stopServer(address) {
  const server = addresses.get(address);
  if (server.exitCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    server.on('exit', resolve);
    server.kill();
  });
}

function stopServers() {
  for (const server of servers) server.kill();
}

// A new page (in a context of its own) at `url`; its uncaught errors collect in page.problems.
async function openPage(browser, url, options = {}) {
  const page = await browser.newPage({viewport: {width: 1100, height: 1000}, acceptDownloads: true,
                                      ...options});
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.problems = problems;
  await page.goto(url);
  return page;
}

// The canvas as RGB bytes once it shows `frame` and the show waits there.
async function canvasAt(page, frame, state = 'paused') {
  await page.waitForSelector(`#screen[data-frame="${frame}"]`, {timeout: 60000});
  await page.waitForSelector(`body[data-state="${state}"]`, {timeout: 60000});
  const rgb = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const out = new Uint8Array(rgba.length / 4 * 3);
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) out.set(rgba.subarray(i, i + 3), j);
    let text = '';
    for (let i = 0; i < out.length; i += 0x8000) text += String.fromCharCode(...out.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(rgb, 'base64');
}

// Drops files on the page as a visitor's file manager would: [{name, bytes}].
async function drop(page, list) {
  await page.evaluate((files) => {
    const data = new DataTransfer();
    for (const {name, bytes} of files) data.items.add(new File([new Uint8Array(bytes)], name));
    const stage = document.getElementById('stage');
    for (const type of ['dragover', 'drop']) {
      stage.dispatchEvent(new DragEvent(type, {dataTransfer: data, bubbles: true, cancelable: true}));
    }
  }, list.map(({name, bytes}) => ({name, bytes: [...bytes]})));
}

// For a test file: the served site and the browser, started before its tests and stopped after
// them; `site.address` and `site.browser` once started.
function servedSite() {
  const {before, after} = require('node:test');
  const site = {address: null, browser: null, engine: engines.engine};
  before(async () => {
    site.address = await serve();
    site.browser = await launch();
  });
  after(async () => {
    if (site.browser) await site.browser.close();
    stopServers();
  });
  return site;
}

module.exports = {engine: engines.engine, shots, serve, stopServer, launch, stopServers, openPage, canvasAt, drop, servedSite};
