// The page around the show's WebAssembly module. The module runs the desktop's paced player
// (web/page.cpp, player/): it paces the frames, pauses, steps, jumps and restarts, takes the keys
// and clicks on the canvas, shows the frames there, scaled to the room the page leaves it, and
// takes it to full screen (its viewer window, platform/viewer_web.cpp). This page keeps the
// show's files and their checks, its buttons (commands for the player), what the player tells
// (the counter, the status, the announcements), shapes from words and the downloads.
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
let started = false;          // the player runs

// What the player last told (web/page.cpp, player::State): its state, the frame on screen, the
// show's frame now and the one it runs to, whether it is paused.
const player = {state: '', frame: 0, at: 0, target: 0, paused: false};
const STATES = [];    // the player's states by their numbers (player::State's kinds)
const COMMANDS = {};  // the player's commands by name: their numbers in the module
const ACTIONS = {};   // the players' table's actions by name: their numbers
let BOUND = new Set();  // the inputs the table binds on a page
let shownCount = 0, shownSince = performance.now();

// --- the player --------------------------------------------------------------------------------

// A command for the player, which takes it the next time it looks (the page wakes it for that).
function command(name, {action = 'none', frame = 0, fps = 0, playing = false} = {}) {
  zelvane.zelvaneCommands.push([COMMANDS[name], ACTIONS[action], frame, fps, VIEWS[view],
                                playing ? 1 : 0]);
  zelvane._zelvane_command_queued();
  if (zelvane.zelvaneWake) zelvane.zelvaneWake();
}

const act = (action) => command('act', {action});

function told(kind, frame, at, target, paused, presented) {
  const was = player.state;
  Object.assign(player, {state: STATES[kind], frame, at, target, paused: paused !== 0});
  if (presented) {
    screen.dataset.frame = frame;
    ++shownCount;
  }
  const seeking = player.state === 'seeking';
  // Written only where it changes: the page restyles for every attribute set.
  const put = (element, text) => { if (element.textContent !== text) element.textContent = text; };
  put($('counter'), `frame ${seeking ? at : frame} / ${FRAMES}`);
  const place = String(seeking ? at : frame);
  if ((document.activeElement !== $('timeline') || !seeking) && $('timeline').value !== place) {
    $('timeline').value = place;
  }
  put($('status'), seeking ? `running to frame ${target}` : statusText());
  const playing = !player.paused && (player.state === 'playing' || seeking);
  put($('play'), playing ? 'Pause' : 'Play');
  if (playing) $('motion-notice').hidden = true;
  const state = player.state === 'failed' ? 'failed' : player.state === 'ended' ? 'ended'
      : player.state === 'paused' ? 'paused' : 'running';
  if (document.body.dataset.state !== state) document.body.dataset.state = state;
  announce();
  if (player.state === 'failed' && was !== 'failed') explainFailure();
}

function statusText() {
  return {failed: 'stopped by an error', ended: 'the end', paused: 'paused'}[player.state] || '';
}

// For screen readers, politely and only when the state changes: never a line per frame.
function announce() {
  const text = {
    failed: `stopped by an error at frame ${player.at}`,
    ended: `the end: frame ${player.frame} of ${FRAMES}`,
    paused: `paused at frame ${player.frame} of ${FRAMES}`,
    playing: 'playing',
  }[player.state];
  if (text !== undefined && $('announce').textContent !== text) $('announce').textContent = text;
}

setInterval(() => {
  const now = performance.now();
  const rate = shownCount * 1000 / (now - shownSince);
  shownCount = 0;
  shownSince = now;
  $('rate').textContent = player.state === 'playing' ? `${rate.toFixed(1)} frames/s shown` : '';
  $('rate').dataset.rate = rate.toFixed(2);
}, 1000);

// Before each run of the show: the files as the page holds them now, and no old report.
function runBegins() {
  writeFiles();
  clearReport();
}

