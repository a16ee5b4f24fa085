// SPDX-License-Identifier: MIT
// The sound of the chips in the page: frames from the program's mixer
// (stereo, interleaved, at the context's rate) played as they come.  A small
// reserve is built before playing; beyond a quarter of a second of backlog
// the oldest frames go, so the sound keeps up with the picture.  Every
// quarter of a second the node reports the peak and RMS level it played.
const START_FRAMES = 2048;
const MAX_FRAMES = 12000;

class ChipSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.offset = 0;     // samples of chunks[0] already played
    this.buffered = 0;   // frames queued
    this.playing = false;
    this.stats = { peak: 0, rms: 0, frames: 0, underruns: 0 };
    this.sumSquares = 0;
    this.periodFrames = 0;
    this.port.onmessage = (e) => {
      this.chunks.push(e.data);
      this.buffered += e.data.length / 2;
      while (this.buffered > MAX_FRAMES && this.chunks.length > 1) {
        const dropped = this.chunks.shift();
        this.buffered -= (dropped.length - this.offset) / 2;
        this.offset = 0;
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1];
    if (!this.playing && this.buffered >= START_FRAMES) this.playing = true;
    for (let i = 0; i < left.length; ++i) {
      let l = 0, r = 0;
      if (this.playing && this.chunks.length) {
        const c = this.chunks[0];
        l = c[this.offset];
        r = c[this.offset + 1];
        this.offset += 2;
        this.buffered--;
        if (this.offset >= c.length) { this.chunks.shift(); this.offset = 0; }
      } else if (this.playing) {
        this.playing = false;
        this.stats.underruns++;
      }
      left[i] = l;
      if (right) right[i] = r;
      const a = Math.max(Math.abs(l), Math.abs(r));
      if (a > this.stats.peak) this.stats.peak = a;
      this.sumSquares += l * l + r * r;
    }
    this.stats.frames += left.length;
    this.periodFrames += left.length;
    if (this.periodFrames >= sampleRate / 4) {
      this.stats.rms = Math.sqrt(this.sumSquares / (2 * this.periodFrames));
      this.port.postMessage(Object.assign({ maxRms: Math.max(this.stats.maxRms || 0, this.stats.rms) }, this.stats));
      this.stats.maxRms = Math.max(this.stats.maxRms || 0, this.stats.rms);
      this.sumSquares = 0;
      this.periodFrames = 0;
    }
    return true;
  }
}

registerProcessor('zubi-chips', ChipSound);
