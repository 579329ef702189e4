// The kit for node (build-web/zelvane-kit.js) against the native kit: the same frames, and for
// spoilt files the same frames before the failure, the same report class and message, the same
// exit code.
'use strict';
const assert = require('node:assert');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const {test} = require('node:test');
const h = require('./helpers');

test('the node kit traces the sample show exactly as the native kit', () => {
  const result = h.webTrace(h.assets);
  assert.strictEqual(result.code, 0, result.err);
  assert.strictEqual(result.err, '');
  assert.ok(result.out === h.sampleTrace, 'trace differs from tests/data/sample-trace.txt');
});

test('trace --frames stops where asked; a bad command line is exit code 2', () => {
  const result = h.webTrace(h.assets, '--frames', '3');
  assert.strictEqual(result.code, 0);
  assert.strictEqual(result.out, h.sampleTrace.split('\n').slice(0, 3).join('\n') + '\n');
  for (const args of [['--frames', '0'], ['--frames'], ['--bogus']]) {
    const bad = h.webTrace(h.assets, ...args), native = h.nativeTrace(h.assets, ...args);
    assert.strictEqual(bad.code, 2, args.join(' '));
    assert.strictEqual(bad.err, native.err, args.join(' '));
  }
});

test('standard output closed: the kit fails with exit code 3 as the native kit does', () => {
  const closed = (program, ...args) =>
    h.run('bash', ['-c', '"$@" >&-', '-', program, ...args, 'trace', '--frames', '3'], h.assets);
  const web = closed(process.execPath, path.join(h.webBuild, 'zelvane-kit.js'));
  const native = closed(h.nativeKit);
  assert.strictEqual(native.code, 3, native.err);
  assert.strictEqual(web.code, native.code, web.err);
  // The native kit's buffer fails at the end, the node kit's first line at once (with a reason).
  assert.ok(web.err.startsWith(native.err.trimEnd()), web.err);
  // /dev/null is no closed output.
  const devNull = h.run('bash', ['-c', '"$@" >/dev/null', '-', process.execPath,
                                 path.join(h.webBuild, 'zelvane-kit.js'), 'trace', '--frames', '3'], h.assets);
  assert.deepStrictEqual([devNull.code, devNull.err], [0, '']);
});

// The spoilt folders every kit comparison shares (tests/spoilt_folders.sh: a name and a shell
// command run in a copy of the samples), then a few more of this build's own.
const shared = execFileSync('bash', ['-c', 'source "$1"; printf "%s\\n" "${spoilt_folders[@]}"', '-',
                                     path.join(h.source, 'tests/spoilt_folders.sh')],
                            {encoding: 'utf8', env: {...process.env, assets: h.assets}})
    .trim().split('\n').map((row) => {
      const bar = row.indexOf('|');
      return [row.slice(0, bar), (folder) => execFileSync('bash', ['-c', row.slice(bar + 1)],
                                                          {cwd: folder, env: {...process.env, assets: h.assets}})];
    });
const write = (name, bytes) => (folder) => fs.writeFileSync(path.join(folder, name), bytes);
// A named pipe in place of a show file would make a careless reader wait for a writer forever.
const pipe = (name) => (folder) => {
  fs.rmSync(path.join(folder, name));
  execFileSync('mkfifo', [path.join(folder, name)]);
};
const spoilt = [
  ...shared,
  ['quorl.frm a named pipe', pipe('quorl.frm')],
  ['01.bmp a named pipe', pipe('01.bmp')],
  ['1.frm empty', write('1.frm', Buffer.alloc(0))],
  ['01.bmp of 1 byte', write('01.bmp', Buffer.from([66]))],
  ...['found-2pow31-rows.bmp', 'huge-rle.bmp', 'offset-past-end.bmp'].map((bomb) =>
    [`01.bmp: the fuzz seed ${bomb}`, (folder) =>
      fs.copyFileSync(path.join(h.source, 'fuzz/corpus/bitmap', bomb), path.join(folder, '01.bmp'))]),
];

for (const [name, spoil] of spoilt) {
  test(`spoilt: ${name}`, () => {
    const folder = h.showFolder(spoil);
    const native = h.nativeTrace(folder), web = h.webTrace(folder);
    assert.strictEqual(native.code, 1, `the native kit should fail: ${native.err}`);
    assert.strictEqual(web.code, native.code);
    assert.ok(web.out === native.out, 'frames before the failure differ');
    const a = h.parseReport(native.err), b = h.parseReport(web.err);
    assert.deepStrictEqual([b.className, b.message, b.after], [a.className, a.message, a.after]);
    assert.strictEqual(b.module, 'zelvane-kit.wasm');
    assert.ok(h.raiseSite(b.offset), `the offset ${b.offset} names no raise site`);
  });
}
