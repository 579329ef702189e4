// The page as a visitor meets it, in Debian's Chromium: the keys on focused controls, a click on
// the show, reduced motion, the files checked as they come and the report's English line,
// the layout at three window sizes, the show view, the canvas resized with the window, the end
// of an unpaced run, ?files= and its limits, the icons.
'use strict';
const assert = require('node:assert');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {test} = require('node:test');
const h = require('./helpers');
const {shots, serve, stopServer, openPage, canvasAt, drop, servedSite} = require('./browser');

// One server and one browser for the file's tests.
const served = servedSite();
// What only Chromium's own protocol tells, or what only playwright's Chromium gives a test.
const chromiumOnly = served.engine !== 'chromium' && 'the check needs Chromium (its DevTools protocol or playwright)';

const open = (query = '', options = {}) => openPage(served.browser, served.address + query, options);
const frameOf = async (page) => Number(await page.getAttribute('#screen', 'data-frame'));

test('a focused button does what it says on Space and Enter; the show keys act elsewhere', async () => {
  const page = await open('?frame=100');
  await canvasAt(page, 100);
  let frame = 100;
  for (const key of ['Space', 'Enter']) {
    await page.focus('#step');
    await page.keyboard.press(key);
    await canvasAt(page, ++frame);
  }
  for (const key of ['Space', 'Enter']) {
    await page.focus('#save');
    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press(key)]);
    assert.strictEqual(download.suggestedFilename(), `zelvane-frame-0${frame}.png`, key);
    assert.strictEqual(await page.getAttribute('body', 'data-state'), 'paused', key);
  }
  // On the canvas and on the page itself Space plays and pauses.
  for (const focus of [() => page.focus('#screen'), () => page.evaluate(() => document.activeElement.blur())]) {
    await focus();
    await page.keyboard.press('Space');
    await page.waitForSelector('body[data-state="running"]');
    await page.keyboard.press('Space');
    await page.waitForSelector('body[data-state="paused"]');
  }
  // Paused, the frame is announced once, politely.
  assert.match(await page.textContent('[role=status]#announce'), /^paused at frame \d+ of 1930$/);
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

test('the key help on the canvas and the buttons is the players\' table\'s, as on a page', async () => {
  const page = await open('?frame=10');
  await canvasAt(page, 10);
  assert.strictEqual(await page.getAttribute('#screen', 'aria-label'),
                     'The show. Space, a click or a tap pauses and resumes; Right shows the next frame, ' +
                     'pausing; Left shows the frame before, pausing; Home starts again; F11, Alt+Enter or f ' +
                     'switches full screen on and off; Escape leaves full screen or pauses; q leaves full ' +
                     'screen and pauses.');
  const titles = await page.evaluate(() => ['play', 'back', 'step', 'restart', 'fullscreen']
      .map((id) => document.getElementById(id).title));
  assert.deepStrictEqual(titles, ['Play or pause (Space, a click or a tap)', 'One frame back (Left)',
                                  'One frame on (Right)', 'From the first frame (Home)',
                                  'Full screen (F11, Alt+Enter or f; Escape leaves it)']);
  await page.close();
});

test('a click or a tap on the show pauses and resumes it', async () => {
  for (const options of [{}, {hasTouch: true, isMobile: true, viewport: {width: 390, height: 844}}]) {
    const page = await open('', options);
    await page.waitForSelector('body[data-state="running"]');
    const press = () => (options.hasTouch ? page.tap('#screen') : page.click('#screen'));
    await press();
    await page.waitForSelector('body[data-state="paused"]');
    const paused = await frameOf(page);
    await page.waitForTimeout(300);
    assert.strictEqual(await frameOf(page), paused);
    await press();
    await page.waitForFunction((from) => Number(document.getElementById('screen').dataset.frame) > from, paused);
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  }
});

