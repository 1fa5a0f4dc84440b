// The loudspeaker: plays the card's samples by their number, so sample n of
// the run sounds at output frame origin + n whatever the message timing.
// A sample that arrives too late is dropped (silence in its place), never
// played late: the sound stays on the machine's clock.
const kRingFrames = 1 << 17;  // about 3 s at 44,100 Hz

class IronbarsCard extends AudioWorkletProcessor {
  constructor() {
    super();
    this.left = new Float32Array(kRingFrames);
    this.right = new Float32Array(kRingFrames);
    this.written = 0;  // samples received, by number
    this.origin = null;
    this.played = 0;  // samples played from the card (not silence)
    this.peak = 0;
    this.reportedAt = 0;
    this.port.onmessage = (e) => {
      const m = e.data;
      // A new machine: its samples are numbered from 0 again.
      if (m.reset) {
        this.written = 0;
        this.origin = null;
      }
      if (m.origin !== undefined) this.origin = m.origin;
      if (m.samples) {
        const s = m.samples;  // 16-bit, left and right interleaved
        for (let i = 0, n = m.start; i < s.length; i += 2, ++n) {
          this.left[n & (kRingFrames - 1)] = s[i] / 32768;
          this.right[n & (kRingFrames - 1)] = s[i + 1] / 32768;
        }
        this.written = Math.max(this.written, m.start + s.length / 2);
      }
    };
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out[1] || out[0];
    for (let i = 0; i < left.length; ++i) {
      const n = this.origin === null ? -1 : currentFrame + i - this.origin;
      if (n >= 0 && n < this.written && n >= this.written - kRingFrames) {
        const l = this.left[n & (kRingFrames - 1)];
        const r = this.right[n & (kRingFrames - 1)];
        left[i] = l;
        right[i] = r;
        ++this.played;
        this.peak = Math.max(this.peak, Math.abs(l), Math.abs(r));
      } else {
        left[i] = 0;
        right[i] = 0;
      }
    }
    if (currentFrame - this.reportedAt >= sampleRate / 4) {
      this.reportedAt = currentFrame;
      this.port.postMessage({played: this.played, peak: this.peak});
    }
    return true;
  }
}

registerProcessor('ironbars-card', IronbarsCard);
