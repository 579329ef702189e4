// The page around the show's WebAssembly module. The module runs the show exactly as the desktop
// does and, after every frame, asks this page whether to go on (platform/web.cpp): the page paces
// the frames, pauses, steps, jumps (by running the show headless to the frame) and restarts.
'use strict';

const FRAMES = 1930;
const WIDTH = 1024, HEIGHT = 790;
const SHAPES = ['quorl.frm', '1.frm', 'kreis.frm', 'c64.frm', 'kreis2.frm', 'mirevan.frm'];
const FILES = [...SHAPES, '01.bmp'];
// The frame that shows each shape alone, the morph at one end.
const SHAPE_FRAME = {'1.frm': 1, 'quorl.frm': 256, 'kreis.frm': 511, 'c64.frm': 766,
                     'kreis2.frm': 1021, 'mirevan.frm': 1276};
const LARGEST_FILE = 256 * 1024 * 1024;
const FOLDER = '/show';

const $ = (id) => document.getElementById(id);
const screen = $('screen');
const context = screen.getContext('2d', {alpha: false});
const params = new URLSearchParams(location.search);

let zelvane = null;           // the module
const files = new Map();      // name -> {bytes: Uint8Array or null (missing), source: text}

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
let shownCount = 0, shownSince = performance.now();

// --- the module's questions --------------------------------------------------------------------

function wantsFrame(frame) {
  if (run.ending || run.tracing) return 0;
  if (want.target !== null) return frame >= want.target ? 1 : 0;
  if (!want.playing) return 1;
  if (want.fps > 0) return frame >= dueFrame(performance.now()) ? 1 : 0;
  return want.paintWanted ? 1 : 0;
}

