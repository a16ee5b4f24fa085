// SPDX-License-Identifier: MIT
// What the page downloads for each sound device: the files the page fetched
// from loading to 3 s into the theme (Enter pressed on the title), served and
// compressed (gzip -9), in headless Chromium:
//
//   node bench/web/downloads.mjs [SITE_DIR]
//
// Builds nothing: run scripts/build-web first.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { launch, serve, sleep } from '../../tests/web/browser.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.argv[2] || path.join(HERE, '..', '..', 'build-web', 'site'));
const server = await serve(site);
const browser = await launch('chromium');
try {
  for (const device of ['/speaker', '/tandysoun', '/cms', '/adlib', '/gm', '/mt32', '/midi']) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const files = new Set();
    page.on('response', (r) => {
      const u = new URL(r.url());
      if (u.protocol === 'http:' && u.origin === new URL(server.base).origin) files.add(decodeURIComponent(u.pathname).slice(1) || 'index.html');
    });
    await page.goto(`${server.base}index.html?switches=${encodeURIComponent(device)}`, { waitUntil: 'load' });
    await page.waitForFunction(() => window.Zubi && Zubi.titleMs !== null, { timeout: 30000, polling: 100 });
    await page.keyboard.press('Enter');
    await sleep(3000);
    await context.close();
    let raw = 0, packed = 0;
    for (const f of files) {
      const data = fs.readFileSync(path.join(site, f));
      raw += data.length;
      packed += zlib.gzipSync(data, { level: 9 }).length;
    }
    console.log(`${device.padEnd(11)} ${(raw / 1e6).toFixed(2)} MB served, ${(packed / 1e6).toFixed(2)} MB compressed, ${files.size} files`);
  }
} finally {
  await browser.close();
  await server.close();
}
