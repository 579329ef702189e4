// The page tests' browsers, the engine chosen by ZELVANE_WEB_ENGINE: chromium (Debian's,
// through playwright-core, as it is), firefox (Debian's firefox-esr through puppeteer-core's
// WebDriver BiDi) or webkit (WebKitGTK's MiniBrowser through Debian's WebKitWebDriver, under an
// Xvfb started here). Firefox and WebKit pages get the part of playwright's page the tests use,
// built from a few things each driver does (open, run a script, press a key, click at a point,
// size the view, take a screenshot): what is read from a page is read by scripts in it, as the
// tests' own checks are, so the tests stay the same for every engine.
'use strict';
const {spawn, execFileSync} = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const h = require('./helpers');

const engine = process.env.ZELVANE_WEB_ENGINE || 'chromium';
if (!['chromium', 'firefox', 'webkit'].includes(engine)) {
  throw new Error(`ZELVANE_WEB_ENGINE must be chromium, firefox or webkit, not '${engine}'`);
}
const fromBuild = (name) => require(require.resolve(name, {paths: [path.join(h.webBuild, 'node')]}));
const which = (name) => execFileSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'}).trim();
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// WebKitGTK's own little browser, in the system's library folder.
const miniBrowser = () => {
  for (const folder of ['/usr/lib', ...fs.readdirSync('/usr/lib').map((d) => `/usr/lib/${d}`)]) {
    const file = `${folder}/webkit2gtk-4.1/MiniBrowser`;
    if (fs.existsSync(file)) return file;
  }
  throw new Error('no MiniBrowser (Debian\'s libwebkit2gtk-4.1-0; scripts/browsers installs it)');
};

// In every page before the tests' scripts: uncaught errors and downloads (a link's click with a
// download name, as the page saves files) collected where the tests read them.
const PRELUDE = `if (!window.__zelvane) {
  const z = window.__zelvane = {problems: [], downloads: []};
  addEventListener('error', (e) => z.problems.push(e.message));
  addEventListener('unhandledrejection', (e) => z.problems.push(String((e.reason && e.reason.message) || e.reason)));
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (!this.download) return click.call(this);
    const entry = {name: this.download, data: null};
    z.downloads.push(entry);
    fetch(this.href).then((r) => r.arrayBuffer()).then((b) => {
      const bytes = new Uint8Array(b);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      entry.data = btoa(text);
    });
  };
}`;

// playwright's key names as the WebDriver codes and puppeteer's names.
const webdriverKeys = {Space: '\uE00D', Enter: '\uE007', Escape: '\uE00C', Home: '\uE011', End: '\uE010',
                       ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
                       F11: '\uE03B', Alt: '\uE00A', Control: '\uE009', Shift: '\uE008', Tab: '\uE004'};
const puppeteerKeys = {Space: ' '};

// ---- Firefox: one browser, a user context for each context; a browser of its own for reduced
// motion, which BiDi cannot emulate (a preference at launch).
let firefoxes = {};
async function firefox(reduced) {
  const key = reduced ? 'reduced' : 'usual';
  if (!firefoxes[key]) {
    const puppeteer = fromBuild('puppeteer-core');
    firefoxes[key] = puppeteer.launch({
      browser: 'firefox', executablePath: which('firefox-esr'), headless: true,
      extraPrefsFirefox: {'ui.prefersReducedMotion': reduced ? 1 : 0, 'full-screen-api.allow-trusted-requests-only': false}});
  }
  return firefoxes[key];
}

async function firefoxContext(options) {
  const browser = await firefox(options.reducedMotion === 'reduce');
  const context = await browser.createBrowserContext();
  return {
    async newDriver() {
      const page = await context.newPage();
      await page.evaluateOnNewDocument(PRELUDE);
      return {
        problems: [],  // the prelude's
        goto: (url) => page.goto(url, {waitUntil: 'load'}),
        reload: () => page.reload({waitUntil: 'load'}),
        evaluate: (source) => page.evaluate(source),
        initScript: (source) => page.evaluateOnNewDocument(source),
        async press(key) {
          const parts = key.split('+').map((k) => puppeteerKeys[k] || k);
          for (const k of parts) await page.keyboard.down(k);
          for (const k of parts.reverse()) await page.keyboard.up(k);
        },
        click: (x, y) => page.mouse.click(x, y),
        tap: (x, y) => page.touchscreen.tap(x, y),
        viewport: (width, height, ratio) => page.setViewport({width, height, deviceScaleFactor: ratio}),
        screenshot: (file) => page.screenshot({path: file}),
        close: () => page.close(),
      };
    },
    close: () => context.close(),
  };
}

