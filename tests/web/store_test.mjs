// SPDX-License-Identifier: MIT
// The high-score table in the browser's storage: stored as soon as a game's
// entry is in it, so that nothing the browser does to the page loses it, and
// merged with what another tab stored meanwhile.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { assert, launch, scoreTable, sleep } from './browser.mjs';

const LOW_TABLE = scoreTable([[50, 'AAA'], [40, 'BBB'], [30, 'CCC'], [20, 'DDD'], [10, 'EEE']]);
// A game that places (150 points), up to the initials dialog.
const TO_THE_INITIALS = '300 Enter\n700 Enter\n900 Right\n2000 Esc\n';
const placing = (initials) => `${TO_THE_INITIALS}${[...initials].map((c, i) => `${2400 + 20 * i} ${c}\n`).join('')}`;

// The stored table's record, in the page (the database of the page's file
// system): put, or read as bytes (null: none).
function putStored(page, bytes) {
  return page.evaluate((b) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/save', 21);
    open.onupgradeneeded = () => open.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const t = open.result.transaction(['FILE_DATA'], 'readwrite');
      t.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100644, contents: new Uint8Array(b) }, '/save/SCORES.DAT');
      t.oncomplete = () => { open.result.close(); resolve(true); };
      t.onerror = () => reject(t.error);
    };
  }), [...bytes]);
}

async function readStored(page) {
  const got = await page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/save', 21);
    open.onupgradeneeded = () => open.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const get = open.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').get('/save/SCORES.DAT');
      get.onsuccess = () => { open.result.close(); resolve(get.result ? Array.from(get.result.contents) : null); };
      get.onerror = () => reject(get.error);
    };
  }));
  return got && Buffer.from(got);
}

const loaded = (page) => page.waitForFunction(() => window.Zubi && Zubi.ready, { timeout: 30000, polling: 100 });
const running = (page) => page.waitForFunction(() => Zubi.running || Zubi.exitCode !== null, { timeout: 10000, polling: 100 });
const stored = (page, n = 1) => page.waitForFunction((k) => ScoreStore.saves >= k, { timeout: 60000, polling: 100 }, n);

// Opens the page of `url` in `page`, which starts the program.
async function play(page, url) {
  await page.bringToFront();
  await page.goto(url, { waitUntil: 'load' });
  await loaded(page);
  await running(page);
}

// The table as the program shows it: "SCORE INITIALS" of its five entries.
function rows(table) {
  const out = [];
  for (let i = 0; i < 5; ++i) out.push(`${table.readInt32LE(i * 9)} ${table.toString('latin1', i * 9 + 5, i * 9 + 5 + table[i * 9 + 4])}`);
  return out;
}

const WANT_ZUB = ['150 ZUB', '50 AAA', '40 BBB', '30 CCC', '20 DDD'];

export const tests = [
  {
    name: 'a placed score is kept when the tab is closed, reloaded or left',
    async run(t) {
      for (const leave of ['close', 'reload', 'navigate']) {
        await t.open();
        await putStored(t.page, LOW_TABLE);
        let page = t.page;
        await play(page, t.url({ clock: 'virtual', input: placing('ZUB') }));
        // The initials are typed and the title is back: the player leaves
        // without Esc.
        await stored(page);
        assert.equal(await page.evaluate(() => Zubi.exitCode), null, `${leave}: the program still runs`);
        if (leave === 'close') {
          await page.close();
          page = t.page = await t.context.newPage();
          await page.goto(t.url(), { waitUntil: 'load' });
        } else if (leave === 'reload') {
          // The page's own address: the input script would play again.
          await page.evaluate(() => history.replaceState(null, '', 'index.html'));
          await page.reload({ waitUntil: 'load' });
        } else {
          await page.goto(`${t.server.base}data_files.js`);
          await page.goto(t.url(), { waitUntil: 'load' });
        }
        assert.deepEqual(rows(await readStored(page)), WANT_ZUB, leave);
        // And the program reads it at its next start.
        await play(page, t.url({ clock: 'virtual', input: '', maxticks: '300' }));
        assert.deepEqual(rows(Buffer.from(await page.evaluate(() => Array.from(Module.FS.readFile('/zubi/SCORES.DAT'))))),
          WANT_ZUB, `${leave}: the next start`);
      }
    },
  },
  {
    name: 'a placed score is kept when the browser is killed',
    async run(t) {
      const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zubi-profile-'));
      t.defer(() => fs.rmSync(profile, { recursive: true, force: true }));
      let browser = await launch(t.engine, { userDataDir: profile });
      try {
        const page = await browser.newPage();
        await page.goto(t.url(), { waitUntil: 'load' });
        await putStored(page, LOW_TABLE);
        await play(page, t.url({ clock: 'virtual', input: placing('ZUB') }));
        await stored(page);
        await sleep(200);
      } finally {
        // The browser goes as a crash or a killed process takes it.
        browser.process().kill('SIGKILL');
        await new Promise((resolve) => browser.process().once('exit', resolve));
      }
      browser = await launch(t.engine, { userDataDir: profile });
      try {
        const page = await browser.newPage();
        await page.goto(t.url(), { waitUntil: 'load' });
        assert.deepEqual(rows(await readStored(page)), WANT_ZUB);
      } finally {
        await browser.close();
      }
    },
  },
  {
    name: 'two tabs keep each other\'s scores',
    async run(t) {
      await t.open();
      await putStored(t.page, LOW_TABLE);
      // Both tabs start with the same table; the first places ONE, then
      // the second TWO with the same score, then the first leaves with Esc
      // (the program writes its own table, without TWO), the second is
      // closed.
      const one = t.page;
      const two = await t.context.newPage();
      await play(one, t.url({ clock: 'virtual', input: TO_THE_INITIALS }));
      await play(two, t.url({ clock: 'virtual', input: TO_THE_INITIALS }));
      for (const [page, initials] of [[one, 'ONE'], [two, 'TWO']]) {
        await page.bringToFront();
        await sleep(1500);  // at the initials dialog
        for (const c of initials) {
          await page.keyboard.press(c);
          await sleep(200);
        }
        await stored(page);
      }
      await one.bringToFront();
      await sleep(1500);  // on the title
      await one.keyboard.press('Escape');
      await one.waitForFunction(() => Zubi.saved, { timeout: 30000, polling: 100 });
      assert.equal(await one.evaluate(() => Zubi.exitCode), 0);
      await two.close();
      assert.deepEqual(rows(await readStored(one)), ['150 ONE', '150 TWO', '50 AAA', '40 BBB', '30 CCC']);
    },
  },
];
