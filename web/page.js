// The page around the show's WebAssembly module. The module runs the show exactly as the desktop
// does and, after every frame, asks this page whether to go on (web/page.cpp): the page paces
// the frames, pauses, steps, jumps (by running the show headless to the frame) and restarts. The
// module shows the frames on the canvas, scaled to the room the page leaves it, and takes it to
// full screen (its viewer window, platform/viewer_web.cpp).
'use strict';

// The show's facts, from the module once it is loaded (web/page.cpp, page_checks.cpp): its
// frames, the window's size and the show image's, its files in the order it reads them, which
// of them is the tile sheet.
let FRAMES = 0, WIDTH = 0, HEIGHT = 0;
const VIEWS = {};  // the views the page offers, by name: their numbers in the module
let FILES = [], SHAPES = [], TILE_SHEET = '';
const SHAPE_ALONE = {};  // the frame that shows each shape alone, the morph at one end
// The shape a word takes the place of at first: the third, a ring.
const WORD_SLOT = 2;
// Larger files, dropped or fetched, are refused before the show sees them.
const LARGEST_FILE = 256 * 1024 * 1024;
const FOLDER = '/show', CHECKS = '/check';

const $ = (id) => document.getElementById(id);
const screen = $('screen');
const params = new URLSearchParams(location.search);

let zelvane = null;           // the module
// name -> {bytes: Uint8Array or null (missing), source: text, problem: why the show's readers
// refuse it, in English, or ''}
const files = new Map();
let view = 'window';          // the canvas shows the whole window, or 'show': the show image alone

// The show's run, and what the page wants of it.
const run = {
  active: false,              // a run is under way (suspended between frames or computing)
  done: null,                 // its promise
  frame: 0,                   // frames it has shown so far
  wake: null,                 // resumes it while it waits: wake(0) goes on, wake(1) ends it
  ending: false,              // the page ends it
  ended: false,               // it ended by itself (closing picture or error)
  failed: false,
  tracing: false,
};
const want = {
  playing: true,
  fps: 60,
  target: null,               // run without showing up to this frame, then show it
  paintWanted: true,          // fast mode: the screen refreshed since the last frame was drawn
  pacedFrom: 0,               // paced mode: frame and time the pace counts from
  pacedAt: 0,
};
let lastYield = 0;
let lastRefresh = 0;  // the time of the last refresh the page saw
let shownCount = 0, shownSince = performance.now();

// --- the module's questions --------------------------------------------------------------------

// Drawn: the closing picture, the frame a jump goes to, a paced frame when it is due, and at
// any speed a frame whenever the screen has refreshed since the last one drawn.
function wantsFrame(frame) {
  if (run.ending || run.tracing) return 0;
  if (frame >= FRAMES) return 1;
  if (want.target !== null) return frame >= want.target ? 1 : 0;
  if (!want.playing) return 1;
  if (want.fps > 0 && frame >= dueFrame(performance.now())) return 1;
  return want.paintWanted ? 1 : 0;
}

function frameShown(frame, drawn, closing, wake) {
  run.frame = frame;
  if (drawn) {
    paint();
    want.paintWanted = false;
  }
  if (run.ending) return wake(1);
  // The closing picture is the last frame and stays on the canvas; past it the show only ends.
  if (closing && !run.tracing) {
    want.target = null;
    return wake(0);
  }
  const now = performance.now();
  if (run.tracing) return breathe(now, 50, wake);
  if (want.target !== null) {
    if (frame < want.target) {
      showCounter(frame, `running to frame ${want.target}`);
      return breathe(now, 30, wake);
    }
    want.target = null;
    showCounter(frame);
    if (!want.playing) return park(wake);
    startPace(frame, now);
    return pace(frame, wake);
  }
  if (!want.playing) return park(wake);
  if (drawn) showCounter(frame);
  if (want.fps > 0) return pace(frame, wake);
  return breathe(now, 8, wake);
}

// The show's own report, as the desktop shows it; the box opens once the run has ended.
function report(text) {
  if (run.ending) return;
  run.failed = true;
  $('report').textContent = text;
  $('report').hidden = false;
  $('error-text').textContent = text;
}

