// A static file server for the page, on 127.0.0.1 only: node serve.js FOLDER [PORT]
// (port 0 picks a free one). Prints the address once it listens. It serves the regular files
// inside FOLDER and nothing else: any other path is 400 (malformed) or 404, and no request,
// however odd, stops it.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const root = path.resolve(process.argv[2] || '.');
const port = Number(process.argv[3] || 8080);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`serve.js: the port must be a whole number from 0 to 65535, not '${process.argv[3]}'`);
  process.exit(2);
}
if (!fs.existsSync(path.join(root, 'index.html'))) {
  console.error(`serve.js: no index.html in ${root} (run scripts/web)`);
  process.exit(2);
}
const realRoot = fs.realpathSync(root);
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.png': 'image/png',
  '.bmp': 'image/bmp', '.frm': 'application/octet-stream', '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json', '.ico': 'image/x-icon',
};

function fail(response, status) {
  if (response.headersSent) {
    response.destroy();
    return;
  }
  response.writeHead(status, {'Content-Type': 'text/plain; charset=utf-8'})
      .end(status === 404 ? 'not found\n' : 'bad request\n');
}

// The file a request path names, or a status: 400 for a path that is no path, 404 for one that
// leads nowhere this server shows.
function fileFor(url) {
  if (typeof url !== 'string' || !url.startsWith('/')) return 400;
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://localhost').pathname);
  } catch (e) {
    return 400;
  }
  // NUL and backslashes mean nothing in a file name here, and the system would refuse or
  // misread them.
  if (/[\0\\]/.test(name)) return 400;
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  if (!file.startsWith(root + path.sep)) return 404;
  return file;
}

function serve(request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, {Allow: 'GET, HEAD'}).end();
    return;
  }
  const file = fileFor(request.url);
  if (typeof file === 'number') {
    fail(response, file);
    return;
  }
  // Only regular files, and only inside the folder also after links are followed.
  fs.realpath(file, (error, real) => {
    if (error || !real.startsWith(realRoot + path.sep)) {
      fail(response, 404);
      return;
    }
    fs.stat(real, (statError, info) => {
      if (statError || !info.isFile()) {
        fail(response, 404);
        return;
      }
      // Streamed: a visitor's reader may stop early (the page refuses files over its limit).
      const stream = fs.createReadStream(real);
      stream.on('error', () => fail(response, 404));
      stream.on('open', () => {
        response.writeHead(200, {
          'Content-Type': types[path.extname(real).toLowerCase()] || 'application/octet-stream',
          'Content-Length': info.size,
          'Cache-Control': 'no-cache',
        });
        if (request.method === 'HEAD') {
          stream.destroy();
          response.end();
        } else {
          stream.pipe(response);
        }
      });
    });
  });
}

const server = http.createServer((request, response) => {
  try {
    serve(request, response);
  } catch (e) {
    fail(response, 400);
  }
});
// A request node's parser cannot read at all.
server.on('clientError', (error, socket) => {
  if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
  else socket.destroy();
});
server.on('error', (error) => {
  console.error(`serve.js: cannot serve on 127.0.0.1:${port}: ${error.code || error.message}`);
  process.exit(1);
});
server.listen(port, '127.0.0.1', () => {
  console.log(`Serving ${root} at http://127.0.0.1:${server.address().port}/`);
});