test('reduced motion: paused on the first frame with a notice and a button to play', async () => {
  const page = await open('', {reducedMotion: 'reduce'});
  const first = await canvasAt(page, 1);
  assert.strictEqual(h.differingPixels(first, h.nativeFrame(h.assets, 1)), 0);
  assert.ok(await page.isVisible('#motion-notice'));
  assert.match(await page.textContent('#flash-note'), /flare/);
  await page.screenshot({path: path.join(shots, 'reduced-motion.png')});
  await page.click('#motion-play');
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) > 5);
  assert.ok(!(await page.isVisible('#motion-notice')));
  await page.close();
  // Without the setting the show plays at once; the note on flashes is there all the same.
  const usual = await open();
  await usual.waitForSelector('body[data-state="running"]');
  assert.ok(await usual.isVisible('#flash-note'));
  assert.ok(!(await usual.isVisible('#motion-notice')));
  await usual.close();
});

test('a dropped file is checked at once; the report names it in English; the samples clear it', async () => {
  const page = await open();
  await page.waitForSelector('body[data-state="running"]');
  // kreis.frm is read at frame 255, some seconds on: the list knows before the show does.
  await page.setInputFiles('#choose', {name: 'kreis.frm', mimeType: 'application/octet-stream',
                                       buffer: Buffer.from([1, 2, 3])});
  const row = page.locator('#file-table tr', {hasText: 'kreis.frm'});
  await row.locator('text=refused: it is empty or has an odd number of bytes').waitFor();
  assert.strictEqual(await row.getAttribute('class'), 'refused');
  assert.ok((await frameOf(page)) < 255, 'marked only once the show read it');
  await page.waitForSelector('#error-dialog[open]', {timeout: 60000});
  assert.strictEqual(h.parseReport(await page.textContent('#error-text')).message,
                     'Versuch hinter dem Dateiende zu lesen.');
  assert.strictEqual(await page.textContent('#error-english'),
                     'The show file kreis.frm (your kreis.frm) is empty or has an odd number of bytes; ' +
                     'drop a good copy of it, or use "Sample files again".');
  await page.screenshot({path: path.join(shots, 'report-english.png')});
  await page.click('#error-ok');
  await page.click('#samples');
  // The frame number may still be the stopped show's for a moment: the table clearing is the
  // sign that the samples came back.
  await page.waitForFunction(() => !document.querySelector('#file-table tr.refused'));
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) > 5);
  assert.strictEqual(await page.textContent('#report'), '');
  assert.ok(!(await page.isVisible('#report')));
  assert.strictEqual(await page.evaluate(() => document.getElementById('choose').files.length), 0);
  assert.strictEqual(await page.locator('#file-table tr.refused').count(), 0);
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

// Only files named as the show's are taken, dropped or chosen one by one or as a folder; the
// notice names the others.
const takings = [
  {how: 'dropped', files: [{name: 'holiday.jpg', bytes: Buffer.from([1, 2, 3])},
                           {name: 'mine.frm', bytes: fs.readFileSync(path.join(h.assets, 'kreis.frm'))},
                           {name: 'C64.FRM', bytes: fs.readFileSync(path.join(h.assets, 'kreis.frm'))}],
   taken: ['c64.frm'], notice: 'Not taken: holiday.jpg, mine.frm'},
  {how: 'a folder', folder: ['notes.txt', ...h.showFiles], taken: h.showFiles, notice: 'Not taken: notes.txt'},
];
for (const c of takings) {
  test(`${c.how}: only the show's files are taken, the notice names the rest`, async () => {
    const page = await open();
    await page.waitForSelector('body[data-state="running"]');
    if (c.folder) {
      assert.ok(await page.isVisible('#choose-folder'), 'no folder picker in Chromium');
      const folder = path.join(h.scratch, `taken-${c.folder.length}`);
      fs.mkdirSync(folder, {recursive: true});
      for (const name of c.folder) {
        fs.copyFileSync(path.join(h.assets, h.showFiles.includes(name) ? name : 'kreis.frm'), path.join(folder, name));
      }
      await page.setInputFiles('#choose-folder', folder);
    } else {
      await drop(page, c.files);
    }
    await page.waitForSelector('#file-notice:not([hidden])');
    assert.strictEqual(await page.textContent('#file-notice'),
                       `${c.notice}; the show reads only its seven files (${h.showFiles.join(', ')}).`);
    for (const name of h.showFiles) {
      const from = await page.locator('#file-table tr', {hasText: name}).locator('td').nth(1).textContent();
      if (c.taken.includes(name)) assert.match(from, /^your /, name);
      else assert.strictEqual(from, `samples/${name}`, name);
    }
    await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) > 5);
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  });
}