// After a failed run, the box with the report and below it a line in English naming the file the
// show's readers refuse, as the run's outcome says (web/page.cpp).
function explainFailure() {
  const name = zelvane.UTF8ToString(zelvane._zelvane_failed_file());
  const problem = zelvane.UTF8ToString(zelvane._zelvane_failed_problem());
  const file = files.get(name);
  $('error-english').textContent = name
      ? `The show file ${name} (${file ? file.source : 'from its folder'}) ${problem}; drop a good ` +
        'copy of it, or use "Sample files again".'
      : 'The show stopped on one of its files (see its report above).';
  const dialog = $('error-dialog');
  if (!dialog.open) dialog.showModal();
}

function clearReport() {
  $('report').textContent = '';
  $('report').hidden = true;
  $('error-text').textContent = '';
  $('error-english').textContent = '';
  if ($('error-dialog').open) $('error-dialog').close();
}

// Goes on at once, or after a turn of the event loop once `slice` ms of work have passed.
function breathe(now, slice, wake) {
  if (now - lastYield < slice) return wake(0);
  lastYield = now;
  // Firefox holds its refreshes back while posted messages keep coming (about 30 a second in an
  // unpaced run): a refresh owed for longer than a frame and a half is waited for, so that the
  // frames are drawn on the way in every engine. (A hidden page has no refreshes to wait for.)
  if (now - lastRefresh > 25 && document.visibilityState === 'visible') {
    requestAnimationFrame(() => resume(wake));
  } else {
    afterTurn(() => resume(wake));
  }
}

const channel = new MessageChannel();
const turns = [];
channel.port1.onmessage = () => turns.shift()();
function afterTurn(callback) {
  turns.push(callback);
  channel.port2.postMessage(0);
}

function resume(wake) {
  lastYield = performance.now();
  wake(run.ending ? 1 : 0);
}

function park(wake) {
  run.wake = wake;
  updateButtons();
}

function unpark(value) {
  const wake = run.wake;
  run.wake = null;
  if (wake) {
    lastYield = performance.now();
    wake(value);
  }
}

// Paced mode: frame pacedFrom + k is due k / fps seconds after pacedAt.
function startPace(frame, now) {
  want.pacedFrom = frame;
  want.pacedAt = now;
}

// Half a frame early, so that a refresh a little early still shows the next frame.
function dueFrame(now) {
  return want.pacedFrom + Math.floor((now - want.pacedAt) * want.fps / 1000 + 0.5);
}

function pace(frame, wake) {
  const now = performance.now();
  const due = dueFrame(now);
  if (frame < due) {
    // Behind: on at once without drawing, unless a whole second behind; then pace anew.
    if (due - frame <= Math.max(want.fps, 1)) return breathe(now, 8, wake);
    startPace(frame, now);
  }
  run.wake = wake;
  requestAnimationFrame(function tick() {
    if (run.wake !== wake || !want.playing) return;  // taken over, or paused right here
    if (want.fps > 0 && dueFrame(performance.now()) <= frame) {
      requestAnimationFrame(tick);
      return;
    }
    run.wake = null;
    resume(wake);
  });
}

// --- drawing -----------------------------------------------------------------------------------

// The whole window image as the module last drew it.
function windowImage() {
  // Made on asking, which may grow the module's memory: its buffer is taken after.
  const rgba = zelvane._zelvane_window_rgba();
  const pixels = new Uint8ClampedArray(zelvane.HEAPU8.buffer, rgba, WIDTH * HEIGHT * 4);
  return new ImageData(pixels, WIDTH, HEIGHT);
}

function paint() {
  present(false);
  screen.dataset.frame = run.frame;
  ++shownCount;
}

// The canvas shows the whole window, or in the show view its top left: the show image; black
// with `blank`. As many whole device pixels per show pixel as fit beside the title, the controls
// and the notes; where not even one CSS pixel fits (a phone), as much as fits. Never smoothed.
function present(blank) {
  zelvane._zelvane_present(VIEWS[view], blank ? 1 : 0);
}

function setView(name) {
  view = Object.hasOwn(VIEWS, name) ? name : 'window';
  present(!screen.dataset.frame);
  $('view').setAttribute('aria-pressed', String(view === 'show'));
}

function showCounter(frame, note) {
  $('counter').textContent = `frame ${frame} / ${FRAMES}`;
  if (document.activeElement !== $('timeline') || note === undefined) $('timeline').value = frame;
  $('status').textContent = note || statusText();
}

