// A static web server for the built page, on 127.0.0.1: `node serve.mjs DIR [PORT]
// [--until-stdin-ends]`. It prints "serving http://127.0.0.1:PORT/" once it listens (port 0: any
// free port). With --until-stdin-ends it stops when its standard input closes, as it does when
// the program that started it ends, however it ends.
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import {extname, join, normalize, resolve} from 'node:path';

const root = resolve(process.argv[2] || '.');
const port = Number(process.argv[3] || 8000);
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
};

const server = createServer(async (request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  const file = normalize(join(root, path === '/' ? 'korvanex.html' : path));
  if (!file.startsWith(root + '/') || !types[extname(file)]) {
    response.writeHead(404).end();
    return;
  }
  try {
    const body = await readFile(file);
    response.writeHead(200, {'Content-Type': types[extname(file)], 'Cache-Control': 'no-store'});
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
server.listen(port, '127.0.0.1', () => {
  console.log(`serving http://127.0.0.1:${server.address().port}/`);
});
if (process.argv.includes('--until-stdin-ends')) {
  process.stdin.on('end', () => process.exit(0));
  process.stdin.resume();
}