test('the Back button, for touch: the frame before, paused, pixel for pixel', async () => {
  const page = await open('?frame=100&view=window', {hasTouch: true, isMobile: true, viewport: {width: 390, height: 844}});
  await canvasAt(page, 100);
  await page.tap('#back');
  const shown = await canvasAt(page, 99);
  assert.strictEqual(h.differingPixels(shown, h.nativeFrame(h.assets, 99)), 0);
  await page.tap('#back');
  await canvasAt(page, 98);
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

test('a file over 256 MiB is refused, and the refusal stays until the next action', async () => {
  const big = path.join(h.scratch, 'big', 'quorl.frm');
  fs.mkdirSync(path.dirname(big), {recursive: true});
  fs.writeFileSync(big, '');
  fs.truncateSync(big, 256 * 1024 * 1024 + 2);  // sparse: no disk space taken
  const page = await open();
  await page.waitForSelector('body[data-state="running"]');
  await page.setInputFiles('#choose', big);
  await page.waitForSelector('#file-notice:not([hidden])');
  await page.waitForTimeout(1500);
  assert.strictEqual(await page.textContent('#file-notice'),
                     'quorl.frm is too large for the page (over 256 MiB).');
  assert.strictEqual(await page.getAttribute('body', 'data-state'), 'running');
  await page.click('#restart');
  assert.ok(!(await page.isVisible('#file-notice')));
  assert.strictEqual(await page.evaluate(() => document.getElementById('choose').files.length), 0);
  await page.close();
});

test('?files=: only this site, and no fetched file over 256 MiB', async () => {
  // Another origin that allows everyone to read a spoilt quorl.frm.
  const other = http.createServer((request, response) => {
    response.writeHead(200, {'Access-Control-Allow-Origin': '*'}).end(Buffer.from([1]));
  });
  await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
  const page = await open(`?files=${encodeURIComponent(`http://localhost:${other.address().port}/`)}&trace`);
  await page.waitForSelector('#trace[data-done="1"]', {state: 'attached', timeout: 120000});
  assert.ok(await page.textContent('#trace') === h.sampleTrace, 'not the samples');
  assert.match(await page.textContent('#file-notice'), /\?files= may only name a folder of this site/);
  await page.close();
  other.close();

  // A copy of the site with a folder holding a shape file just over the limit.
  const site = path.join(h.scratch, 'site-big');
  fs.cpSync(path.join(h.webBuild, 'site'), site, {recursive: true});
  fs.mkdirSync(path.join(site, 'big'));
  for (const name of h.showFiles) fs.copyFileSync(path.join(h.assets, name), path.join(site, 'big', name));
  fs.truncateSync(path.join(site, 'big', 'c64.frm'), 256 * 1024 * 1024 + 2);
  const bigAddress = await serve(site);
  const large = await openPage(served.browser, `${bigAddress}?files=big/`);
  const row = large.locator('#file-table tr', {hasText: 'c64.frm'});
  await row.locator('text=refused: it is too large for the page (over 256 MiB)').waitFor({timeout: 30000});
  assert.strictEqual(await large.locator('#file-table tr.refused').count(), 1);
  await large.close();
});

// The layout at a desktop's, a large screen's and a phone's window: the canvas whole in view with
// nothing over it, and no control moving as the texts change.
const windows = [
  {name: '1366x900', viewport: {width: 1366, height: 900}, canvas: [1024, 790]},
  {name: '1920x1080', viewport: {width: 1920, height: 1080}, canvas: [1024, 790]},
  {name: '390x844', viewport: {width: 390, height: 844}, canvas: [640, 480],
   options: {isMobile: true, hasTouch: true, deviceScaleFactor: 3}},
];
for (const {name, viewport: asked, canvas, options} of windows) {
  test(`layout at ${name}: the canvas whole and uncovered, the controls fixed`, async () => {
    // WebKit's MiniBrowser is no narrower than its toolbar: there the phone is that wide.
    const viewport = {...asked, width: Math.max(asked.width, served.browser.narrowest)};
    const page = await open('', {viewport, ...options});
    await page.waitForSelector('body[data-state="running"]');
    await page.waitForFunction(() => document.getElementById('rate').textContent !== '');
    assert.deepStrictEqual(await page.evaluate(() =>
        [document.getElementById('screen').width, document.getElementById('screen').height]), canvas);
    await page.screenshot({path: path.join(shots, `layout-${name}.png`)});
    const covered = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const box = canvas.getBoundingClientRect();
      const faults = [];
      if (box.left < 0 || box.top < 0 || box.right > innerWidth + 0.5 || box.bottom > innerHeight + 0.5)
        faults.push(`outside the window: ${JSON.stringify(box)}`);
      for (let i = 0; i <= 8; ++i) {
        for (let j = 0; j <= 8; ++j) {
          const x = box.left + 1 + (box.width - 2) * i / 8, y = box.top + 1 + (box.height - 2) * j / 8;
          const there = document.elementFromPoint(x, y);
          if (there !== canvas) faults.push(`${there && there.id} at ${x},${y}`);
        }
      }
      return faults;
    });
    assert.deepStrictEqual(covered, []);
    // Nothing wider than the window: the page never scrolls sideways (a phone's browser would
    // widen its layout to the widest element, so the width is the window's as given).
    assert.deepStrictEqual(await page.evaluate((width) => {
      const wide = [...document.querySelectorAll('body *')].filter((e) => e.getBoundingClientRect().right > width + 0.5)
          .map((e) => `${e.id || e.tagName} ${Math.round(e.getBoundingClientRect().right)}`);
      return {scroll: document.documentElement.scrollWidth <= width, wide};
    }, viewport.width), {scroll: true, wide: []});

    const controls = '#controls button, #controls input, #controls select, #notes button';
    const places = () => page.evaluate((selector) => [...document.querySelectorAll(selector)]
        .map((e) => `${e.id} ${JSON.stringify(e.getBoundingClientRect())}`), controls);
    const playing = await places();
    await page.keyboard.press('Space');  // Pause becomes Play, the status says so, the rate goes
    await page.waitForSelector('body[data-state="paused"]');
    await page.waitForFunction(() => document.getElementById('rate').textContent === '');
    assert.deepStrictEqual(await places(), playing);
    // The places while it runs to the frame, taken in the page when it yields with the status
    // saying so: the run takes less time than a round trip to the browser. (A run so fast that it
    // never yields on the way shows no such status at all: then there is nothing to compare.)
    const running = await page.evaluate((selector) => new Promise((resolve) => {
      const status = document.getElementById('status');
      const observer = new MutationObserver((records) => {
        const now = /running to frame/.test(status.textContent);
        const was = records.some((r) => [...r.addedNodes].some((n) => /running to frame/.test(n.textContent)));
        if (!now && !was) return;
        observer.disconnect();
        resolve(now ? [...document.querySelectorAll(selector)]
            .map((e) => `${e.id} ${JSON.stringify(e.getBoundingClientRect())}`) : null);
      });
      observer.observe(status, {childList: true, characterData: true, subtree: true});
      const timeline = document.getElementById('timeline');
      timeline.value = 1500;
      timeline.dispatchEvent(new Event('input'));
    }), controls);
    if (running) assert.deepStrictEqual(running, playing);
    await canvasAt(page, 1500);
    assert.deepStrictEqual(await places(), playing);
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  });
}

test('the show view: ?view=show and the toggle, the show image alone, the same pixels', async () => {
  const page = await open('?frame=383&view=show');
  const shown = await canvasAt(page, 383);
  const whole = h.nativeFrame(h.assets, 383);
  const image = Buffer.alloc(640 * 480 * 3);
  for (let y = 0; y < 480; ++y) whole.copy(image, y * 640 * 3, y * 1024 * 3, (y * 1024 + 640) * 3);
  assert.strictEqual(h.differingPixels(shown, image), 0);
  assert.strictEqual(await page.getAttribute('#view', 'aria-pressed'), 'true');
  // "Save frame" still saves the whole window, as the kit does.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  assert.strictEqual(h.differingPixels(h.readPng(fs.readFileSync(await download.path())).rgb, whole), 0);
  await page.click('#view');
  assert.strictEqual(h.differingPixels(await canvasAt(page, 383), whole), 0);
  assert.strictEqual(await page.getAttribute('#view', 'aria-pressed'), 'false');
  await page.close();
});

// The browser window resized under a paused frame, in either view, on screens of one and two
// device pixels a CSS pixel: the canvas keeps the show's own pixels and is shown at the largest
// whole number of device pixels a pixel that fits beside the title and the controls, or where not
// even one CSS pixel a pixel fits, as large as fits.
const resizes = [
  {ratio: 1, steps: [[1100, 1000, 'window'], [2200, 1900, 'window'], [2200, 1000, 'window'],
                     [2200, 1900, 'show'], [2200, 1000, 'show'], [700, 700, 'show'],
                     [700, 700, 'window'], [1366, 900, 'window']]},
  {ratio: 2, steps: [[1600, 1300, 'window'], [1600, 1300, 'show'], [600, 900, 'window']]},
];
for (const {ratio, steps} of resizes) {
  test(`resized at ${ratio} device pixels a pixel: the same pixels, the largest whole scale that fits`,
       async () => {
    const [firstWidth, firstHeight] = steps[0];
    const page = await open('?frame=383', {viewport: {width: firstWidth, height: firstHeight},
                                           deviceScaleFactor: ratio});
    await canvasAt(page, 383);
    const whole = h.nativeFrame(h.assets, 383);
    const image = Buffer.alloc(640 * 480 * 3);
    for (let y = 0; y < 480; ++y) whole.copy(image, y * 640 * 3, y * 1024 * 3, (y * 1024 + 640) * 3);
    for (const [width, height, view] of steps) {
      await page.setViewportSize({width, height});
      if ((await page.getAttribute('#view', 'aria-pressed') === 'true') !== (view === 'show')) {
        await page.click('#view');
      }
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      const fit = await page.evaluate(() => {
        const canvas = document.getElementById('screen'), stage = document.getElementById('stage');
        const box = canvas.getBoundingClientRect();
        const others = document.getElementById('player').offsetHeight - stage.offsetHeight;
        return {size: [canvas.width, canvas.height], box: [box.width, box.height],
                room: [stage.clientWidth, innerHeight - others], ratio: devicePixelRatio};
      });
      const where = `${width}x${height}, ${view}: ${JSON.stringify(fit)}`;
      const size = view === 'show' ? [640, 480] : [1024, 790];
      assert.deepStrictEqual(fit.size, size, where);
      const scale = fit.box[0] / size[0];
      assert.ok(Math.abs(fit.box[1] / size[1] - scale) < 0.01, `the aspect changed at ${where}`);
      assert.ok(fit.box[0] <= fit.room[0] + 0.5 && fit.box[1] <= fit.room[1] + 0.5, `too large at ${where}`);
      if (size[0] <= fit.room[0] && size[1] <= fit.room[1]) {
        const device = scale * fit.ratio;
        assert.ok(Math.abs(device - Math.round(device)) < 1e-6, `not a whole scale at ${where}`);
        const larger = (Math.round(device) + 1) / fit.ratio;
        assert.ok(size[0] * larger > fit.room[0] || size[1] * larger > fit.room[1],
                  `a larger scale fits at ${where}`);
      } else {
        assert.ok(fit.room[0] - fit.box[0] < 1 || fit.room[1] - fit.box[1] < 1,
                  `not as large as fits at ${where}`);
      }
      const shown = await canvasAt(page, 383);
      assert.strictEqual(h.differingPixels(shown, view === 'show' ? image : whole), 0, where);
    }
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  });
}

// As fast as possible, or at rates no screen keeps up with: drawn at the screen's refreshes on the
// way, and at the end the closing picture, which "Save frame" saves under its own number.
for (const fps of ['0', '1e9', 'Infinity']) {
  test(`?fps=${fps}: drawn on the way, the closing picture at the end, saved as frame 1930`, async () => {
    const page = await served.browser.newPage({viewport: {width: 1100, height: 1000}, acceptDownloads: true});
    await page.addInitScript(() => {
      window.drawnFrames = new Set();
      new MutationObserver(() => window.drawnFrames.add(document.getElementById('screen').dataset.frame))
          .observe(document, {subtree: true, attributes: true, attributeFilter: ['data-frame']});
    });
    await page.goto(`${served.address}?fps=${fps}`);
    const last = await canvasAt(page, 1930, 'ended');
    const closing = h.nativeFrame(h.assets, 1930);
    assert.strictEqual(h.differingPixels(last, closing), 0);
    const drawn = await page.evaluate(() => window.drawnFrames.size);
    assert.ok(drawn > 5, `only ${drawn} frames drawn on the way`);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
    assert.strictEqual(download.suggestedFilename(), 'zelvane-frame-1930.png');
    assert.strictEqual(h.differingPixels(h.readPng(fs.readFileSync(await download.path())).rgb, closing), 0);
    await page.close();
  });
}

test('the icons are the show\'s own, and the page loads with no failed request', {skip: chromiumOnly}, async () => {
  const makeIcon = path.join(path.dirname(h.nativeKit), 'make-icon');
  const frame = path.join(h.scratch, 'icon-frame.png');
  execFileSync(h.nativeKit, ['frame', '505', frame], {cwd: h.assets});
  const made = path.join(h.scratch, 'icons');
  const sizes = [32, 180, 192, 384];
  execFileSync(makeIcon, [frame, made, ...sizes.map(String)]);
  for (const size of sizes) {
    assert.ok(fs.readFileSync(path.join(h.source, `web/icons/icon-${size}.png`))
        .equals(fs.readFileSync(path.join(made, `${size}x${size}/apps/zelvane.png`))), `icon ${size}`);
  }
  // favicon.ico: the 32-pixel icon as the one PNG picture inside.
  const ico = fs.readFileSync(path.join(h.source, 'web/favicon.ico'));
  assert.deepStrictEqual([ico.readUInt16LE(2), ico.readUInt16LE(4), ico.readUInt32LE(18)], [1, 1, 22]);
  assert.ok(ico.subarray(22).equals(fs.readFileSync(path.join(h.source, 'web/icons/icon-32.png'))));

  const page = await served.browser.newPage();
  const failed = [];
  page.on('response', (response) => { if (response.status() >= 400) failed.push(response.url()); });
  page.on('requestfailed', (request) => failed.push(request.url()));
  page.on('console', (message) => { if (message.type() === 'error') failed.push(message.text()); });
  await page.goto(served.address);
  await page.waitForSelector('body[data-state="running"]');
  for (const file of ['favicon.ico', 'icons/icon-180.png', 'manifest.webmanifest']) {
    assert.strictEqual((await page.request.get(served.address + file)).status(), 200, file);
  }
  assert.deepStrictEqual(failed, []);
  await page.close();
});

// axe-core's rules on the page in each of its states: no violations.
async function violations(page) {
  await page.addScriptTag({path: require.resolve('axe-core/axe.min.js', {paths: [path.join(h.webBuild, 'node')]})});
  const found = await page.evaluate(async () => (await window.axe.run(document)).violations
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
  return found;
}

test('accessibility (axe-core): opened, paused, own files, the report box, the word shape', async () => {
  const states = [
    ['opened', {}, async (page) => page.waitForSelector('body[data-state="running"]')],
    ['reduced motion', {reducedMotion: 'reduce'}, async (page) => page.waitForSelector('#motion-notice:not([hidden])')],
    ['paused', {}, async (page) => {
      await page.waitForSelector('body[data-state="running"]');
      await page.keyboard.press('Space');
      await page.waitForSelector('body[data-state="paused"]');
    }],
    ['own files', {}, async (page) => {
      await page.waitForSelector('body[data-state="running"]');
      await page.setInputFiles('#choose', [
        {name: 'c64.frm', mimeType: 'application/octet-stream', buffer: fs.readFileSync(path.join(h.assets, 'kreis.frm'))},
        {name: 'kreis2.frm', mimeType: 'application/octet-stream', buffer: Buffer.from([7])}]);
      await page.waitForSelector('#file-table tr.refused');
    }],
    ['the report box', {}, async (page) => {
      await page.waitForSelector('body[data-state="running"]');
      await drop(page, [{name: 'quorl.frm', bytes: Buffer.from([1, 2, 3])}]);
      await page.waitForSelector('#error-dialog[open]');
    }],
    ['the word shape', {}, async (page) => {
      await page.waitForSelector('body[data-state="running"]');  // the button works from then on
      await page.click('#word-make');
      await page.waitForSelector('#word-result:not([hidden])');
    }],
    ['the show view on a phone', {viewport: {width: 390, height: 844}, isMobile: true, hasTouch: true},
     async (page) => page.waitForSelector('body[data-state="running"]')],
  ];
  const found = {};
  for (const [name, options, reach] of states) {
    const page = await open('', options);
    await reach(page);
    const list = await violations(page);
    if (list.length) found[name] = list;
    await page.close();
  }
  assert.deepStrictEqual(found, {});
});

test('installable: Chromium finds nothing against it', {skip: chromiumOnly}, async () => {
  const context = await served.browser.newContext({viewport: {width: 1100, height: 1000}});
  const page = await context.newPage();
  await page.goto(served.address);
  await page.waitForSelector('body[data-state="running"]');
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, {timeout: 30000});
  const cdp = await context.newCDPSession(page);
  // The test's browser context is private, which keeps Chromium from offering to install.
  const errors = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors
      .filter((e) => e.errorId !== 'in-incognito');
  assert.deepStrictEqual(errors, []);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepStrictEqual(manifest.errors, []);
  await context.close();
});

test('once visited it opens and runs the show with no network (the server gone)', async () => {
  const address = await serve();
  const context = await served.browser.newContext({viewport: {width: 1100, height: 1000}});
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForSelector('body[data-state="running"]');
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, {timeout: 30000});
  await page.close();

  await stopServer(address);
  if (context.setOffline) await context.setOffline(true);
  const offline = await context.newPage();
  const problems = [];
  offline.on('pageerror', (error) => problems.push(error.message));
  await offline.goto(`${address}?frame=383`);
  assert.strictEqual(h.differingPixels(await canvasAt(offline, 383), h.nativeFrame(h.assets, 383)), 0);
  await offline.screenshot({path: path.join(shots, 'offline.png')});
  assert.deepStrictEqual(problems, []);
  await context.close();
});

