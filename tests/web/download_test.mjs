// SPDX-License-Identifier: MIT
// What the page downloads for each sound device, and the MIDI synthesiser
// on a real connection: its soundfont is loaded while the title shows, so
// that the first note of the theme is on time.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { assert, sleep } from './browser.mjs';

// The whole download of a device stays under this, compressed.
const MOST_COMPRESSED = 1.5e6;

// The files the page fetched while `during` ran: their paths in the site.
async function fetched(t, during) {
  const files = new Set();
  const onResponse = (r) => {
    const u = new URL(r.url());
    if (u.protocol === 'http:' && u.origin === new URL(t.server.base).origin) files.add(decodeURIComponent(u.pathname).replace(/^\//, '') || 'index.html');
  };
  t.page.on('response', onResponse);
  try {
    await during();
  } finally {
    t.page.off('response', onResponse);
  }
  return [...files].sort();
}

function compressedSize(site, files) {
  return files.reduce((sum, f) => sum + zlib.gzipSync(fs.readFileSync(path.join(site, f)), { level: 9 }).length, 0);
}

export const tests = [
  {
    name: 'every sound device\'s whole download is under 1.5 MB compressed',
    engines: ['chromium'],
    async run(t) {
      for (const device of ['/adlib', '/gm', '/mt32', '/midi', '/speaker']) {
        const files = await fetched(t, async () => {
          await t.open({ switches: device });
          await t.start();
          await t.waitFor(() => Zubi.titleMs !== null, 30000, `${device}: the title`);
          await t.press('Enter');  // the theme: the synthesiser, for MIDI
          await sleep(3000);
        });
        const size = compressedSize(t.site, files);
        assert.ok(size < MOST_COMPRESSED, `${device}: ${(size / 1e6).toFixed(2)} MB compressed: ${files.join(' ')}`);
        if (device !== '/adlib' && device !== '/speaker') assert.ok(files.includes('synth/gm.sf2'), `${device}: ${files.join(' ')}`);
      }
    },
  },
  {
    name: 'the first note of /gm is on time on a 20 Mbit/s link',
    engines: ['chromium'],
    async run(t) {
      const cdp = await t.page.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 20, downloadThroughput: 20e6 / 8, uploadThroughput: 5e6 / 8,
      });
      await t.open({ switches: '/gm' });
      await t.start();
      await t.waitFor(() => Zubi.titleMs !== null, 30000, 'the title');
      // The player presses Enter a second after the title shows: the theme.
      await sleep(1000);
      await t.press('Enter');
      const pressed = Date.now();
      await t.waitFor(() => Zubi.synthPeak() > 0.001, 15000, 'the first note');
      const late = Date.now() - pressed;
      assert.ok(late < 1000, `the first note came ${late} ms after Enter`);
      await sleep(2000);
      const { unheard, ready, title } = await t.js(() => ({ unheard: Zubi.midiNotesUnheard, ready: Zubi.synthReadyMs, title: Zubi.titleMs }));
      assert.equal(unheard, 0, `notes that came before the synthesiser was ready (${Math.round(ready - title)} ms after the title)`);
    },
  },
];
