// SPDX-License-Identifier: MIT
// What the page's browser tests share: the two browser engines (the
// system's Chromium and Firefox ESR, both driven by puppeteer-core from
// build-web/deps), a server for the built page, a page opened with address
// options, and the native program run on the same input for comparison.
//
// A test file, tests/web/NAME_test.mjs, exports `tests`: a list of
//   { name, run: async (t) => {...}, engines: ['chromium'] (optional: both) }
// where `t` is a Test (below): t.open({...address options}), t.js(...),
// t.waitFor(...), t.press(...), t.snap(...), t.native(...), t.check(...).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const HERE = path.dirname(fileURLToPath(import.meta.url));
export const ROOT = path.resolve(HERE, '..', '..');
const require = createRequire(path.join(ROOT, 'build-web', 'deps', 'node_modules', '/'));
const puppeteer = require('puppeteer-core');

// The game's data files, from the one list of them that every build reads.
export const DATA_FILES = fs.readFileSync(path.join(ROOT, 'data', 'files.list'), 'utf8').split('\n')
  .map((l) => l.trim()).filter((l) => l !== '' && !l.startsWith('#'));

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- the engines

export const ENGINES = {
  chromium: {
    browser: 'chrome',
    executablePath: '/usr/bin/chromium',
    // zubi.test: this machine under a name that is not its own, for a page
    // that is not a secure context.
    args: ['--no-sandbox', '--window-size=1280,800', '--host-resolver-rules=MAP zubi.test 127.0.0.1'],
  },
  firefox: {
    browser: 'firefox',
    executablePath: '/usr/bin/firefox-esr',
    args: ['--width=1280', '--height=800'],
    prefs: {
      'network.dns.localDomains': 'zubi.test',
      'dom.security.https_first': false,
      'dom.security.https_only_mode': false,
    },
  },
};

// `more`: further options of puppeteer's launch (a profile of the test's
// own: userDataDir).
export async function launch(engine, more = {}) {
  const e = ENGINES[engine];
  if (!e) throw new Error(`no engine ${engine}: ${Object.keys(ENGINES).join(', ')}`);
  return puppeteer.launch({
    browser: e.browser, executablePath: e.executablePath, args: e.args, headless: true,
    extraPrefsFirefox: e.prefs,
    defaultViewport: { width: 1280, height: 800 }, protocolTimeout: 120000, ...more,
  });
}

// ---- the page's server: the built site on 127.0.0.1, never cached (a
// rebuilt page is always the one loaded)

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.txt': 'text/plain',
};

export function serve(site) {
  return new Promise((resolve) => {
    const server = http.createServer((req, res) => {
      const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
      const file = path.join(site, path.normalize(name === '/' ? '/index.html' : name));
      if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store',
      });
      fs.createReadStream(file).pipe(res);
    });
    const sockets = new Set();
    server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        port,
        base: `http://127.0.0.1:${port}/`,
        close: () => new Promise((done) => { for (const s of sockets) s.destroy(); server.close(() => done()); }),
      });
    });
  });
}

// Text in code page 437, as the program writes it.
const CP437_HIGH =
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
  'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
export function cp437(bytes) {
  let s = '';
  for (const b of bytes) s += b >= 0x80 ? CP437_HIGH[b - 0x80] : String.fromCharCode(b);
  return s;
}

// ---- pictures

// {width, height, rgb} of an 8-bit RGB, non-interlaced PNG file.
export function readPng(file) {
  const data = fs.readFileSync(file);
  assert.deepEqual([...data.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], file);
  let pos = 8, width = 0, height = 0;
  const idat = [];
  while (pos < data.length) {
    const n = data.readUInt32BE(pos);
    const kind = data.toString('latin1', pos + 4, pos + 8);
    const chunk = data.subarray(pos + 8, pos + 8 + n);
    pos += 12 + n;
    if (kind === 'IHDR') {
      width = chunk.readUInt32BE(0);
      height = chunk.readUInt32BE(4);
      assert.deepEqual([chunk[8], chunk[9], chunk[12]], [8, 2, 0], 'only 8-bit RGB pictures');
    } else if (kind === 'IDAT') idat.push(chunk);
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * 3;
  const out = Buffer.alloc(stride * height);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= 3 ? line[i - 3] : 0, b = prev[i], c = i >= 3 ? prev[i - 3] : 0;
      let p = 0;
      if (f === 1) p = a;
      else if (f === 2) p = b;
      else if (f === 3) p = (a + b) >> 1;
      else if (f === 4) {
        const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + p) & 0xff;
    }
    line.copy(out, y * stride);
    prev = line;
  }
  return { width, height, rgb: out };
}

// The 49 bytes of SCORES.DAT: five entries of score, length, initials and
// the default flag, then the last score.
export function scoreTable(entries, last = 0) {
  const b = Buffer.alloc(49);
  entries.forEach(([score, initials], i) => {
    b.writeInt32LE(score, i * 9);
    b[i * 9 + 4] = initials.length;
    b.write(initials, i * 9 + 5, 'latin1');
  });
  b.writeInt32LE(last, 45);
  return b;
}

// ---- the native program, in a game directory of its own (the binary is
// put there too, so that no data beside it make up for a file left out)

export class NativeRun {
  constructor(zubi, { scores = null, omit = [] } = {}) {
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zubi-web-'));
    const game = path.dirname(zubi);
    for (const f of DATA_FILES) if (!omit.includes(f)) fs.copyFileSync(path.join(game, f), path.join(this.dir, f));
    if (scores) fs.writeFileSync(path.join(this.dir, 'SCORES.DAT'), scores);
    this.zubi = path.join(this.dir, 'zubi');
    try { fs.linkSync(zubi, this.zubi); } catch { fs.copyFileSync(zubi, this.zubi); fs.chmodSync(this.zubi, 0o755); }
  }

