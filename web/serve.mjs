// A static web server for the built page, on 127.0.0.1: `node serve.mjs DIR [PORT]
// [--until-stdin-ends] [--no-policy]`; without --no-policy every file comes with the strict
// Content-Security-Policy docs/web.md gives. `/plain` is an empty page of the site's address
// without the policy, from which the tests look into the browser's storage. It prints "serving http://127.0.0.1:PORT/" once it listens (port 0: any
// free port). With --until-stdin-ends it stops when its standard input closes, as it does when
// the program that started it ends, however it ends.
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import {extname, join, normalize, resolve} from 'node:path';

const root = resolve(process.argv[2] || '.');
const port = Number(process.argv[3] || 8000);
const strictPolicy = !process.argv.includes('--no-policy');
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
// The strict policy docs/web.md gives for a host: the page must play under it.
const contentSecurityPolicy = [
  "default-src 'none'", "script-src 'self' 'wasm-unsafe-eval'", "style-src 'self'",
  "img-src 'self'", "connect-src 'self'", "worker-src 'self'", "manifest-src 'self'",
  "base-uri 'none'", "form-action 'none'", "frame-ancestors 'none'",
].join('; ');

const server = createServer(async (request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  if (path === '/plain') {
    response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store'});
    response.end('<!doctype html><title>plain</title>');
    return;
  }
  const file = normalize(join(root, path === '/' ? 'index.html' : path));
  if (!file.startsWith(root + '/') || !types[extname(file)]) {
    response.writeHead(404).end();
    return;
  }
  try {
    const body = await readFile(file);
    const headers = {'Content-Type': types[extname(file)], 'Cache-Control': 'no-store',
                     'X-Content-Type-Options': 'nosniff'};
    if (strictPolicy) headers['Content-Security-Policy'] = contentSecurityPolicy;
    response.writeHead(200, headers);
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