test('a new build replaces the cached site', async () => {
  // A copy of the site, visited once, then built anew with another page.css.
  const site = path.join(h.scratch, 'site-new');
  fs.cpSync(path.join(h.webBuild, 'site'), site, {recursive: true});
  const siteAddress = await serve(site);
  const context = await served.browser.newContext();
  let page = await context.newPage();
  const cached = () => page.evaluate(async () => {
    const keys = await caches.keys();
    const css = await (await caches.open(keys[keys.length - 1])).match('page.css');
    return {keys, css: css && await css.text()};
  });
  await page.goto(siteAddress);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, {timeout: 30000});
  const first = await cached();
  assert.strictEqual(first.keys.length, 1);

  fs.appendFileSync(path.join(site, 'page.css'), '\n/* the next build */\n');
  const files = siteFiles(site);
  writeServiceWorker(site, files);
  // The check for a new build that the browser makes on a later visit, made now; the new build
  // takes over once the old one's page is closed.
  await page.reload();
  await checkForNewBuild(page);
  await page.close();
  page = await context.newPage();
  await page.goto(siteAddress);
  let now = first;
  for (let tries = 0; tries < 300 && (now.keys.length !== 1 || now.keys[0] === first.keys[0]); ++tries) {
    await page.waitForTimeout(100);
    now = await cached();
  }
  assert.strictEqual(now.keys.length, 1);
  assert.notStrictEqual(now.keys[0], first.keys[0]);
  assert.match(now.css, /the next build/);
  await context.close();
});

