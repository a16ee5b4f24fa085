// SPDX-License-Identifier: MIT
// Replays in the page: those the program keeps beside SCORES.DAT, kept in
// the browser's storage with it and offered as downloads; a replay given by
// the address or chosen on the page, watched or verified.
import fs from 'node:fs';
import path from 'node:path';

import { assert, scoreTable } from './browser.mjs';

const LOW_TABLE = scoreTable([[50, 'AAA'], [40, 'BBB'], [30, 'CCC'], [20, 'DDD'], [10, 'EEE']]);
// A game that places first with 150 (see scores_test.mjs).
const PLACING_SCRIPT = '300 Enter\n700 Enter\n900 Right\n2000 Esc\n2400 Z\n2420 U\n2440 B\n2460 Enter\n3000 Esc\n';
const VERIFIED = /verified: 1 game, best 150 \(level 1\)/;

// Puts a SCORES.DAT in the browser's storage as the page keeps it.
async function storeScores(t, table) {
  await t.open({ clock: 'virtual', input: '', maxticks: '1' });
  await t.start();
  await t.waitFor(() => Zubi.saved, 30000, 'the end of the program');
  await t.js((bytes) => {
    window.fixtureStored = false;
    Module.FS.writeFile('/save/SCORES.DAT', new Uint8Array(bytes));
    Module.FS.syncfs(false, () => { window.fixtureStored = true; });
  }, [...table]);
  await t.waitFor(() => window.fixtureStored, 10000, 'the fixture to be stored');
}

// The native program's replay of the placing game.
function nativeReplay(t) {
  const native = t.native({ scores: LOW_TABLE });
  assert.equal(native.run([], PLACING_SCRIPT).code, 0);
  return { native, text: fs.readFileSync(native.path('best-1.replay'), 'utf8') };
}

const readKept = (t, name) => t.js((n) => {
  try { return Module.FS.readFile(`/zubi/${n}`, { encoding: 'utf8' }); } catch (e) { return null; }
}, name);

export const tests = [
  {
    name: 'a game recorded in the page is kept, offered and verifies natively',
    async run(t) {
      await storeScores(t, LOW_TABLE);
      const { native, text } = nativeReplay(t);

      await t.open({ clock: 'virtual', input: PLACING_SCRIPT });
      await t.start();
      await t.waitFor(() => Zubi.saved, 60000, 'the end of the game and the save');
      assert.equal(await t.js(() => Zubi.exitCode), 0);
      const kept = await readKept(t, 'best-1.replay');
      assert.equal(kept, text, 'the page keeps the native program\'s replay of the game');
      assert.equal(await t.js(() => document.querySelector('#replay-downloads a').download), 'best-1.replay');

      fs.writeFileSync(native.path('page.replay'), kept);
      const done = native.run(['--verify=page.replay']);
      assert.equal(done.code, 0, done.stderr);
      assert.match(done.stdout.toString(), /^verified: 1 game, best 150 \(level 1\), 0:\d\d of play\n$/);

      // The replay is stored beside the table: after a reload it is there,
      // and a run that places nothing offers no download.
      await t.open({ clock: 'virtual', input: '', maxticks: '1' });
      await t.start();
      await t.waitFor(() => Zubi.saved, 30000, 'the end of the program');
      assert.equal(await readKept(t, 'best-1.replay'), text, 'the kept replay after a reload');
      assert.equal(await readKept(t, 'best-2.replay'), null);
      assert.equal(await t.js(() => document.querySelectorAll('#replay-downloads a').length), 0);
    },
  },
  {
    name: 'a native replay given by the address verifies and plays in the page',
    async run(t) {
      const { text } = nativeReplay(t);
      const name = `native-${process.pid}-${t.engine}.replay`;
      fs.writeFileSync(path.join(t.site, name), text);
      t.defer(() => fs.unlinkSync(path.join(t.site, name)));

      await t.open({ replay: name, verify: '1' });
      await t.waitFor(() => Zubi.exitCode !== null, 60000, 'the verification');
      const consoleText = await t.js(() => Zubi.consoleText);
      assert.equal(await t.js(() => Zubi.exitCode), 0, consoleText);
      assert.match(consoleText, VERIFIED);
      assert.equal(await t.js(() => ScoreStore.saves), 0, 'the replay\'s games are not the page\'s');

      await t.open({ replay: name });
      await t.start();
      await t.waitFor(() => Zubi.running, 10000, 'the replay to start');
      await t.page.focus('#canvas');
      await t.press('6');  // 16 times as fast
      await t.waitFor(() => Zubi.exitCode !== null, 60000, 'the end of the replay');
      const watched = await t.js(() => Zubi.consoleText);
      assert.equal(await t.js(() => Zubi.exitCode), 0, watched);
      assert.match(watched, /the replay ends/);
      // Watching writes nothing: no table, no replay in the game directory,
      // nothing in the browser's storage.
      assert.equal(await t.js(() => ScoreStore.saves), 0, 'the replay\'s games are not the page\'s');
      assert.equal(await readKept(t, 'SCORES.DAT'), null);
      assert.equal(await readKept(t, 'best-1.replay'), null);
    },
  },
  {
    name: 'a replay watched in the page keeps its speed: real time, 16 times as fast',
    async run(t) {
      // Replays of 6 s and of 160 s of play (240 ticks a second), recorded
      // natively: watched, the first takes 6 s, the second at 16x 10 s.
      const native = t.native();
      const STEER = '300 Enter\n700 Enter\n900 Right\n';
      const watched = [];
      for (const [ticks, speedKey, seconds] of [[1440, null, 6], [38400, '6', 10]]) {
        const name = `speed-${ticks}-${process.pid}-${t.engine}.replay`;
        assert.equal(native.run([`--record=${name}`, `--max-ticks=${ticks}`], STEER).code, 255);
        fs.copyFileSync(native.path(name), path.join(t.site, name));
        t.defer(() => fs.unlinkSync(path.join(t.site, name)));

        await t.open({ replay: name });
        await t.start();
        const began = Date.now();
        if (speedKey) {
          await t.page.focus('#canvas');
          await t.press(speedKey);
        }
        await t.waitFor(() => Zubi.exitCode !== null, 120000, 'the end of the replay');
        const took = (Date.now() - began) / 1000;
        watched.push(`${ticks / 240} s of play ${speedKey ? 'at 16x' : 'at 1x'}: ${took.toFixed(2)} s`);
        // Never faster than the speed chosen; at 16x far from real time
        // even on a loaded machine.
        assert.ok(took >= seconds * 0.9, `${watched.at(-1)}, not ${seconds} s`);
        assert.ok(took < (speedKey ? 60 : seconds + 30), `${watched.at(-1)}, not ${seconds} s`);
      }
      console.log(`     ${watched.join('; ')}`);
    },
  },
  {
    name: 'a replay chosen in the settings starts the program again with it',
    async run(t) {
      const { native } = nativeReplay(t);
      await t.open();
      await t.start();
      const input = await t.page.$('#replay-verify');
      await input.uploadFile(native.path('best-1.replay'));
      // The page is loaded again and the program verifies the replay.
      await t.waitFor(() => /Verifying: best-1\.replay/.test(document.getElementById('replay-status').textContent) &&
        Zubi.exitCode !== null, 60000, 'the verification after the choice');
      const consoleText = await t.js(() => Zubi.consoleText);
      assert.equal(await t.js(() => Zubi.exitCode), 0, consoleText);
      assert.match(consoleText, VERIFIED);
      assert.ok(await t.js(() => Zubi.args.some((a) => a.startsWith('--verify='))));
    },
  },
];
