// The page in a real Chromium (Debian's, driven by playwright-core) against the served site:
// the trace, frames pixel for pixel against the native kit, the error dialog for a dropped
// spoilt file, a shape made from a word and the keys (the frame rates are the
// performance step's: bench/speed.js).
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {test} = require('node:test');
const h = require('./helpers');

const {shots, serve, openPage, canvasAt, drop, servedSite} = require('./browser');

// One server and one browser for the file's tests.
const served = servedSite();

const open = (query = '', viewport = {width: 1100, height: 1000}) =>
  openPage(served.browser, served.address + query, {viewport});

test('?trace runs the whole show in the page and gives the sample trace', async () => {
  const page = await open('?trace');
  await page.waitForSelector('#trace[data-done="1"]', {state: 'attached', timeout: 120000});
  const trace = await page.textContent('#trace');
  assert.ok(trace === h.sampleTrace, 'the page trace differs from tests/data/sample-trace.txt');
  assert.strictEqual(await page.textContent('#report'), '');
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

for (const frame of [1, 255, 383, 1930]) {
  test(`?frame=${frame} shows the native kit's frame ${frame} pixel for pixel`, async () => {
    const page = await open(`?frame=${frame}`);
    const shown = await canvasAt(page, frame, frame === 1930 ? 'ended' : 'paused');
    const expected = h.nativeFrame(h.assets, frame);
    assert.strictEqual(h.differingPixels(shown, expected), 0);
    if (frame === 383) await page.screenshot({path: path.join(shots, 'page.png')});
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  });
}

test('"Save frame" downloads the frame on screen as a PNG, pixel for pixel', async () => {
  const page = await open('?frame=383');
  await canvasAt(page, 383);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  assert.strictEqual(download.suggestedFilename(), 'zelvane-frame-0383.png');
  const picture = h.readPng(fs.readFileSync(await download.path()));
  assert.deepStrictEqual([picture.width, picture.height], [1024, 790]);
  assert.strictEqual(h.differingPixels(picture.rgb, h.nativeFrame(h.assets, 383)), 0);
  await page.close();
});

test('?files= reads the show files from another folder; a missing one gives the report', async () => {
  const page = await open('?files=samples&trace');
  await page.waitForSelector('#trace[data-done="1"]', {state: 'attached', timeout: 120000});
  assert.ok(await page.textContent('#trace') === h.sampleTrace);
  await page.close();
  const missing = await open('?files=nowhere/&trace');
  await missing.waitForSelector('#trace[data-done="1"]', {state: 'attached', timeout: 60000});
  assert.strictEqual(await missing.textContent('#trace'), '');
  const report = h.parseReport(await missing.textContent('#report'));
  assert.deepStrictEqual([report.className, report.module, report.message],
                         ['EInOutError', 'zelvane.wasm', 'Datei nicht gefunden.']);
  assert.strictEqual(await missing.textContent('#error-title'), 'Anwendungsfehler');
  await missing.close();
});

test('a burst of timeline jumps, back and forth, ends on the last one', async () => {
  const page = await open('?frame=600');
  await canvasAt(page, 600);
  await page.evaluate(() => {
    const timeline = document.getElementById('timeline');
    for (const frame of [900, 20, 1500, 300, 700, 250, 1200, 383]) {
      timeline.value = frame;
      timeline.dispatchEvent(new Event('input'));
    }
  });
  const shown = await canvasAt(page, 383);
  assert.strictEqual(h.differingPixels(shown, h.nativeFrame(h.assets, 383)), 0);
  assert.strictEqual(await page.textContent('#counter'), 'frame 383 / 1930');
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

test('keys: Right steps a frame, Space plays and pauses, Home starts again', async () => {
  const page = await open('?frame=10');
  await canvasAt(page, 10);
  await page.keyboard.press('ArrowRight');
  const eleven = await canvasAt(page, 11);
  assert.strictEqual(h.differingPixels(eleven, h.nativeFrame(h.assets, 11)), 0);
  await page.keyboard.press('Space');
  await page.waitForSelector('body[data-state="running"]');
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) > 20);
  // From paced to as fast as possible while it plays, and back: back from inside the page as
  // soon as it shows a frame past 400, since unpaced the rest of the show takes less time than
  // a round trip to the browser.
  await page.selectOption('#speed', '0');
  await page.evaluate(() => new Promise((resolve) => {
    const screen = document.getElementById('screen'), speed = document.getElementById('speed');
    const observer = new MutationObserver(() => {
      if (Number(screen.dataset.frame) <= 400) return;
      observer.disconnect();
      speed.value = '60';
      speed.dispatchEvent(new Event('change'));
      resolve();
    });
    observer.observe(screen, {attributes: true, attributeFilter: ['data-frame']});
  }));
  const paced = Number(await page.getAttribute('#screen', 'data-frame'));
  await page.waitForFunction((from) => Number(document.getElementById('screen').dataset.frame) > from + 5, paced);
  // The canvas has the focus (a click on it would pause the show by itself).
  await page.focus('#screen');
  await page.keyboard.press('Space');
  await page.waitForSelector('body[data-state="paused"]');
  await page.keyboard.press('Home');
  await canvasAt(page, 1);
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

// Spoilt files dropped on the page: the desktop's report, word for word as the native kit gives
// it (the module is the page's own, the offset the node kit's: the raise site's number, the
// same in every engine), or a show that runs on.
const dropped = [
  {name: 'quorl.frm', bytes: Buffer.from([1, 2, 3])},
  {name: '01.bmp', bytes: Buffer.from([66])},
  {name: 'quorl.frm', bytes: Buffer.alloc(0)},
  // A few bytes declaring a picture too large for memory.
  {name: '01.bmp', bytes: fs.readFileSync(path.join(h.source, 'fuzz/corpus/bitmap/huge-rle.bmp'))},
  {name: '01.bmp', bytes: Buffer.from('not a picture at all'), runsOn: true},
];
for (const file of dropped) {
  test(`dropping ${file.bytes.length} bytes as ${file.name}: ${file.runsOn ? 'runs on' : 'the report'}`,
       async () => {
    const page = await open();
    await page.waitForSelector('body[data-state="running"]');
    await drop(page, [file]);
    if (file.runsOn) {
      await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) > 30);
      assert.strictEqual(await page.isVisible('#error-dialog'), false);
      await page.close();
      return;
    }
    await page.waitForSelector('#error-dialog[open]');
    assert.strictEqual(await page.textContent('#error-title'), 'Anwendungsfehler');
    const text = await page.textContent('#error-text');
    assert.strictEqual(await page.textContent('#report'), text);
    const shown = h.parseReport(text);
    assert.strictEqual(shown.module, 'zelvane.wasm');
    assert.strictEqual(shown.after, '');
    const folder = h.showFolder((f) => fs.writeFileSync(path.join(f, file.name), file.bytes));
    const native = h.parseReport(h.nativeTrace(folder).err);
    assert.deepStrictEqual([shown.className, shown.message], [native.className, native.message]);
    assert.strictEqual(shown.offset, h.parseReport(h.webTrace(folder).err).offset);
    assert.ok(h.raiseSite(shown.offset), `the offset ${shown.offset} names no raise site`);
    assert.strictEqual(await page.getAttribute('body', 'data-state'), 'failed');
    await page.screenshot({path: path.join(shots, `report-${file.name}.png`)});
    // The page stays usable: OK closes the box, and the samples start the show again.
    await page.click('#error-ok');
    await page.click('#samples');
    await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) > 5);
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  });
}

test('a shape from a word: made, previewed, drawn by the show as the native kit draws its file',
     async () => {
  const page = await open();
  await page.fill('#word', 'Hi');
  await page.click('#word-make');
  await page.waitForSelector('#word-result:not([hidden])');
  assert.match(await page.textContent('#word-info'), /4001 points, 8002 bytes/);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#word-download')]);
  assert.strictEqual(download.suggestedFilename(), 'hi.frm');
  const shape = fs.readFileSync(await download.path());
  assert.strictEqual(shape.length, 8002);
  assert.ok(!shape.equals(fs.readFileSync(path.join(h.assets, 'kreis.frm'))));

  await page.selectOption('#word-slot', 'kreis.frm');
  await page.click('#word-use');
  const shown = await canvasAt(page, 511);
  await page.screenshot({path: path.join(shots, 'word.png')});
  const folder = h.showFolder((f) => fs.writeFileSync(path.join(f, 'kreis.frm'), shape));
  assert.strictEqual(h.differingPixels(shown, h.nativeFrame(folder, 511)), 0);
  assert.ok(h.differingPixels(shown, h.nativeFrame(h.assets, 511)) > 1000, 'the word is not shown');
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});