// ---- WebKit: a WebKitWebDriver (one MiniBrowser) for each context, its windows the pages.
// MiniBrowser's window is no narrower than its toolbar: a view asked narrower is this wide.
const NARROWEST = 447;
let xvfb = null;
async function display() {
  if (!xvfb) {
    xvfb = (async () => {
      for (let number = 171; number < 200; ++number) {
        if (fs.existsSync(`/tmp/.X${number}-lock`)) continue;
        const server = spawn('Xvfb', [`:${number}`, '-screen', '0', '2400x2000x24', '-nolisten', 'tcp', '-noreset'],
                             {stdio: 'ignore'});
        server.unref();  // never what keeps the tests' process alive; ended at its exit
        for (let i = 0; i < 50 && !fs.existsSync(`/tmp/.X11-unix/X${number}`); ++i) await pause(100);
        if (server.exitCode === null && fs.existsSync(`/tmp/.X11-unix/X${number}`)) {
          process.on('exit', () => server.kill());
          return {server, name: `:${number}`};
        }
        server.kill();
      }
      throw new Error('no Xvfb display could be started');
    })();
  }
  return xvfb;
}

const freePort = () => new Promise((resolve) => {
  const probe = net.createServer().listen(0, '127.0.0.1', () => {
    const {port} = probe.address();
    probe.close(() => resolve(port));
  });
});

