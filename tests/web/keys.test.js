// The page's keys are the desktop player's, in Debian's Chromium: each key's effect on the frame,
// on playing or paused and on full screen, read from the page as a visitor sees it; a frame a key
// goes to equals the native kit's pixel for pixel.
'use strict';
const assert = require('node:assert');
const {test} = require('node:test');
const h = require('./helpers');
const {servedSite, openPage, canvasAt} = require('./browser');

const site = servedSite();

// Paused at frame 100, or playing at 5 frames a second (slow enough that the frame on the
// canvas is always the one the show is on, so that what a key does to it is exact).
const PAUSED = '?frame=100', PLAYING = '?fps=5';

// `keys` pressed one after the other on the page; `before` runs first ('full' takes full screen
// with f, 'step' focuses the Step button). `frame(p)`: the frame it then shows, p being the frame
// on the canvas at the first key; `state`: the page's; `full`: in full screen at the end.
const cases = [
  {start: PAUSED, keys: ['Space'], state: 'running'},
  {start: PLAYING, keys: ['Space'], frame: (p) => p, state: 'paused'},
  {start: PAUSED, keys: ['ArrowRight'], frame: () => 101, state: 'paused'},
  {start: PLAYING, keys: ['ArrowRight'], frame: (p) => p + 1, state: 'paused'},
  {start: PAUSED, keys: ['ArrowLeft'], frame: () => 99, state: 'paused'},
  {start: PLAYING, keys: ['ArrowLeft'], frame: (p) => p - 1, state: 'paused'},
  {start: PAUSED, keys: ['ArrowLeft', 'ArrowLeft', 'ArrowLeft'], frame: () => 97, state: 'paused'},
  {start: PAUSED, keys: ['ArrowLeft', 'ArrowRight'], frame: () => 100, state: 'paused'},
  {start: '?frame=1', keys: ['ArrowLeft'], frame: () => 1, state: 'paused'},
  {start: '?frame=1930', keys: ['ArrowLeft'], frame: () => 1929, state: 'paused'},
  {start: PAUSED, keys: ['Home'], frame: () => 1, state: 'paused'},
  {start: PLAYING, keys: ['Home'], state: 'running', restarts: true},
  {start: PAUSED, keys: ['f'], frame: () => 100, state: 'paused', full: true},
  {start: PAUSED, keys: ['F11'], frame: () => 100, state: 'paused', full: true},
  {start: PAUSED, keys: ['Alt+Enter'], frame: () => 100, state: 'paused', full: true},
  {start: PAUSED, before: 'step', keys: ['Alt+Enter'], frame: () => 100, state: 'paused', full: true},
  {start: PAUSED, before: 'full', keys: ['f'], frame: () => 100, state: 'paused', full: false},
  {start: PLAYING, before: 'full', keys: ['Escape'], state: 'running', full: false},
  {start: PLAYING, keys: ['Escape'], frame: (p) => p, state: 'paused'},
  {start: PLAYING, keys: ['q'], frame: (p) => p, state: 'paused'},
  {start: PLAYING, before: 'full', keys: ['q'], frame: (p) => p, state: 'paused', full: false},
];

const fullscreen = (page) => page.evaluate(() => (document.fullscreenElement || {}).id || null);
const frameOf = async (page) => Number(await page.getAttribute('#screen', 'data-frame'));

for (const c of cases) {
  const where = c.start === PLAYING ? 'playing' : `paused at ${c.start.slice(7)}`;
  const before = c.before ? `${c.before === 'full' ? 'in full screen' : 'on a focused Step'}, ` : '';
  test(`${before}${where}: ${c.keys.join(', ')} -> ${c.state}${c.full === undefined ? '' : c.full ? ', full screen' : ', no full screen'}`,
       async () => {
    const page = await openPage(site.browser, site.address + c.start);
    if (c.start === PLAYING) {
      await page.waitForFunction(() => document.body.dataset.state === 'running' &&
                                       Number(document.getElementById('screen').dataset.frame) >= 3);
    } else {
      await canvasAt(page, Number(c.start.slice(7)), c.start === '?frame=1930' ? 'ended' : 'paused');
    }
    if (c.before === 'full') {
      await page.keyboard.press('f');
      await page.waitForFunction(() => document.fullscreenElement !== null);
    } else if (c.before === 'step') {
      await page.focus('#step');
    }
    // The frame on the canvas as the first key comes, before the page acts on it.
    await page.evaluate(() => window.addEventListener('keydown', () => {
      if (window.pressedAt === undefined) window.pressedAt = Number(document.getElementById('screen').dataset.frame);
    }, {capture: true}));
    for (const key of c.keys) await page.keyboard.press(key);
    const pressed = await page.evaluate(() => window.pressedAt);

    if (c.full !== undefined) {
      await page.waitForFunction((full) => (document.fullscreenElement !== null) === full, c.full);
      assert.strictEqual(await fullscreen(page), c.full ? 'stage' : null);
    }
    if (c.frame) {
      const frame = c.frame(pressed);
      const shown = await canvasAt(page, frame, c.state);
      assert.strictEqual(await page.textContent('#counter'), `frame ${frame} / 1930`);
      assert.strictEqual(await page.textContent('#status'), 'paused');
      assert.strictEqual(h.differingPixels(shown, h.nativeFrame(h.assets, frame)), 0);
    } else {
      // Playing on: from where it was, or from the start again.
      await page.waitForSelector('body[data-state="running"]');
      if (c.restarts) {
        await page.waitForFunction((p) => Number(document.getElementById('screen').dataset.frame) < p, pressed);
      }
      const from = await frameOf(page);
      await page.waitForFunction((p) => Number(document.getElementById('screen').dataset.frame) > p, from);
      if (!c.restarts) assert.ok(from >= pressed, `went back from ${pressed} to ${from}`);
    }
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  });
}