function frameShown(frame, drawn, wake) {
  run.frame = frame;
  if (drawn) paint();
  if (run.ending) return wake(1);
  // The closing picture is the last frame and stays on the canvas; past it the show only ends.
  if (frame >= FRAMES && !run.tracing) {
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
  if (drawn) want.paintWanted = false;
  return breathe(now, 8, wake);
}

function report(text) {
  if (run.ending) return;
  run.failed = true;
  $('report').textContent = text;
  $('report').hidden = false;
  $('error-text').textContent = text;
  const dialog = $('error-dialog');
  if (!dialog.open) dialog.showModal();
}

// Goes on at once, or after a turn of the event loop once `slice` ms of work have passed.
function breathe(now, slice, wake) {
  if (now - lastYield < slice) return wake(0);
  lastYield = now;
  afterTurn(() => resume(wake));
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

function paint() {
  const pixels = new Uint8ClampedArray(zelvane.HEAPU8.buffer, zelvane._zelvane_window_rgba(),
                                       WIDTH * HEIGHT * 4);
  context.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0);
  screen.dataset.frame = run.frame;
  ++shownCount;
}

// Whole device pixels per show pixel, as many as fit; the canvas is never smoothed.
function fitScreen() {
  const stage = $('stage');
  const full = document.fullscreenElement === stage;
  const ratio = window.devicePixelRatio || 1;
  const width = (full ? screen.parentElement.clientWidth : stage.clientWidth) * ratio;
  const height = window.innerHeight * ratio;
  const scale = Math.max(1, Math.floor(Math.min(width / WIDTH, height / HEIGHT)));
  screen.style.width = `${WIDTH * scale / ratio}px`;
  screen.style.height = `${HEIGHT * scale / ratio}px`;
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
  $('play').textContent = want.playing && run.active ? 'Pause' : 'Play';
  document.body.dataset.state = run.failed ? 'failed' : run.ended ? 'ended'
      : !run.active ? 'stopped' : run.wake && !want.playing ? 'paused' : 'running';
  $('status').textContent = want.target !== null ? $('status').textContent : statusText();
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
  // A new window: black until its first frame.
  context.fillStyle = '#000';
  context.fillRect(0, 0, WIDTH, HEIGHT);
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

async function loadFolder(base) {
  await Promise.all(FILES.map(async (name) => {
    let bytes = null;
    try {
      const response = await fetch(base + name, {cache: 'no-cache'});
      if (response.ok) bytes = new Uint8Array(await response.arrayBuffer());
    } catch (e) { /* missing */ }
    files.set(name, {bytes, source: bytes ? base + name : `missing from ${base}`});
  }));
  showFiles();
}

function showFiles() {
  const body = $('file-table').tBodies[0];
  body.replaceChildren(...FILES.map((name) => {
    const row = document.createElement('tr');
    const file = files.get(name);
    for (const text of [name, file ? file.source : '', file && file.bytes
        ? `${file.bytes.length.toLocaleString('en')} bytes` : '']) {
      const cell = document.createElement('td');
      cell.textContent = text;
      row.append(cell);
    }
    return row;
  }));
}

async function takeFiles(list) {
  const taken = [];
  for (const file of list) {
    const lower = file.name.toLowerCase();
    let name = FILES.find((n) => n === lower);
    if (!name) name = lower.endsWith('.bmp') ? '01.bmp' : $('drop-slot').value;
    if (file.size > LARGEST_FILE) {
      $('status').textContent = `${file.name} is too large for the page (over 256 MiB)`;
      continue;
    }
    try {
      files.set(name, {bytes: new Uint8Array(await file.arrayBuffer()), source: `your ${file.name}`});
      taken.push(name);
    } catch (e) {
      $('status').textContent = `${file.name} cannot be read`;
    }
  }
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
  files.set(slot, {bytes: wordShape.bytes, source: `the word "${wordShape.word}"`});
  showFiles();
  startRun({target: SHAPE_FRAME[slot], playing: false});
  $('stage').scrollIntoView({behavior: 'smooth'});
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

function saveFrame() {
  screen.toBlob((blob) => {
    if (blob) download(blob, `zelvane-frame-${String(run.frame).padStart(4, '0')}.png`, 'image/png');
  }, 'image/png');
}

// --- wiring ------------------------------------------------------------------------------------

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else $('stage').requestFullscreen().catch(() => {});
}

function wire() {
  for (const select of [$('drop-slot'), $('word-slot')]) {
    for (const name of SHAPES) select.append(new Option(name, name));
  }
  $('word-slot').value = 'kreis.frm';
  $('play').onclick = playOrPause;
  $('step').onclick = step;
  $('restart').onclick = restart;
  $('timeline').oninput = () => seek(Number($('timeline').value));
  $('speed').onchange = () => {
    want.fps = Number($('speed').value);
    startPace(run.frame, performance.now());
    want.paintWanted = true;
  };
  $('fullscreen').onclick = toggleFullscreen;
  $('save').onclick = saveFrame;
  $('choose').onchange = () => takeFiles([...$('choose').files]);
  $('samples').onclick = async () => {
    await loadFolder('samples/');
    startRun({playing: true});
  };
  $('word-make').onclick = makeWordShape;
  $('word').onkeydown = (event) => { if (event.key === 'Enter') makeWordShape(); };
  $('word-use').onclick = useWordShape;
  $('word-download').onclick = downloadWordShape;

  document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey || $('error-dialog').open) return;
    const target = event.target;
    if (target.matches('input[type=text], select, textarea')) return;
    if (target.matches('input[type=range]') && event.key === 'ArrowRight') event.preventDefault();
    switch (event.key) {
      case ' ': playOrPause(); break;
      case 'ArrowRight': step(); break;
      case 'f': case 'F': toggleFullscreen(); break;
      case 'Home': restart(); break;
      default: return;
    }
    event.preventDefault();
  });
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
  window.addEventListener('resize', fitScreen);
  document.addEventListener('fullscreenchange', fitScreen);
  requestAnimationFrame(function refresh() {
    want.paintWanted = true;
    requestAnimationFrame(refresh);
  });
  fitScreen();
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

async function main() {
  wire();
  $('status').textContent = 'loading';
  zelvane = await createZelvane({
    zelvaneWantsFrame: guarded(wantsFrame, 0),
    zelvaneFrameShown: (frame, drawn, wake) => {
      try {
        frameShown(frame, drawn, wake);
      } catch (e) {
        console.error(e);
        wake(1);
      }
    },
    zelvaneReport: guarded(report),
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  });
  zelvane.FS.mkdir(FOLDER);
  zelvane.FS.chdir(FOLDER);
  let base = params.get('files') || 'samples/';
  if (!base.endsWith('/')) base += '/';
  await loadFolder(base);

  if (params.has('fps')) {
    const fps = Math.max(0, Number(params.get('fps')) || 0);
    want.fps = fps;
    const option = [...$('speed').options].find((o) => Number(o.value) === fps);
    if (!option) $('speed').append(new Option(`${fps} frames per second`, String(fps)));
    $('speed').value = String(fps);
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
  startRun({playing: true});
}

main().catch((error) => {
  console.error(error);
  $('status').textContent = `the show cannot start in this browser: ${error.message || error}`;
});