  // {code, stdout (a Buffer), stderr}
  run(args = [], script = '') {
    fs.writeFileSync(path.join(this.dir, 'input.txt'), script);
    const r = spawnSync(this.zubi, ['--display=none', '--clock=virtual', '--audio=none', '--midi=none',
      '--input=input.txt', ...args], { cwd: this.dir, timeout: 120000 });
    return { code: r.status, stdout: r.stdout, stderr: r.stderr.toString() };
  }

  path(name) { return path.join(this.dir, name); }
  close() { fs.rmSync(this.dir, { recursive: true, force: true }); }
}

// ---- one test in one engine

export class Test {
  constructor({ engine, browser, server, site, zubi }) {
    Object.assign(this, { engine, browser, server, site, zubi });
    this.context = null;
    this.page = null;
    this.cleanups = [];
  }

  // A browser context of its own (storage included) for the test.
  async setUp() {
    this.context = await this.browser.createBrowserContext();
    this.page = await this.context.newPage();
    this.page.on('pageerror', (e) => { this.pageErrors.push(String(e.message || e)); });
    this.pageErrors = [];
  }

  async tearDown() {
    for (const f of this.cleanups.reverse()) {
      try { await f(); } catch { /* already gone */ }
    }
    if (this.context) await this.context.close().catch(() => {});
  }

  // A later cleanup (a native run's directory, a server of the test's own).
  defer(f) { this.cleanups.push(f); }

  url(params = {}, base = this.server.base) {
    const q = new URLSearchParams();
    for (const [k, v] of Object.entries(params)) for (const one of [].concat(v)) q.append(k, one);
    const s = q.toString();
    return `${base}index.html${s ? `?${s}` : ''}`;
  }

  // Opens the page with address options and waits for the program to load.
  async open(params = {}, { base } = {}) {
    await this.page.goto(this.url(params, base), { waitUntil: 'load' });
    await this.waitFor(() => window.Zubi && Zubi.ready, 30000, 'the program to load');
  }

  // The program runs (or has already ended): the page starts it by itself.
  async start() {
    await this.waitFor(() => Zubi.running || Zubi.exitCode !== null, 10000, 'the program to start');
  }

  // Runs `f` (a function, or the text of an expression) in the page.
  js(f, ...args) {
    return typeof f === 'string' ? this.page.evaluate(`(${f})`) : this.page.evaluate(f, ...args);
  }

  // Waits until `f` in the page answers a true value, and gives it.
  async waitFor(f, timeout, what, ...args) {
    const end = Date.now() + timeout;
    for (;;) {
      const v = await this.js(f, ...args).catch((e) => {
        // A page that is loading has no script yet: asked again.
        if (/context|navigat|destroyed|Execution|not defined|undefined|null/i.test(String(e.message))) return undefined;
        throw e;
      });
      if (v) return v;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await sleep(50);
    }
  }

  // Waits until `f` (in node) answers a true value, and gives it.
  async until(f, timeout, what) {
    const end = Date.now() + timeout;
    for (;;) {
      const v = await f();
      if (v) return v;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await sleep(50);
    }
  }

  // Presses keys as the keyboard does: names of puppeteer's key table
  // ('Enter', 'ArrowRight', 'KeyW') or characters.
  async press(...keys) {
    for (const k of keys) await this.page.keyboard.press(k);
  }

  async chord(modifier, key) {
    await this.page.keyboard.down(modifier);
    await this.page.keyboard.press(key);
    await this.page.keyboard.up(modifier);
  }

  // A kept snapshot of the page: {width, height, rgb}.
  async snap(name, timeout = 60000) {
    const s = await this.waitFor((n) => Zubi.snapRgb(n), timeout, `snapshot ${name}`, name);
    return { width: s.width, height: s.height, rgb: Buffer.from(s.rgb, 'base64') };
  }

  samePicture(web, png, what) {
    const want = readPng(png);
    assert.deepEqual([web.width, web.height], [want.width, want.height], `${what}: size`);
    if (!web.rgb.equals(want.rgb)) {
      let diff = 0;
      for (let i = 0; i < want.rgb.length; i += 3) {
        if (want.rgb[i] !== web.rgb[i] || want.rgb[i + 1] !== web.rgb[i + 1] || want.rgb[i + 2] !== web.rgb[i + 2]) ++diff;
      }
      assert.fail(`${what}: ${diff} of ${want.width * want.height} pixels differ from the native snapshot`);
    }
  }

  // A server of the page of the test's own, closed after the test.
  async serve() {
    const s = await serve(this.site);
    this.defer(() => s.close());
    return s;
  }

  // The native program in a directory of its own, removed after the test.
  native(options) {
    const n = new NativeRun(this.zubi, options);
    this.defer(() => n.close());
    return n;
  }

  // The mean x of the eater's yellow in the maze, or null.
  eaterX() {
    return this.js(() => {
      const d = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 340, 370).data;
      let n = 0, sx = 0;
      for (let i = 0; i < d.length; i += 4) {
        if (d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 85) { n++; sx += (i / 4) % 340; }
      }
      return n > 20 ? sx / n : null;
    });
  }

  // A screenshot, to a file.
  async screenshot(file) {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    await this.page.screenshot({ path: file });
  }
}

export { assert };
