// The performance step's figures, in one interleaved run: every round runs each contender once,
// starting one further along each round; each ratio is the ratio of the two contenders' medians
// over the rounds, printed with the range of the rounds' own ratios and the ratio of the two best
// times. Speeds are printed, never judged.
//   node bench/speed.js [--rounds N] [--native DIR] [--web DIR]
// DIR: the native build (zelvane-kit, zelvane-bare-frames, zelvane-plain, zelvane-window-bench;
// default build) and the browser build (zelvane-kit.js, site/, and playwright-core under node/;
// default build-web). The window is timed on DISPLAY when there is one; Chromium when
// playwright-core and chromium are there, and then the page in Chromium, Firefox and WebKit as
// the web tests drive them. What is missing is left out, and said so.
'use strict';
const {spawn, spawnSync, execFileSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const source = path.resolve(__dirname, '..');
const assets = path.join(source, 'assets');
const options = {rounds: 5, native: path.join(source, 'build'), web: path.join(source, 'build-web')};
for (let i = 2; i < process.argv.length; i += 2) {
  const [name, value] = [process.argv[i], process.argv[i + 1]];
  if (name === '--rounds' && Number(value) >= 1) options.rounds = Number(value);
  else if (name === '--native' && value) options.native = path.resolve(value);
  else if (name === '--web' && value) options.web = path.resolve(value);
  else {
    console.error(`speed.js: unknown argument '${name}' (see the head of bench/speed.js)`);
    process.exit(2);
  }
}
const native = (name) => path.join(options.native, name);
const nodeKit = path.join(options.web, 'zelvane-kit.js');

// A program's output, or a clear stop when it fails.
function output(program, args, cwd = assets) {
  const result = spawnSync(program, args, {cwd, encoding: 'utf8', maxBuffer: 1 << 24});
  if (result.error || result.status !== 0) {
    console.error(`speed.js: ${program} ${args.join(' ')} failed: ${result.error || result.stderr}`);
    process.exit(1);
  }
  return result.stdout;
}
const figure = (text, name) => Number(new RegExp(`^${name} ([0-9.]+)$`, 'm').exec(text)[1]);
const seconds = (from) => Number(process.hrtime.bigint() - from) / 1e9;
function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}
// The median wall time of `count` starts of a program.
function startUp(program, args, count = 15) {
  const times = [];
  for (let k = 0; k < count; ++k) {
    const from = process.hrtime.bigint();
    output(program, args);
    times.push(seconds(from));
  }
  return median(times);
}

const haveWindow = Boolean(process.env.DISPLAY) && fs.existsSync(native('zelvane-window-bench'));
let playwright = null;
try {
  playwright = require(require.resolve('playwright-core', {paths: [path.join(options.web, 'node')]}));
} catch (e) {
  playwright = null;
}
let chromiumPath = '';
try {
  chromiumPath = execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
} catch (e) {
  chromiumPath = '';
}