async function webkitContext(options) {
  const {name} = await display();
  // WebKitGTK takes reduced motion from GTK's animations setting.
  const config = fs.mkdtempSync(path.join(os.tmpdir(), 'zelvane-webkit-'));
  fs.mkdirSync(path.join(config, 'gtk-3.0'));
  fs.writeFileSync(path.join(config, 'gtk-3.0/settings.ini'),
                   `[Settings]\ngtk-enable-animations=${options.reducedMotion === 'reduce' ? 0 : 1}\n`);
  const port = await freePort();
  // GTK's scale is the device pixel ratio, for the whole browser.
  const scale = String(options.deviceScaleFactor || 1);
  const driver = spawn(which('WebKitWebDriver'), [`--port=${port}`], {
    stdio: 'ignore', env: {...process.env, DISPLAY: name, XDG_CONFIG_HOME: config, GDK_BACKEND: 'x11', GDK_SCALE: scale}});
  driver.unref();  // a context a failed test left open must not keep the process alive
  const kill = () => driver.kill();
  process.on('exit', kill);
  // One command at a time, in the order they were asked for.
  let queue = Promise.resolve();
  const call = (method, where, body) => {
    const run = queue.then(async () => {
      // A browser that stops answering fails the test instead of stalling the run.
      const response = await fetch(`http://127.0.0.1:${port}${where}`, {
        method, headers: {'Content-Type': 'application/json'}, body: body && JSON.stringify(body),
        signal: AbortSignal.timeout(180000)});
      const answer = await response.json();
      if (answer.value && answer.value.error) {
        throw new Error(`WebKitWebDriver ${method} ${where}: ${answer.value.error}: ${answer.value.message}`);
      }
      return answer.value;
    });
    queue = run.catch(() => {});
    return run;
  };
  let session = null;
  for (let tries = 0; !session; ++tries) {
    try {
      session = (await call('POST', '/session', {capabilities: {alwaysMatch: {'webkitgtk:browserOptions': {
        binary: miniBrowser(), args: ['--automation']}}}})).sessionId;
    } catch (e) {
      if (tries > 50) throw e;
      await pause(100);
    }
  }
  await call('POST', `/session/${session}/timeouts`, {script: 300000});
  const at = (where) => `/session/${session}${where}`;
  // The first window stays open and empty, so that closing a page never ends the session.
  const home = await call('GET', at('/window'));
  let current = home;
  return {
    async newDriver() {
      const handle = (await call('POST', at('/window/new'), {type: 'window'})).handle;
      const use = async () => {
        if (current !== handle) await call('POST', at('/window'), {handle});
        current = handle;
      };
      const inits = [];
      const script = async (source) => {
        await use();
        return call('POST', at('/execute/sync'), {script: `${PRELUDE}\nreturn ${source};`, args: []});
      };
      const keys = (actions) => call('POST', at('/actions'), {actions: [{type: 'key', id: 'keys', actions}]});
      const pointer = (type, x, y) => call('POST', at('/actions'), {actions: [{
        type: 'pointer', id: type, parameters: {pointerType: type}, actions: [
          {type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport'},
          {type: 'pointerDown', button: 0}, {type: 'pointerUp', button: 0}]}]});
      const afterLoad = async () => {
        for (const source of inits) await script(`(() => { ${source} })()`);
      };
      return {
        problems: [],
        async goto(url) {
          await use();
          await call('POST', at('/url'), {url});
          await afterLoad();
        },
        async reload() {
          await use();
          await call('POST', at('/refresh'), {});
          await afterLoad();
        },
        evaluate: script,
        // After the load: WebDriver has nothing to run before a page's own scripts.
        initScript: (source) => inits.push(source),
        async press(key) {
          await use();
          const parts = key.split('+').map((k) => webdriverKeys[k] || k);
          await keys([...parts.map((value) => ({type: 'keyDown', value})),
                      ...parts.reverse().map((value) => ({type: 'keyUp', value}))]);
        },
        click: async (x, y) => {
          await use();
          await pointer('mouse', x, y);
        },
        tap: async (x, y) => {
          await use();
          await pointer('touch', x, y);
        },
        // The window's size less MiniBrowser's toolbar is the view; it is no narrower than the
        // toolbar (NARROWEST).
        async viewport(width, height) {
          await use();
          width = Math.max(width, NARROWEST);
          let size = [];
          for (let tries = 0; tries < 5; ++tries) {
            const [innerWidth, innerHeight] = size = await script('[innerWidth, innerHeight]');
            if (innerWidth === width && innerHeight === height) return;
            const rect = await call('GET', at('/window/rect'));
            await call('POST', at('/window/rect'), {width: rect.width + width - innerWidth,
                                                    height: rect.height + height - innerHeight});
            await pause(100);
          }
          throw new Error(`MiniBrowser's view stays ${size.join(' x ')}, not ${width} x ${height}`);
        },
        async screenshot(file) {
          await use();
          fs.writeFileSync(file, Buffer.from(await call('GET', at('/screenshot')), 'base64'));
        },
        async close() {
          await use();
          await call('DELETE', at('/window'));
          await call('POST', at('/window'), {handle: home});
          current = home;
        },
      };
    },
    async close() {
      if (session) await call('DELETE', at('')).catch(() => {});
      kill();
      process.removeListener('exit', kill);
      fs.rmSync(config, {recursive: true, force: true});
    },
  };
}

// ---- The page the tests use, on a driver.
const wait = async (what, check, timeout = 30000) => {
  const until = Date.now() + timeout;
  for (;;) {
    const result = await check();
    if (result) return result;
    if (Date.now() > until) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await pause(50);
  }
};
const visible = `(e) => { if (!e) return false; const r = e.getBoundingClientRect();
  return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden'; }`;
// The elements a locator's steps lead to, from the document: a selector (with `hasText` in
// their text), `text=` (the innermost elements within holding it) or the nth of them.
const finder = `(steps) => {
  let found = [document];
  for (const step of steps) {
    if (step.nth !== undefined) {
      found = found[step.nth] ? [found[step.nth]] : [];
    } else if (step.text !== undefined) {
      found = found.flatMap((e) => [...e.querySelectorAll('*')].filter((c) => c.textContent.includes(step.text) &&
          ![...c.children].some((d) => d.textContent.includes(step.text))));
    } else {
      found = found.flatMap((e) => [...e.querySelectorAll(step.selector)])
          .filter((e, i, all) => all.indexOf(e) === i && (!step.hasText || e.textContent.includes(step.hasText)));
    }
  }
  return found;
}`;

class ScriptedPage {
  constructor(driver, context) {
    this.driver = driver;
    this.context = context;
    this.problems = [];
    this.listeners = [];
    this.keyboard = {press: (key) => this.driver.press(key)};
    this.downloads = 0;
  }
  // `fn` applied to `args` in the page; its promise awaited there.
  async call(fn, ...args) {
    const source = `(async () => { const out = await (${fn}).apply(null, ${JSON.stringify(args)});
      return [out === undefined ? null : out, window.__zelvane.problems.splice(0)]; })()`;
    const [out, problems] = await this.driver.evaluate(source);
    this.report([...this.driver.problems.splice(0), ...problems]);
    return out;
  }
  report(problems) {
    for (const problem of problems) {
      this.problems.push(problem);
      for (const listener of this.listeners) listener(new Error(problem));
    }
  }
  on(event, listener) {
    if (event !== 'pageerror') throw new Error(`${engine}: no '${event}' events here`);
    this.listeners.push(listener);
  }
  async goto(url) {
    await this.driver.goto(url);
    await this.call(() => 0);
  }
  async reload() {
    await this.driver.reload();
  }
  evaluate(fn, arg) {
    return this.call(fn.toString(), arg);
  }
  waitForFunction(fn, arg, options = {}) {
    return wait(`${fn}`, () => this.call(fn.toString(), arg), options.timeout);
  }
  waitForTimeout(ms) {
    return pause(ms);
  }
  async addScriptTag({path: file}) {
    await this.call((source) => (0, eval)(source), fs.readFileSync(file, 'utf8'));
  }
  addInitScript(fn) {
    return this.driver.initScript(`(${fn})()`);
  }
  waitForSelector(selector, options = {}) {
    const check = options.state === 'attached' ? '(e) => Boolean(e)' : visible;
    return wait(selector, () => this.call(`(s, check) => (0, eval)(check)(document.querySelector(s))`, selector, check),
                options.timeout);
  }
  async textContent(selector) {
    await this.waitForSelector(selector, {state: 'attached'});
    return this.call((s) => document.querySelector(s).textContent, selector);
  }
  async getAttribute(selector, name) {
    await this.waitForSelector(selector, {state: 'attached'});
    return this.call((s, n) => document.querySelector(s).getAttribute(n), selector, name);
  }
  isVisible(selector) {
    return this.call(`(s, check) => (0, eval)(check)(document.querySelector(s))`, selector, visible);
  }
  async focus(selector) {
    await this.waitForSelector(selector, {state: 'attached'});
    await this.call((s) => document.querySelector(s).focus(), selector);
  }
  // A real click (or tap) at the middle of the element, scrolled into view.
  async point(selector, how) {
    await this.waitForSelector(selector);
    const [x, y] = await this.call((s) => {
      const e = document.querySelector(s);
      e.scrollIntoView({block: 'center', inline: 'center'});
      const r = e.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    }, selector);
    await this.driver[how](x, y);
  }
  click(selector) {
    return this.point(selector, 'click');
  }
  tap(selector) {
    return this.point(selector, 'tap');
  }
  async fill(selector, text) {
    await this.focus(selector);
    await this.setValue(selector, text);
  }
  async selectOption(selector, value) {
    await this.waitForSelector(selector, {state: 'attached'});
    await this.setValue(selector, value);
  }
  // A field's value as typing or choosing sets it, with its events.
  setValue(selector, value) {
    return this.call((s, v) => {
      const e = document.querySelector(s);
      e.value = v;
      e.dispatchEvent(new Event('input', {bubbles: true}));
      e.dispatchEvent(new Event('change', {bubbles: true}));
    }, selector, value);
  }
  // Files as the chooser hands them over. A file too large to pass through a script holds only
  // zero bytes here (sparse), so the page makes it of its size, out of one mebibyte of zeros
  // named again and again: a blob of blobs is not copied, so the page process does not hold
  // hundreds of megabytes for it (WebKit's died of that now and then).
  async setInputFiles(selector, files) {
    // A folder is the files in it, as a folder chooser hands them over.
    const inside = (folder) => fs.readdirSync(folder, {withFileTypes: true}).flatMap((entry) =>
      entry.isDirectory() ? inside(path.join(folder, entry.name)) : [path.join(folder, entry.name)]);
    const given = (Array.isArray(files) ? files : [files]).flatMap((file) =>
      typeof file === 'string' && fs.statSync(file).isDirectory() ? inside(file) : [file]);
    const list = given.map((file) => {
      if (typeof file !== 'string') return {name: file.name, data: file.buffer.toString('base64')};
      const size = fs.statSync(file).size;
      if (size <= 1 << 24) return {name: path.basename(file), data: fs.readFileSync(file).toString('base64')};
      const descriptor = fs.openSync(file, 'r'), chunk = Buffer.alloc(1 << 24);
      for (let at = 0; at < size; at += chunk.length) {
        const n = fs.readSync(descriptor, chunk, 0, chunk.length, at);
        if (chunk.subarray(0, n).some((b) => b !== 0)) throw new Error(`${file}: too large to hand to the page`);
      }
      fs.closeSync(descriptor);
      return {name: path.basename(file), zeros: size};
    });
    await this.call((s, items) => {
      const data = new DataTransfer();
      for (const item of items) {
        let parts;
        if (item.zeros !== undefined) {
          const mebibyte = new Blob([new ArrayBuffer(1 << 20)]);
          parts = Array(Math.floor(item.zeros / (1 << 20))).fill(mebibyte);
          parts.push(new ArrayBuffer(item.zeros % (1 << 20)));
        } else {
          parts = [Uint8Array.from(atob(item.data), (c) => c.charCodeAt(0))];
        }
        data.items.add(new File(parts, item.name, {type: 'application/octet-stream'}));
      }
      const input = document.querySelector(s);
      input.files = data.files;
      input.dispatchEvent(new Event('input', {bubbles: true}));
      input.dispatchEvent(new Event('change', {bubbles: true}));
    }, selector, list);
  }
  locator(selector, {hasText} = {}) {
    return this.steps([{selector, hasText}]);
  }
  // playwright's locator, as far as the tests use it.
  steps(steps) {
    const page = this;
    const on = (body, ...args) => page.call(`(steps, ...args) => { const found = (0, eval)(${JSON.stringify(finder)})(steps); ${body} }`,
                                            steps, ...args);
    const first = async () => {
      await wait(JSON.stringify(steps), () => on('return found.length > 0;'));
    };
    return {
      locator: (what) => page.steps([...steps, what.startsWith('text=') ? {text: what.slice(5)} : {selector: what}]),
      nth: (n) => page.steps([...steps, {nth: n}]),
      count: () => on('return found.length;'),
      getAttribute: async (name) => {
        await first();
        return on('return found[0].getAttribute(args[0]);', name);
      },
      textContent: async () => {
        await first();
        return on('return found[0].textContent;');
      },
      waitFor: (options = {}) => wait(JSON.stringify(steps), () => on('return found.some((0, eval)(args[0]));', visible),
                                      options.timeout),
    };
  }
  async waitForEvent(event) {
    if (event !== 'download') throw new Error(`${engine}: no '${event}' events here`);
    const index = this.downloads++;
    const entry = await wait('a download', () => this.call((i) => {
      const d = window.__zelvane.downloads[i];
      return d && d.data !== null ? d : null;
    }, index), 60000);
    const file = path.join(h.scratch, `download-${process.pid}-${index}-${entry.name}`);
    fs.writeFileSync(file, Buffer.from(entry.data, 'base64'));
    return {suggestedFilename: () => entry.name, path: async () => file};
  }
  async setViewportSize({width, height}) {
    await this.driver.viewport(width, height, this.ratio);
  }
  async screenshot({path: file}) {
    await this.driver.screenshot(file);
  }
  async close() {
    await this.driver.close();
    if (this.ownContext) await this.context.close();
  }
}

// A context as playwright's: pages sharing storage (and so the service worker).
const openContexts = new Set();
async function scriptedContext(name, options = {}) {
  const made = await (name === 'firefox' ? firefoxContext : webkitContext)(options);
  openContexts.add(made);
  const close = made.close;
  made.close = async () => {
    openContexts.delete(made);
    await close();
  };
  return {
    async newPage() {
      const page = new ScriptedPage(await made.newDriver(), made);
      page.ratio = options.deviceScaleFactor || 1;
      const {width, height} = options.viewport || {width: 1280, height: 720};
      await page.driver.viewport(width, height, page.ratio);
      return page;
    },
    close: () => made.close(),
  };
}

// The browser for a test file (the engine ZELVANE_WEB_ENGINE names, or `name`): playwright's
// Chromium, or these pages.
async function launch(name = engine) {
  if (name === 'chromium') {
    const {chromium} = fromBuild('playwright-core');
    // Chromium's sandbox does not start as root; elsewhere it stays on.
    const browser = await chromium.launch({executablePath: which('chromium'), chromiumSandbox: process.getuid() !== 0});
    browser.engine = name;
    browser.narrowest = 0;
    return browser;
  }
  return {
    engine: name,
    narrowest: name === 'webkit' ? NARROWEST : 0,  // the narrowest view the engine gives
    newContext: (options) => scriptedContext(name, options),
    async newPage(options = {}) {
      const context = await scriptedContext(name, options);
      const page = await context.newPage();
      page.ownContext = true;
      return page;
    },
    async close() {
      // Those a failed test left open too.
      for (const context of [...openContexts]) await context.close().catch(() => {});
      for (const browser of Object.values(firefoxes)) await (await browser).close();
      firefoxes = {};
      if (xvfb) (await xvfb).server.kill();
      xvfb = null;
    },
  };
}

module.exports = {engine, launch};