function statusText() {
  if (run.failed) return 'stopped by an error';
  if (run.ended) return 'the end';
  if (!want.playing) return 'paused';
  return '';
}

function updateButtons() {
  const playing = want.playing && run.active;
  $('play').textContent = playing ? 'Pause' : 'Play';
  if (playing) $('motion-notice').hidden = true;
  document.body.dataset.state = run.failed ? 'failed' : run.ended ? 'ended'
      : !run.active ? 'stopped' : run.wake && !want.playing ? 'paused' : 'running';
  $('status').textContent = want.target !== null ? $('status').textContent : statusText();
  announce();
}

// For screen readers, politely and only when the state changes: never a line per frame.
function announce() {
  const state = document.body.dataset.state;
  const text = state === 'failed' ? `stopped by an error at frame ${run.frame}`
      : state === 'ended' ? `the end: frame ${run.frame} of ${FRAMES}`
      : state === 'paused' && want.target === null ? `paused at frame ${run.frame} of ${FRAMES}`
      : state === 'running' && want.target === null ? 'playing' : null;
  if (text !== null && $('announce').textContent !== text) $('announce').textContent = text;
}

setInterval(() => {
  const now = performance.now();
  const rate = shownCount * 1000 / (now - shownSince);
  shownCount = 0;
  shownSince = now;
  $('rate').textContent = run.active && want.playing && want.target === null
      ? `${rate.toFixed(1)} frames/s shown` : '';
  $('rate').dataset.rate = rate.toFixed(2);
}, 1000);

// --- runs --------------------------------------------------------------------------------------

async function endRun() {
  if (!run.active) return;
  run.ending = true;
  unpark(1);
  await run.done;
}

// New runs start one at a time: while one waits for the old run to end, a later request
// replaces its wishes.
let nextStart = null, starting = false;
function startRun(wishes = {}) {
  nextStart = wishes;
  if (starting) return;
  starting = true;
  (async () => {
    while (nextStart) {
      await endRun();
      const wishesNow = nextStart;
      nextStart = null;
      beginRun(wishesNow);
    }
    starting = false;
  })();
}

// A run of the show on the current files, shown from `target` (paused there unless playing).
function beginRun({target = null, playing = want.playing, tracing = false}) {
  writeFiles();
  clearReport();
  // A new window: black until its first frame.
  present(true);
  delete screen.dataset.frame;
  Object.assign(run, {active: true, frame: 0, wake: null, ending: false, ended: false,
                      failed: false, tracing});
  want.playing = playing;
  want.target = target;
  want.paintWanted = true;
  startPace(0, performance.now());
  lastYield = performance.now();
  updateButtons();
  run.done = (async () => {
    let code = 1;
    try {
      code = await zelvane.ccall('zelvane_run', 'number', ['number'], [tracing ? 1 : 0],
                                 {async: true});
    } catch (e) {
      console.error(e);
    }
    const ending = run.ending;
    if (run.failed && !ending) explainFailure();
    run.active = false;
    run.wake = null;
    want.target = null;
    if (!ending) run.ended = true;
    showCounter(run.frame);
    updateButtons();
    return code;
  })();
  return run.done;
}

function playOrPause() {
  if (!run.active) {
    startRun({playing: true});
    return;
  }
  want.playing = !want.playing;
  if (want.playing && want.target === null && run.wake) {
    startPace(run.frame, performance.now());
    want.paintWanted = true;
    unpark(0);
  }
  updateButtons();
}

function step() {
  want.playing = false;
  if (run.active && want.target === null && run.wake) {
    want.target = run.frame + 1;
    unpark(0);
  } else if (!run.active && !run.failed) {
    startRun({target: 1, playing: false});
  }
  updateButtons();
}

// Left: the frame before the one on screen (or before the one a jump is on its way to), paused;
// the show runs headless again from the start up to it.
function stepBack() {
  want.playing = false;
  const pending = nextStart && nextStart.target != null ? nextStart.target : want.target;
  const from = pending !== null ? pending : Number(screen.dataset.frame) || run.frame;
  if (from > 1) seek(from - 1);
  updateButtons();
}

