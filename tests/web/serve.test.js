// web/serve.js against hostile and odd requests: each gets 400 or 404 (never a file from outside
// its folder), and the server keeps serving afterwards.
'use strict';
const assert = require('node:assert');
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const {test, before, after} = require('node:test');
const h = require('./helpers');

let server, port;
const site = path.join(h.scratch, 'site');
const secret = path.join(h.scratch, 'secret.txt');

before(async () => {
  fs.mkdirSync(path.join(site, 'samples'), {recursive: true});
  fs.writeFileSync(path.join(site, 'index.html'), '<p>page</p>');
  fs.writeFileSync(path.join(site, 'samples/1.frm'), Buffer.from([1, 2]));
  fs.writeFileSync(secret, 'outside');
  fs.symlinkSync(secret, path.join(site, 'link-out.txt'));
  fs.symlinkSync('/', path.join(site, 'root'));
  server = spawn(process.execPath, [path.join(h.source, 'web/serve.js'), site, '0'],
                 {stdio: ['ignore', 'pipe', 'inherit']});
  port = await new Promise((resolve, reject) => {
    server.stdout.on('data', (chunk) => {
      const match = /127\.0\.0\.1:(\d+)\//.exec(String(chunk));
      if (match) resolve(Number(match[1]));
    });
    server.on('exit', () => reject(new Error('the server stopped')));
  });
});

after(() => server && server.kill());

// One raw request, as a hostile client sends it (no client-side cleaning of the path).
function request(line) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.write(`${line}\r\nHost: x\r\nConnection: close\r\n\r\n`));
    let text = '';
    socket.on('data', (chunk) => { text += chunk.toString('latin1'); });
    socket.on('end', () => resolve({status: Number(/^HTTP\/1\.1 (\d+)/.exec(text)?.[1]), text}));
    socket.on('error', reject);
  });
}

test('hostile and odd paths: 400 or 404, nothing from outside, the server stays up', async () => {
  const cases = [
    ['/index.html%00.png', 400],
    ['/%00', 400],
    ['/%E0%A4%A', 400],
    ['/%ZZ', 400],
    ['/..%5c..%5cetc%5cpasswd', 400],
    ['/../../../../etc/passwd', 404],
    ['/%2e%2e/%2e%2e/etc/passwd', 404],
    ['/samples/..%2f..%2fsecret.txt', 404],
    ['/link-out.txt', 404],
    ['/root/etc/passwd', 404],
    ['/samples', 404],
    ['/samples/', 404],
    ['/nothing-here.js', 404],
    ['*', 400],
    ['http://elsewhere/../etc/passwd', 400],
    [`/${'a'.repeat(5000)}`, 404],
  ];
  for (const [target, status] of cases) {
    const answer = await request(`GET ${target} HTTP/1.1`);
    assert.strictEqual(answer.status, status, target);
    assert.ok(!answer.text.includes('outside') && !answer.text.includes('root:'), target);
  }
  // Not HTTP at all.
  assert.strictEqual((await request('\x01\x02 garbage')).status, 400);
  assert.strictEqual((await request('POST / HTTP/1.1')).status, 405);
  const page = await request('GET / HTTP/1.1');
  assert.strictEqual(page.status, 200);
  assert.ok(page.text.endsWith('<p>page</p>'));
  assert.strictEqual((await request('GET /samples/1.frm HTTP/1.1')).status, 200);
  assert.strictEqual(server.exitCode, null);
});