// The show's own report, as the desktop shows it; the box opens once the run has ended.
function report(text) {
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

// --- drawing -----------------------------------------------------------------------------------

// The whole window image on screen.
function windowImage() {
  // Made on asking, which may grow the module's memory: its buffer is taken after.
  const rgba = zelvane._zelvane_window_rgba();
  const pixels = new Uint8ClampedArray(zelvane.HEAPU8.buffer, rgba, WIDTH * HEIGHT * 4);
  return new ImageData(pixels, WIDTH, HEIGHT);
}

// The canvas shows the whole window, or in the show view its top left: the show image (the
// player shows it, scaled by the viewer to the room the page leaves).
function setView(name) {
  view = Object.hasOwn(VIEWS, name) ? name : 'window';
  if (started) command('view');
  $('view').setAttribute('aria-pressed', String(view === 'show'));
}

// A new run on the files as they are now, from the first frame, playing (or paused at `frame`).
function runAnew(frame = 1, playing = true) {
  command('run', {frame, playing});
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
  runAnew();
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
  runAnew(SHAPE_ALONE[slot], false);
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

function wire() {
  for (const name of SHAPES) $('word-slot').append(new Option(name, name));
  $('word-slot').value = SHAPES[WORD_SLOT];
  $('timeline').max = FRAMES;
  // The buttons do what the table's inputs do, in the player.
  $('play').onclick = () => act('pause');
  $('step').onclick = () => act('step-on');
  $('back').onclick = () => act('step-back');
  $('restart').onclick = () => {
    clearReport();
    clearNotice();
    $('choose').value = $('choose-folder').value = '';
    act('restart');
  };
  $('fullscreen').onclick = () => act('fullscreen');
  $('timeline').oninput = () => command('seek', {frame: Number($('timeline').value)});
  $('speed').onchange = () => command('pace', {fps: Number($('speed').value)});
  $('view').onclick = () => setView(view === 'show' ? 'window' : 'show');
  $('save').onclick = saveFrame;
  $('motion-play').onclick = () => {
    $('motion-notice').hidden = true;
    if (player.paused || player.state === 'ended' || player.state === 'failed') act('pause');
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
    runAnew();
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
}

// The show's keys, and a click or a tap on it, come through the module's viewer window, which
// names them and leaves out those the focus takes itself (a field's typing, a button's Space),
// to the player; the players' table (player/bindings.cpp) says what each does on a page. True
// for an input the table binds, so that the browser does nothing more with it.
function bound(event) {
  const [kind, key, alt] = event;
  return kind === 0 && BOUND.has(`${alt ? 'Alt+' : ''}${key}`);
}

function learnActions() {
  const inputs = {};  // by the action's name: the inputs that do it, as the table names them
  for (let i = 0, name; (name = zelvane._zelvane_action_name(i)); ++i) {
    ACTIONS[zelvane.UTF8ToString(name)] = i;
    inputs[zelvane.UTF8ToString(name)] = zelvane.UTF8ToString(zelvane._zelvane_action_inputs(i));
  }
  for (let i = 0, name; (name = zelvane._zelvane_command_name(i)); ++i) {
    COMMANDS[zelvane.UTF8ToString(name)] = i;
  }
  for (let i = 0, name; (name = zelvane._zelvane_state_name(i)); ++i) {
    STATES[i] = zelvane.UTF8ToString(name);
  }
  BOUND = new Set(zelvane.UTF8ToString(zelvane._zelvane_bound_inputs()).split('\n').filter(Boolean));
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
  const option = [...$('speed').options].find((o) => Number(o.value) === fps);
  if (!option) $('speed').append(new Option(`${fps} frames/s`, String(fps)));
  $('speed').value = String(fps);
}

async function main() {
  $('status').textContent = 'loading';
  zelvane = await createZelvane({
    canvas: screen,
    zelvaneCommands: [],
    zelvaneRunBegins: guarded(runBegins),
    zelvaneTold: guarded(told),
    zelvaneReport: guarded(report),
    zelvaneInput: guarded(bound, false),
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
  // The canvas's drawing context is made while the files load, not after (the first making
  // takes a few milliseconds in some engines); the viewer gets this one.
  screen.getContext('2d', {alpha: false});
  await loadFolder(base);
  if (params.has('fps')) speedFromUrl();
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    // The browser looks for a new build of the site on later visits; its files serve the next.
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn(e));
  }

  if (params.has('trace')) {
    const trace = $('trace');
    trace.hidden = false;
    runBegins();
    let code = 1;
    try {
      code = await zelvane.ccall('zelvane_trace', 'number', [], [], {async: true});
    } catch (e) {
      console.error(e);
    }
    if (code !== 0) explainFailure();
    trace.textContent = zelvane.UTF8ToString(zelvane._zelvane_trace_text());
    trace.dataset.done = '1';
    return;
  }
  let from = 1, paused = false;
  if (params.has('frame')) {
    from = Math.max(1, Math.min(FRAMES, Math.floor(Number(params.get('frame'))) || 1));
    paused = true;
  } else if (matchMedia('(prefers-reduced-motion: reduce)').matches) {
    // For people whom flashes can harm: the first frame, a word of warning and a button to play.
    $('motion-notice').hidden = false;
    paused = true;
  }
  command('pace', {fps: Number($('speed').value)});
  started = true;
  // The player runs for as long as the page is open.
  await zelvane.ccall('zelvane_play', 'number', ['number', 'number', 'number'],
                      [from, paused ? 1 : 0, VIEWS[view]], {async: true});
  throw new Error('the page has no canvas to show the show in');
}

main().catch((error) => {
  console.error(error);
  // The status keeps its width; the whole text is its title.
  $('status').textContent = $('status').title =
      `the show cannot start in this browser: ${error.message || error}`;
});