// Escape out of full screen leaves it; where the desktop player quits (Escape in a window, q),
// the page pauses.
let leftFullscreenAt = -Infinity;
function escape(quits) {
  // A browser that left full screen on this Escape itself may still hand it to the page.
  if (!quits && performance.now() - leftFullscreenAt < 500) return;
  if (document.fullscreenElement) {
    zelvane._zelvane_set_fullscreen(0);
    if (!quits) return;
  }
  if (!want.playing) return;
  want.playing = false;
  updateButtons();
}

function seek(frame) {
  frame = Math.max(1, Math.min(FRAMES, frame | 0));
  if (run.active && !starting && frame > run.frame) {
    want.target = frame;
    if (run.wake) unpark(0);
  } else {
    startRun({target: frame, playing: want.playing});
  }
}

function restart() {
  clearReport();
  clearNotice();
  $('choose').value = $('choose-folder').value = '';
  if (want.playing || !run.active) startRun({playing: true});
  else startRun({target: 1, playing: false});
}

// --- files -------------------------------------------------------------------------------------

function writeFiles() {
  for (const name of FILES) {
    const path = `${FOLDER}/${name}`;
    try { zelvane.FS.unlink(path); } catch (e) { /* not there */ }
    const file = files.get(name);
    if (file && file.bytes) zelvane.FS.writeFile(path, file.bytes);
  }
}

// What the show's own reader for `name` says of these bytes (null: no file): '' when it takes
// them, else the problem in English.
function checkFile(name, bytes) {
  const path = `${CHECKS}/${name}`;
  if (bytes) zelvane.FS.writeFile(path, bytes);
  // Called directly, not through ccall, which would wait for a show suspended between frames.
  const text = new TextEncoder().encode(`${CHECKS}\0${name}\0`);
  const pointer = zelvane._malloc(text.length);
  try {
    zelvane.HEAPU8.set(text, pointer);
    return zelvane.UTF8ToString(zelvane._zelvane_check_file(pointer, pointer + CHECKS.length + 1));
  } finally {
    zelvane._free(pointer);
    if (bytes) zelvane.FS.unlink(path);
  }
}

function setFile(name, bytes, source, problem = checkFile(name, bytes)) {
  files.set(name, {bytes, source, problem});
}

// A file of the site, read no further than the page's limit: {bytes} (null when missing) or
// {tooLarge: true}.
async function fetchFile(url) {
  const response = await fetch(url, {cache: 'no-cache', mode: 'same-origin', credentials: 'same-origin'});
  if (!response.ok) return {bytes: null};
  const declared = Number(response.headers.get('Content-Length'));
  if (declared > LARGEST_FILE) {
    response.body.cancel().catch(() => {});
    return {tooLarge: true};
  }
  const reader = response.body.getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    size += value.length;
    if (size > LARGEST_FILE) {
      reader.cancel().catch(() => {});
      return {tooLarge: true};
    }
    parts.push(value);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return {bytes};
}

async function loadFolder(base) {
  await Promise.all(FILES.map(async (name) => {
    let got = {bytes: null};
    try {
      got = await fetchFile(base + name);
    } catch (e) { /* missing */ }
    if (got.tooLarge) {
      setFile(name, null, `${base}${name}, refused`, 'is too large for the page (over 256 MiB)');
    } else {
      setFile(name, got.bytes, got.bytes ? base + name : `missing from ${base}`);
    }
  }));
  showFiles();
}

// ?files= names a folder of this site; anything else is refused, and the samples are used.
function filesFolder(text) {
  let url;
  try {
    url = new URL(text.endsWith('/') ? text : `${text}/`, location.href);
  } catch (e) {
    return null;
  }
  if (url.origin !== location.origin) return null;
  url.search = '';
  url.hash = '';
  return url.href;
}

function showFiles() {
  const body = $('file-table').tBodies[0];
  body.replaceChildren(...FILES.map((name) => {
    const row = document.createElement('tr');
    const file = files.get(name);
    const problem = file && file.problem;
    row.className = problem ? 'refused' : '';
    for (const text of [name, file ? file.source : '', file && file.bytes
        ? `${file.bytes.length.toLocaleString('en')} bytes` : '',
        problem ? `refused: it ${problem}` : 'taken']) {
      const cell = document.createElement('td');
      cell.textContent = text;
      row.append(cell);
    }
    return row;
  }));
}

// Refusals of the page itself (too large, unreadable): they stay until the next action.
function showNotice(text) {
  $('file-notice').textContent = text;
  $('file-notice').hidden = false;
}