// sw.js for a site folder whose files were changed (web/service_worker.cmake, as the build runs it).
function writeServiceWorker(site, files) {
  execFileSync('cmake', [`-DSITE=${site}`, `-DFILES=${files.join('|')}`,
                         `-DTEMPLATE=${path.join(h.source, 'web/sw.js.in')}`,
                         '-P', path.join(h.source, 'web/service_worker.cmake')]);
}
function siteFiles(site) {
  return /const FILES = \[(.*)\];/.exec(fs.readFileSync(path.join(site, 'sw.js'), 'utf8'))[1]
      .split(', ').map((quoted) => quoted.slice(1, -1)).filter((file) => file !== './');
}

// The browser's check for a new sw.js, made now; resolves once a new worker is installed (or its
// install failed) and tells whether one now waits or runs.
function checkForNewBuild(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const active = registration.active;
    await registration.update();
    while (registration.installing) await new Promise((resolve) => setTimeout(resolve, 50));
    return Boolean(registration.waiting) || registration.active !== active;
  });
}

test('a deploy that copies sw.js first: the half-copied build is not cached, the whole one is', async () => {
  const site = path.join(h.scratch, 'site-deploy');
  fs.cpSync(path.join(h.webBuild, 'site'), site, {recursive: true});
  const address = await serve(site);
  // The next build, made beside it: the page's script, the module and its loader changed (a
  // custom section at the end of the .wasm file is valid and ignored).
  const next = path.join(h.scratch, 'site-deploy-next');
  fs.cpSync(site, next, {recursive: true});
  fs.appendFileSync(path.join(next, 'page.js'), '\n// the next build\n');
  fs.appendFileSync(path.join(next, 'zelvane.js'), '\n// the next build\n');
  fs.appendFileSync(path.join(next, 'zelvane.wasm'), Buffer.from([0, 5, 4, ...Buffer.from('next')]));
  writeServiceWorker(next, siteFiles(next));
  const sha256 = (file) => require('node:crypto').createHash('sha256').update(fs.readFileSync(file)).digest('hex');
  const built = (folder) => Object.fromEntries(['page.js', 'zelvane.js', 'zelvane.wasm', 'sw.js']
      .map((file) => [file, sha256(path.join(folder, file))]));
  const [old, fresh] = [built(site), built(next)];
  // What the page's own origin serves it now (from the cache once a worker runs), and the cache.
  const servedFiles = (page) => page.evaluate(async (names) => {
    const hex = (d) => [...new Uint8Array(d)].map((b) => b.toString(16).padStart(2, '0')).join('');
    const out = {keys: await caches.keys()};
    for (const name of names) {
      out[name] = hex(await crypto.subtle.digest('SHA-256', await (await fetch(name)).arrayBuffer()));
    }
    return out;
  }, ['page.js', 'zelvane.js', 'zelvane.wasm']);

  const context = await served.browser.newContext();
  let page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, {timeout: 30000});
  const first = await servedFiles(page);
  assert.strictEqual(first.keys.length, 1);

  // sw.js first: the files it names are still the old build's, so no worker of the new one.
  fs.copyFileSync(path.join(next, 'sw.js'), path.join(site, 'sw.js'));
  assert.strictEqual(await checkForNewBuild(page), false, 'a worker installed from a half-copied build');
  await page.close();
  page = await context.newPage();
  await page.goto(`${address}?frame=383`);
  await canvasAt(page, 383);
  const mixed = await servedFiles(page);
  assert.deepStrictEqual(mixed, first, 'the page and its module are no longer one build');

  // The rest copied: now the new build installs, and takes over once the old page is closed.
  for (const file of ['page.js', 'zelvane.js', 'zelvane.wasm']) {
    fs.copyFileSync(path.join(next, file), path.join(site, file));
  }
  assert.strictEqual(await checkForNewBuild(page), true, 'the whole new build was not installed');
  await page.close();
  page = await context.newPage();
  await page.goto(`${address}?frame=383`);
  let now = await servedFiles(page);
  for (let tries = 0; tries < 300 && now.keys[0] === first.keys[0]; ++tries) {
    await page.waitForTimeout(100);
    now = await servedFiles(page);
  }
  assert.strictEqual(now.keys.length, 1);
  assert.notStrictEqual(now.keys[0], first.keys[0]);
  assert.deepStrictEqual([now['page.js'], now['zelvane.js'], now['zelvane.wasm']],
                         [fresh['page.js'], fresh['zelvane.js'], fresh['zelvane.wasm']]);
  assert.notStrictEqual(old['zelvane.wasm'], fresh['zelvane.wasm']);
  await context.close();
});
