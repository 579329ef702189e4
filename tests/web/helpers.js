// Shared by the browser build's tests: the programs under test, folders of show files, the
// native kit's frames as RGB bytes.
'use strict';
const assert = require('node:assert');
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const source = path.resolve(__dirname, '../..');
const webBuild = path.resolve(process.env.ZELVANE_WEB_BUILD || path.join(source, 'build-web'));
const nativeKit = path.resolve(process.env.ZELVANE_NATIVE_KIT || path.join(source, 'build/zelvane-kit'));
const assets = path.join(source, 'assets');
const showFiles = ['quorl.frm', '1.frm', '01.bmp', 'kreis.frm', 'c64.frm', 'kreis2.frm', 'mirevan.frm'];
const sampleTrace = fs.readFileSync(path.join(source, 'tests/data/sample-trace.txt'), 'utf8');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'zelvane-web-'));
process.on('exit', () => fs.rmSync(scratch, {recursive: true, force: true}));

// A copy of the sample files, spoilt by `spoil(folder)`.
let folders = 0;
function showFolder(spoil = () => {}) {
  const folder = path.join(scratch, `show-${++folders}`);
  fs.mkdirSync(folder);
  for (const name of showFiles) fs.copyFileSync(path.join(assets, name), path.join(folder, name));
  spoil(folder);
  return folder;
}

function run(program, args, folder) {
  // A hang is a failure, not a stalled test run.
  const result = spawnSync(program, args, {cwd: folder, encoding: 'utf8', maxBuffer: 1 << 26,
                                           timeout: 120000});
  if (result.error) throw result.error;
  return {code: result.status, out: result.stdout, err: result.stderr};
}

const nativeTrace = (folder, ...args) => run(nativeKit, ['trace', ...args], folder);
const webTrace = (folder, ...args) =>
  run(process.execPath, [path.join(webBuild, 'zelvane-kit.js'), 'trace', ...args], folder);

// "Exception <class> in Modul <module> bei <offset>.\n<message>" taken apart, with the lines
// after it (the kit's line naming the file).
function parseReport(text) {
  const match = /^Exception (\S+) in Modul (\S+) bei ([0-9A-F]{8})\.\n([^\n]*)(?:\n([\s\S]*))?$/
      .exec(text.trimEnd());
  assert.ok(match, `not an error report: ${JSON.stringify(text)}`);
  return {className: match[1], module: match[2], offset: match[3], message: match[4],
          after: match[5] || ''};
}

// The source line a browser build's report offset names (runtime/errors.cpp, RaiseSiteNumber:
// the CRC-32 of the file's last two path parts over the line), as "shapes/shapes.cpp:14", when
// that line raises; else null.
function crc32(bytes) {  // zlib.crc32 is not in Node.js 18
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; ++bit) crc = (crc >>> 1) ^ (0xEDB88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}
function raiseSite(offset) {
  const number = parseInt(offset, 16), line = number & 0xFFFF;
  const files = spawnSync('git', ['ls-files', '*.cpp', '*.h'], {cwd: source, encoding: 'utf8'}).stdout;
  for (const file of files.trim().split('\n')) {
    const tail = file.split('/').slice(-2).join('/');
    if ((crc32(Buffer.from(tail)) & 0xFFFF0000) >>> 0 !== (number & 0xFFFF0000) >>> 0) continue;
    const text = fs.readFileSync(path.join(source, file), 'utf8').split('\n')[line - 1] || '';
    if (/\bRaise[A-Za-z]+\(/.test(text)) return `${file}:${line}`;
  }
  return null;
}

// The native kit's window image after `frame`, as 1,024 x 790 RGB bytes.
function nativeFrame(folder, frame) {
  const file = path.join(scratch, `frame-${++folders}.png`);
  const result = run(nativeKit, ['frame', String(frame), file], folder);
  assert.strictEqual(result.code, 0, result.err);
  const picture = readPng(fs.readFileSync(file));
  assert.deepStrictEqual([picture.width, picture.height], [1024, 790]);
  return picture.rgb;
}

// A PNG without interlacing as the kit writes them (8-bit RGB or RGBA, or paletted with 1 to 8
// bits a pixel), as RGB bytes.
function readPng(bytes) {
  let at = 8, width = 0, height = 0, depth = 8, colour = 0, palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at), type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      [depth, colour] = [body[8], body[9]];
      assert.ok((colour === 3 ? [1, 2, 4, 8] : [8]).includes(depth), 'bit depth');
      assert.ok([2, 3, 6].includes(colour) && body[12] === 0, 'colour type or interlacing');
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = {2: 3, 3: 1, 6: 4}[colour];
  const bpp = Math.max(1, channels * depth / 8);  // bytes a filter looks back
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = Math.ceil(width * channels * depth / 8), lines = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= bpp ? lines[y * stride + x - bpp] : 0;
      const b = y > 0 ? lines[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? lines[(y - 1) * stride + x - bpp] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      lines[y * stride + x] = (line[x] + predictor) & 0xFF;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const i = y * width + x;
      if (colour === 3) {
        const bit = x * depth, byte = lines[y * stride + (bit >> 3)];
        const index = (byte >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
        palette.copy(rgb, i * 3, index * 3, index * 3 + 3);
      } else {
        lines.copy(rgb, i * 3, y * stride + x * channels, y * stride + x * channels + 3);
      }
    }
  }
  return {width, height, rgb};
}

// How many pixels of two RGB images differ.
function differingPixels(a, b) {
  assert.strictEqual(a.length, b.length);
  let count = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++count;
  }
  return count;
}

module.exports = {source, webBuild, nativeKit, assets, showFiles, sampleTrace, scratch, showFolder,
                  run, nativeTrace, webTrace, parseReport, raiseSite, nativeFrame, readPng, differingPixels};