function clearNotice() {
  $('file-notice').textContent = '';
  $('file-notice').hidden = true;
}

// Files dropped or chosen, one by one or a folder's: those named as the show's files are taken
// (the case of the name aside), the rest are named in the notice.
async function takeFiles(list) {
  clearNotice();
  const taken = [], refused = [], others = [];
  for (const file of list) {
    const name = FILES.find((n) => n === file.name.toLowerCase());
    if (!name) {
      others.push(file.name);
      continue;
    }
    if (file.size > LARGEST_FILE) {
      refused.push(`${file.name} is too large for the page (over 256 MiB).`);
      continue;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      refused.push(`${file.name} cannot be read (a folder, or a file the browser may not open).`);
      continue;
    }
    setFile(name, bytes, `your ${file.name}`);
    taken.push(name);
  }
  if (others.length) {
    const named = others.length > 5 ? `${others.slice(0, 4).join(', ')} and ${others.length - 4} more`
        : others.join(', ');
    refused.push(`Not taken: ${named}; the show reads only its seven files (${FILES.join(', ')}).`);
  }
  if (refused.length) showNotice(refused.join(' '));
  if (!taken.length) return;
  showFiles();
  startRun({playing: true});
}

// --- a shape from a word -----------------------------------------------------------------------

let wordShape = null;  // {bytes, word}

function makeWordShape() {
  const word = $('word').value.trim();
  if (!word) return;
  const font = $('word-font').value;
  const measure = document.createElement('canvas').getContext('2d');
  measure.font = font;
  const metrics = measure.measureText(word);
  const pad = 8;
  const left = Math.ceil(metrics.actualBoundingBoxLeft), right = Math.ceil(metrics.actualBoundingBoxRight);
  const up = Math.ceil(metrics.actualBoundingBoxAscent), down = Math.ceil(metrics.actualBoundingBoxDescent);
  const width = Math.max(1, left + right + 2 * pad), height = Math.max(1, up + down + 2 * pad);
  const picture = document.createElement('canvas');
  picture.width = width;
  picture.height = height;
  const draw = picture.getContext('2d', {willReadFrequently: true});
  draw.fillStyle = '#fff';
  draw.fillRect(0, 0, width, height);
  draw.fillStyle = '#000';
  draw.font = font;
  draw.fillText(word, pad + left, pad + up);
  const rgba = draw.getImageData(0, 0, width, height).data;

  const count = 4001;
  const input = zelvane._malloc(rgba.length), output = zelvane._malloc(count * 2);
  let bytes = null, made = 0;
  try {
    zelvane.HEAPU8.set(rgba, input);
    made = zelvane._zelvane_shape_from_picture(input, width, height, count, 210, output);
    if (made > 0) bytes = zelvane.HEAPU8.slice(output, output + made);
  } finally {
    zelvane._free(input);
    zelvane._free(output);
  }
  if (!bytes) {
    $('word-info').textContent = made < 0 ? 'The word is too large to trace.'
        : 'The word has no outline in this font.';
    $('word-result').hidden = false;
    wordShape = null;
    return;
  }
  wordShape = {bytes, word};
  previewShape(bytes);
  $('word-info').textContent = `"${word}": ${bytes.length / 2} points, ${bytes.length} bytes`;
  $('word-result').hidden = false;
}

// The points as the show places them: x = 128 - b1 to the right, y = b2 - 128 upward.
function previewShape(bytes) {
  const preview = $('word-preview').getContext('2d');
  const image = preview.createImageData(256, 256);
  for (let i = 0; i + 1 < bytes.length; i += 2) {
    const x = 255 - bytes[i], y = 255 - bytes[i + 1];
    const at = (y * 256 + x) * 4;
    image.data[at + 1] = 255;
  }
  for (let i = 3; i < image.data.length; i += 4) image.data[i] = 255;
  preview.putImageData(image, 0, 0);
}

function useWordShape() {
  if (!wordShape) return;
  const slot = $('word-slot').value;
  clearNotice();
  setFile(slot, wordShape.bytes, `the word "${wordShape.word}"`);
  showFiles();
  startRun({target: SHAPE_ALONE[slot], playing: false});
  const calm = matchMedia('(prefers-reduced-motion: reduce)').matches;
  $('stage').scrollIntoView({behavior: calm ? 'auto' : 'smooth'});
}

