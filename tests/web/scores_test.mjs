// SPDX-License-Identifier: MIT
// SCORES.DAT kept in the browser's storage.
import { assert, scoreTable, sleep } from './browser.mjs';

const LOW_TABLE = scoreTable([[50, 'AAA'], [40, 'BBB'], [30, 'CCC'], [20, 'DDD'], [10, 'EEE']]);
// A game that places: started, the theme cut short, the eater sent right
// (eating dots), the game ended with Esc, the initials ZUB, and Esc on the
// title screen, which saves the table.
const PLACING_SCRIPT = '300 Enter\n700 Enter\n900 Right\n2000 Esc\n2400 Z\n2420 U\n2440 B\n2460 Enter\n3000 Esc\n';

function entry(score, initials) {
  const b = Buffer.alloc(9);
  b.writeInt32LE(score, 0);
  b[4] = initials.length;
  b.write(initials, 5, 'latin1');
  return b;
}

// Puts a SCORES.DAT in the browser's storage as the page keeps it.
async function storeScores(t, table) {
  await t.open({ clock: 'virtual', input: '', maxticks: '1' });
  await t.start();
  await t.waitFor(() => Zubi.saved, 30000, 'the end of the program');
  assert.ok(!await shown(t, 'reset-scores'), 'no reset offered for a table that can be read');
  await t.js((bytes) => {
    window.fixtureStored = false;
    Module.FS.writeFile('/save/SCORES.DAT', new Uint8Array(bytes));
    Module.FS.syncfs(false, () => { window.fixtureStored = true; });
  }, [...table]);
  await t.waitFor(() => window.fixtureStored, 10000, 'the fixture to be stored');
}

// Puts a SCORES.DAT record whose contents are the JavaScript expression
// `contents` in the browser's storage, as a damaged or foreign store may
// hold it.
async function storeRawScores(t, contents) {
  await storeScores(t, LOW_TABLE);  // the database, with a table in it
  await t.js((expression) => {
    window.rawStored = false;
    const contents = eval(expression);
    const open = indexedDB.open('/save');
    open.onsuccess = () => {
      const tr = open.result.transaction(['FILE_DATA'], 'readwrite');
      tr.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100644, contents }, '/save/SCORES.DAT');
      tr.oncomplete = () => { open.result.close(); window.rawStored = true; };
    };
  }, contents);
  await t.waitFor(() => window.rawStored, 10000, 'the damaged table to be stored');
}

const keptTable = (t) => t.js(() => Array.from(Module.FS.readFile('/zubi/SCORES.DAT'))).then((a) => Buffer.from(a));
const shown = (t, id) => t.js((i) => { const e = document.getElementById(i); return !!e && e.checkVisibility(); }, id);

export const tests = [
  {
    name: 'a placing game is still in the table after a reload',
    async run(t) {
      await storeScores(t, LOW_TABLE);
      const native = t.native({ scores: LOW_TABLE });
      assert.equal(native.run([], PLACING_SCRIPT).code, 0);
      const fs = await import('node:fs');
      const expected = fs.readFileSync(native.path('SCORES.DAT'));
      assert.deepEqual(expected.subarray(0, 9), entry(150, 'ZUB'), 'the native game places first');

      await t.open({ clock: 'virtual', input: PLACING_SCRIPT });
      await t.start();
      await t.waitFor(() => Zubi.saved, 60000, 'the end of the game and the save');
      assert.equal(await t.js(() => Zubi.exitCode), 0);

      // A reload: the table is the one the game left, on the title screen too.
      assert.equal(native.run(['--snap=250:title.png', '--max-ticks=260']).code, 255);
      await t.open({ clock: 'virtual', input: '', snap: '250:title.png', maxticks: '260' });
      await t.start();
      assert.deepEqual(await keptTable(t), expected);
      t.samePicture(await t.snap('title.png'), native.path('title.png'), 'the title after the reload');
    },
  },
  {
    name: 'the initials are typed on the page',
    async run(t) {
      await storeScores(t, LOW_TABLE);
      // The game of the placing script up to its end; the initials and the
      // leave come from the page's keyboard.
      const script = '300 Enter\n700 Enter\n900 Right\n2000 Esc\n';
      const native = t.native({ scores: LOW_TABLE });
      assert.equal(native.run(['--snap=2400:asked.png', '--max-ticks=2410'], script).code, 255);
      await t.open({ clock: 'virtual', input: script, snap: '2400:asked.png' });
      await t.start();
      t.samePicture(await t.snap('asked.png'), native.path('asked.png'), 'the initials dialog');
      for (const key of 'web') {  // the third letter ends the entry
        await t.press(key);
        await sleep(200);
      }
      await sleep(1000);
      await t.press('Escape');  // on the title screen
      await t.waitFor(() => Zubi.saved, 30000, 'the end and the save');
      assert.deepEqual((await keptTable(t)).subarray(0, 9), entry(150, 'WEB'));
    },
  },
  {
    name: 'a damaged stored table can be reset from the page',
    async run(t) {
      // The program stops at a short SCORES.DAT, as it should; the page
      // offers to reset the table, and the game plays again after it.
      const script = '100 Esc\n';
      for (const [what, contents] of [['10 bytes', 'new Uint8Array(10)'], ['a string', "'not a table'"],
        ['null', 'null'], ['a number', '49']]) {
        await storeRawScores(t, contents);
        for (let attempt = 0; attempt < 2; ++attempt) {  // it stays so from start to start
          await t.open({ clock: 'virtual', input: script });
          await t.start();
          await t.waitFor(() => Zubi.saved, 30000, 'the stop');
          assert.equal(await t.js(() => Zubi.exitCode), 100, what);
          assert.ok((await t.js(() => Zubi.consoleText)).includes('Runtime error 100 at reading SCORES.DAT'), what);
        }
        assert.ok(await shown(t, 'reset-scores'), `${what}: the way back is shown with the error`);
        await t.js(() => { window.beforeReset = true; });
        await t.page.click('#reset-scores');
        await t.waitFor(() => !window.beforeReset && window.Zubi && Zubi.ready, 30000, 'the page to start again');
        assert.match(await t.js(() => document.getElementById('status').textContent), /reset/, what);
        await t.start();
        await t.waitFor(() => Zubi.saved, 30000, 'the end of the game');
        assert.equal(await t.js(() => Zubi.exitCode), 0, await t.js(() => Zubi.consoleText));
        assert.ok(!(await t.js(() => Zubi.consoleText)).includes('Runtime error'), what);
        assert.equal((await keptTable(t)).length, 49, what);
        assert.ok(!await shown(t, 'reset-scores'), `${what}: the offer goes with the error`);
      }
    },
  },
];
