// SPDX-License-Identifier: MIT
// Every sound device is heard: the chips through the page's worklet, the
// MIDI devices through the synthesiser.  Headless Firefox has no audio
// device (its AudioContext never runs), so only Chromium can hear them.
export const tests = [
  {
    name: 'every sound device is heard',
    engines: ['chromium'],
    async run(t) {
      const heard = { chips: 'Zubi.audioStats.peak > 0.01', midi: 'Zubi.synthPeak() > 0.01' };
      for (const [sw, source] of [['/adlib', 'chips'], ['/tandysoun', 'chips'], ['/cms', 'chips'],
        ['/speaker', 'chips'], ['/gm', 'midi'], ['/mt32', 'midi']]) {
        await t.open({ switches: sw });
        await t.start();
        await t.waitFor(() => Zubi.firstPictureMs !== null, 10000, 'the title');
        await t.press('Enter');  // the theme plays before the first level
        await t.waitFor(() => Zubi.hasAudio(), 10000, `${sw}: the page's AudioWorklet`);
        await t.waitFor(heard[source], 20000, `sound from ${sw}`);
      }
    },
  },
];