function download(bytes, name, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], {type}));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function downloadWordShape() {
  if (!wordShape) return;
  const name = wordShape.word.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');
  download(wordShape.bytes, `${name || 'word'}.frm`, 'application/octet-stream');
}

// The whole window as drawn for the frame on the canvas, in either view.
function saveFrame() {
  const frame = screen.dataset.frame;
  if (!frame) return;
  const picture = document.createElement('canvas');
  picture.width = WIDTH;
  picture.height = HEIGHT;
  picture.getContext('2d').putImageData(windowImage(), 0, 0);
  picture.toBlob((blob) => {
    if (blob) download(blob, `zelvane-frame-${frame.padStart(4, '0')}.png`, 'image/png');
  }, 'image/png');
}

// --- wiring ------------------------------------------------------------------------------------

function toggleFullscreen() {
  zelvane._zelvane_set_fullscreen(document.fullscreenElement ? 0 : 1);
}

function wire() {
  for (const name of SHAPES) $('word-slot').append(new Option(name, name));
  $('word-slot').value = SHAPES[WORD_SLOT];
  $('timeline').max = FRAMES;
  $('play').onclick = playOrPause;
  $('step').onclick = step;
  $('back').onclick = stepBack;
  $('restart').onclick = restart;
  $('timeline').oninput = () => seek(Number($('timeline').value));
  $('speed').onchange = () => {
    want.fps = Number($('speed').value);
    startPace(run.frame, performance.now());
    want.paintWanted = true;
  };
  $('view').onclick = () => setView(view === 'show' ? 'window' : 'show');
  $('fullscreen').onclick = toggleFullscreen;
  $('save').onclick = saveFrame;
  $('motion-play').onclick = () => {
    $('motion-notice').hidden = true;
    if (!(want.playing && run.active)) playOrPause();
    screen.focus();
  };
  $('choose').onchange = () => takeFiles([...$('choose').files]);
  // A folder picker where the browser has one.
  if ('webkitdirectory' in $('choose-folder')) {
    $('folder-choice').hidden = false;
    $('choose-folder').onchange = () => takeFiles([...$('choose-folder').files]);
  }
  $('samples').onclick = async () => {
    clearNotice();
    clearReport();
    $('choose').value = $('choose-folder').value = '';
    await loadFolder('samples/');
    startRun({playing: true});
  };
  $('word-make').onclick = makeWordShape;
  $('word').onkeydown = (event) => { if (event.key === 'Enter') makeWordShape(); };
  $('word-use').onclick = useWordShape;
  $('word-download').onclick = downloadWordShape;

  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    takeFiles([...event.dataTransfer.files]);
  });
  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement) leftFullscreenAt = performance.now();
  });
  requestAnimationFrame(function refresh(now) {
    lastRefresh = now;
    want.paintWanted = true;
    requestAnimationFrame(refresh);
  });
}

// The show's keys, and a click or a tap on it, come through the module's viewer window, which
// names them and leaves out those the focus takes itself (a field's typing, a button's Space);
// the players' table (player/bindings.cpp) says what each does on a page. True when one acted,
// so that the browser does nothing more with it.
const actions = [];  // by the table's numbers
function takeInput() {
  let acted = false;
  for (let action; (action = zelvane._zelvane_next_action()) >= 0;) {
    if (!actions[action]) continue;
    actions[action]();
    acted = true;
  }
  return acted;
}

function learnActions() {
  const named = {'pause': playOrPause, 'step-on': step, 'step-back': stepBack, 'restart': restart,
                 'fullscreen': toggleFullscreen, 'leave-or-pause': () => escape(false),
                 'leave-and-pause': () => escape(true)};
  const inputs = {};  // by the action's name: the inputs that do it, as the table names them
  for (let i = 0, name; (name = zelvane._zelvane_action_name(i)); ++i) {
    actions[i] = named[zelvane.UTF8ToString(name)] || null;
    inputs[zelvane.UTF8ToString(name)] = zelvane.UTF8ToString(zelvane._zelvane_action_inputs(i));
  }
  // The buttons' titles name their keys.
  for (const [id, action] of [['play', 'pause'], ['back', 'step-back'], ['step', 'step-on'],
                              ['restart', 'restart'], ['fullscreen', 'fullscreen']]) {
    $(id).title += ` (${inputs[action]})`;
  }
  $('fullscreen').title = $('fullscreen').title.replace(/\)$/, `; ${inputs['leave-or-pause']} leaves it)`);
  screen.setAttribute('aria-label',
                      `The show. ${zelvane.UTF8ToString(zelvane._zelvane_key_help())}`);
}

