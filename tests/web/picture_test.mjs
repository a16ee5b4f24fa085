// SPDX-License-Identifier: MIT
// The page's picture and console texts are the native program's.
import { assert, cp437 } from './browser.mjs';

export const tests = [
  {
    name: 'the canvas at a tick is the native snapshot',
    async run(t) {
      // The title, then a game under way; VGA has 400 lines, CGA 200 (each
      // shown twice).
      const script = '300 Enter\n700 Enter\n900 Right\n';
      for (const machine of ['vga', 'cga', 'tandy1000']) {
        const native = t.native();
        const done = native.run([`--machine=${machine}`, '--snap=250:title.png', '--snap=1100:play.png',
          '--max-ticks=1110'], script);
        assert.equal(done.code, 255, done.stderr);
        await t.open({ machine, clock: 'virtual', input: script, snap: ['250:title.png', '1100:play.png'], maxticks: '1110' });
        await t.start();
        t.samePicture(await t.snap('title.png'), native.path('title.png'), `${machine} title`);
        t.samePicture(await t.snap('play.png'), native.path('play.png'), `${machine} play`);
        await t.waitFor(() => Zubi.exitCode === 255, 30000, 'the stop at the last tick');
      }
    },
  },
  {
    name: 'the console texts are the native ones',
    async run(t) {
      // A fatal stop for a missing data file, and the help's pages turned
      // with Space: the panel's text is the native standard output, CR LF
      // as LF, and the panel shows it as a DOS screen would.
      let pages = '';
      for (let tick = 20; tick < 400; tick += 20) pages += `${tick} Space\n`;
      for (const [what, switches, omit, script, code] of [
        ['missing data file', '', ['MAPTILES.DAT'], '', 2],
        ['help', '/?', [], pages, 0]]) {
        const native = t.native({ omit });
        const done = native.run(switches.split(' ').filter((s) => s), script);
        assert.equal(done.code, code, what);
        const nativeText = cp437(done.stdout).replace(/\r/g, '');
        await t.open({ omit, clock: 'virtual', input: script, switches });
        await t.start();
        await t.waitFor(() => Zubi.exitCode !== null, 30000, 'the end');
        assert.equal(await t.js(() => Zubi.exitCode), code, what);
        assert.equal(await t.js(() => Zubi.consoleText), nativeText, what);
        const panel = await t.js(() => document.getElementById('console').textContent);
        assert.ok(!panel.includes('\b'), what);
        const lines = nativeText.trim().split('\n');
        assert.ok(panel.includes(lines[lines.length - 1]), `${what}: the last line is shown`);
        if (code === 2) assert.ok(panel.includes('Runtime error 002'), what);
        else {  // each page's prompt is taken back with backspaces
          assert.equal(nativeText.split('Press any key').length - 1, 2);
          assert.ok(!panel.includes('Press any key'), 'the prompts are taken back');
        }
      }
    },
  },
  {
    name: 'an option of the address without its value is told',
    async run(t) {
      // The address's options are the program's: one without its value
      // takes no other option as its value.
      const machines = 'vga, ega, mcga, cga, pcjr, tandy1000, tandytl, mda';
      for (const [params, told] of [
        [{ machine: '' }, `zubi: --machine needs a value: ${machines}`],
        [{ cards: '', maxticks: '300' }, 'zubi: --cards needs a value: a list of adlib, cms:PORT, tandy,']]) {
        await t.open({ clock: 'virtual', ...params });
        await t.start();
        await t.waitFor(() => Zubi.exitCode !== null, 30000, 'the end');
        assert.equal(await t.js(() => Zubi.exitCode), 64);
        const first = (await t.js(() => Zubi.consoleText)).split('\n')[0];
        assert.equal(first.slice(0, told.length), told);
      }
    },
  },
  {
    name: 'the memory report gives the native figures',
    async run(t) {
      // The heap and stack figures are the program's own, the same in
      // every build: the page's are the native ones.
      const script = '100 Esc\n';
      const done = t.native().run([], script);
      assert.equal(done.code, 0);
      const nativeText = done.stdout.toString('latin1');
      await t.open({ clock: 'virtual', input: script });
      await t.start();
      await t.waitFor(() => Zubi.exitCode !== null, 30000, 'the end');
      assert.equal(await t.js(() => Zubi.exitCode), 0);
      const text = await t.js(() => Zubi.consoleText);
      const figures = (s) => s.match(/(?:Heap|Stack) Free:\d+/g);
      assert.deepEqual(figures(text), figures(nativeText));
      assert.deepEqual(figures(text), ['Heap Free:1656', 'Stack Free:1928']);
    },
  },
];