async function main() {
  let browser = null, server = null, address = '';
  if (playwright && chromiumPath && fs.existsSync(path.join(options.web, 'site/index.html'))) {
    server = spawn(process.execPath, [path.join(source, 'web/serve.js'), path.join(options.web, 'site'), '0'],
                   {stdio: ['ignore', 'pipe', 'inherit']});
    address = await new Promise((resolve, reject) => {
      server.stdout.on('data', (chunk) => {
        const match = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(String(chunk));
        if (match) resolve(match[1]);
      });
      server.on('exit', () => reject(new Error('the page server stopped')));
    });
    // Chromium's sandbox does not start as root; elsewhere it stays on.
    browser = await playwright.chromium.launch({executablePath: chromiumPath,
                                                chromiumSandbox: process.getuid() !== 0});
  }

  // The whole show in the page as fast as it goes, from running to its end.
  async function pageShow() {
    const page = await browser.newPage({viewport: {width: 1100, height: 1000}});
    await page.goto(address + '?fps=0');
    await page.waitForSelector('body[data-state="running"]', {timeout: 60000});
    const from = process.hrtime.bigint();
    await page.waitForSelector('body[data-state="ended"]', {timeout: 120000});
    const taken = seconds(from);
    await page.close();
    return taken;
  }

  // The cores as `bench` gives them, the best of three runs: node's first run of the module is
  // partly its baseline compiler's code, before the optimized code takes over.
  const contenders = [
    ['native', async () => figure(output(native('zelvane-kit'), ['bench', '--runs', '3']), 'core')],
    ['node', async () => figure(output(process.execPath, [nodeKit, 'bench', '--runs', '3']), 'core')],
    ['bareFrames', async () => figure(output(native('zelvane-bare-frames'), ['1']), 'bare-frames')],
    ['trace', async () => startUp(native('zelvane-kit'), ['trace', '--help'])],
    ['plain', async () => startUp(native('zelvane-plain'), [])],
  ];
  if (browser) contenders.push(['chromium', pageShow]);
  if (haveWindow) {
    contenders.push(['window', async () => {
      const text = output(native('zelvane-window-bench'), ['--runs', '1', '--kit', native('zelvane-kit')]);
      const best = (name) => Number(new RegExp(`^${name} +([0-9.]+)`, 'm').exec(text)[1]);
      return {show: best('show'), fill: best('fill'), copy: best('copy'), palette: best('palette'),
              play: best('play')};
    }]);
  }
  const got = {};
  for (let round = 0; round < options.rounds; ++round) {
    for (let k = 0; k < contenders.length; ++k) {
      const [name, run] = contenders[(k + round) % contenders.length];
      (got[name] = got[name] || []).push(await run());
    }
  }

  const lines = [];
  // The ratio of the two medians, the range of the rounds' own ratios, and the ratio of the two
  // bests (which a busy machine disturbs least).
  function ratio(label, over, under, goal = '') {
    const values = over.map((v, i) => v / under[i]);
    const low = Math.min(...values), high = Math.max(...values);
    const best = Math.min(...over) / Math.min(...under);
    lines.push(`${label.padEnd(46)} ${(median(over) / median(under)).toFixed(2).padStart(6)}  ` +
               `(${low.toFixed(2)} ... ${high.toFixed(2)})  ${best.toFixed(2).padStart(5)}  ${goal}`);
  }
  const pick = (key) => got.window.map((w) => w[key]);
  console.log(`${options.rounds} rounds; medians in seconds: native core ${median(got.native).toFixed(4)}, ` +
              `node core ${median(got.node).toFixed(4)}, bare frames ${median(got.bareFrames).toFixed(4)}, ` +
              `trace start-up ${(median(got.trace) * 1000).toFixed(1)} ms, ` +
              `plain start-up ${(median(got.plain) * 1000).toFixed(1)} ms` +
              (got.chromium ? `, Chromium show ${median(got.chromium).toFixed(3)}` : '') +
              (got.window ? `, window ${median(pick('show')).toFixed(3)}, fill ${median(pick('fill')).toFixed(3)}, ` +
                            `copy ${median(pick('copy')).toFixed(3)}, palette ${median(pick('palette')).toFixed(3)}, ` +
                            `play ${median(pick('play')).toFixed(3)}` : ''));
  console.log(`${'ratio of medians'.padEnd(46)} ${'ratio'.padStart(6)}  (rounds' range) ${'bests'.padStart(5)}  goal`);
  ratio('node core / native core', got.node, got.native, 'at most 1.25');
  if (got.chromium) ratio('Chromium unpaced whole show / node core', got.chromium, got.node);
  else lines.push('Chromium unpaced whole show / node core         - (no Chromium or playwright-core)');
  ratio('native core / bare frames', got.native, got.bareFrames, 'at most 1.4');
  ratio('trace start-up / plain C++ program', got.trace, got.plain);
  if (got.window) {
    ratio('window / bare SDL fill loop', pick('show'), pick('fill'), 'at most 1.3');
    ratio('window / bare SDL copy loop', pick('show'), pick('copy'));
    ratio('play --fps 0 / bare SDL palette loop', pick('play'), pick('palette'), 'at most 1.3');
  } else {
    lines.push('window / bare SDL loops                         - (no DISPLAY or no zelvane-window-bench)');
  }
  for (const line of lines) console.log(line);

  if (browser) {
    // The page at its own pace: how many of its 60 frames a second Chromium shows here.
    const page = await browser.newPage({viewport: {width: 1100, height: 1000}});
    await page.goto(address);
    await page.waitForSelector('body[data-state="running"]', {timeout: 60000});
    await page.waitForTimeout(1200);
    const first = Number(await page.getAttribute('#screen', 'data-frame'));
    const from = Date.now();
    await page.waitForTimeout(3000);
    const frames = Number(await page.getAttribute('#screen', 'data-frame')) - first;
    console.log(`page paced at 60: ${(frames * 1000 / (Date.now() - from)).toFixed(1)} frames per second shown`);
    await page.close();
    await browser.close();
    await engineSpeeds(address);
  }
  if (server) server.kill();
}

// The page in each engine the tests drive (tests/web/engines.js): from asking for it (in a new
// browser context) to its first frame, paused there, and then the whole show unpaced, timed in
// the page from Play to its end; medians of `rounds` fresh pages.
async function engineSpeeds(address) {
  process.env.ZELVANE_WEB_BUILD = options.web;
  const engines = require('../tests/web/engines');
  for (const name of ['chromium', 'firefox', 'webkit']) {
    let browser = null;
    try {
      browser = await engines.launch(name);
    } catch (e) {
      console.log(`page in ${name.padEnd(8)} - (${String(e.message).split('\n')[0]})`);
      continue;
    }
    const first = [], show = [];
    for (let round = 0; round < options.rounds; ++round) {
      const page = await browser.newPage({viewport: {width: 1100, height: 1000}});
      const from = process.hrtime.bigint();
      await page.goto(address + '?frame=1');
      await page.waitForSelector('#screen[data-frame="1"]', {state: 'attached', timeout: 60000});
      first.push(seconds(from));
      await page.waitForSelector('body[data-state="paused"]', {state: 'attached', timeout: 60000});
      show.push(await page.evaluate(() => new Promise((resolve) => {
        const start = performance.now();
        new MutationObserver(() => {
          if (document.body.dataset.state === 'ended') resolve((performance.now() - start) / 1000);
        }).observe(document.body, {attributes: true, attributeFilter: ['data-state']});
        const speed = document.getElementById('speed');
        speed.value = '0';
        speed.dispatchEvent(new Event('change'));
        document.getElementById('play').click();
      })));
      await page.close();
    }
    await browser.close();
    console.log(`page in ${name.padEnd(8)} first frame ${median(first).toFixed(2)} s, ` +
                `unpaced whole show ${median(show).toFixed(2)} s (medians of ${options.rounds} pages)`);
  }
}

main().catch((error) => {
  console.error(`speed.js: ${error.stack || error}`);
  process.exit(1);
});