// A slip in the page's own code must not reach the show's module.
function guarded(callback, fallback) {
  return (...args) => {
    try {
      return callback(...args);
    } catch (e) {
      console.error(e);
      return fallback;
    }
  };
}

function learnShowFacts() {
  FRAMES = zelvane._zelvane_frame_count();
  WIDTH = zelvane._zelvane_window_width();
  HEIGHT = zelvane._zelvane_window_height();
  for (let i = 0, name; (name = zelvane._zelvane_view_name(i)); ++i) VIEWS[zelvane.UTF8ToString(name)] = i;
  FILES = [];
  for (let i = 0, name; (name = zelvane._zelvane_show_file(i)); ++i) FILES.push(zelvane.UTF8ToString(name));
  TILE_SHEET = zelvane.UTF8ToString(zelvane._zelvane_tile_file());
  for (let i = 0, name; (name = zelvane._zelvane_show_file(i)); ++i) {
    const frame = zelvane._zelvane_shape_alone_frame(name);
    if (frame) SHAPE_ALONE[zelvane.UTF8ToString(name)] = frame;
  }
  SHAPES = FILES.filter((name) => name !== TILE_SHEET);
}

// Paced at F frames per second; 0, an infinite or a meaningless rate is as fast as possible.
function speedFromUrl() {
  const asked = Number(params.get('fps'));
  const fps = Number.isFinite(asked) && asked > 0 ? asked : 0;
  want.fps = fps;
  const option = [...$('speed').options].find((o) => Number(o.value) === fps);
  if (!option) $('speed').append(new Option(`${fps} frames/s`, String(fps)));
  $('speed').value = String(fps);
}

async function main() {
  $('status').textContent = 'loading';
  zelvane = await createZelvane({
    canvas: screen,
    zelvaneWantsFrame: guarded(wantsFrame, 0),
    zelvaneFrameShown: (frame, drawn, closing, wake) => {
      try {
        frameShown(frame, drawn, closing, wake);
      } catch (e) {
        console.error(e);
        wake(1);
      }
    },
    zelvaneReport: guarded(report),
    zelvaneInput: guarded(takeInput, false),
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  });
  learnShowFacts();
  learnActions();
  wire();
  // A phone held upright shows the show image alone unless asked otherwise.
  const upright = matchMedia('(max-width: 760px) and (orientation: portrait)').matches;
  setView(params.get('view') || (upright ? 'show' : 'window'));
  zelvane.FS.mkdir(FOLDER);
  zelvane.FS.mkdir(CHECKS);
  zelvane.FS.chdir(FOLDER);
  let base = 'samples/';
  if (params.has('files')) {
    base = filesFolder(params.get('files'));
    if (!base) {
      showNotice(`?files= may only name a folder of this site, not ${params.get('files')}; ` +
                 'the sample files are shown instead.');
      base = 'samples/';
    }
  }
  await loadFolder(base);
  if (params.has('fps')) speedFromUrl();
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    // The browser looks for a new build of the site on later visits; its files serve the next.
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn(e));
  }

  if (params.has('trace')) {
    const trace = $('trace');
    trace.hidden = false;
    await beginRun({tracing: true, playing: false});
    trace.textContent = zelvane.UTF8ToString(zelvane._zelvane_trace_text());
    trace.dataset.done = '1';
    return;
  }
  if (params.has('frame')) {
    const frame = Math.max(1, Math.min(FRAMES, Math.floor(Number(params.get('frame'))) || 1));
    startRun({target: frame, playing: false});
    return;
  }
  // For people whom flashes can harm: the first frame, a word of warning and a button to play.
  if (matchMedia('(prefers-reduced-motion: reduce)').matches) {
    $('motion-notice').hidden = false;
    startRun({target: 1, playing: false});
    return;
  }
  startRun({playing: true});
}

main().catch((error) => {
  console.error(error);
  // The status keeps its width; the whole text is its title.
  $('status').textContent = $('status').title =
      `the show cannot start in this browser: ${error.message || error}`;
});
