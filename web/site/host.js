// The browser's host, the page's half (web/ironbars_web.cpp is the other):
// the start button, the clock, the picture and sound, the keys.
//
// The clock: on every animation frame the page raises the machine's limit to
// the audio clock (AudioContext.currentTime since the start) plus a short
// lead and resumes the suspended machine; it runs every event up to there
// and suspends again. A slow frame only makes the next step longer: every
// picture and every sample is still computed, in order. A picture is shown
// when the sound it belongs with is heard.
//
// A jump (the player's scene keys, Left and Right) runs the machine on the
// fast clock, its pictures and sound unseen, to the first picture at the
// target's machine time and timeline phase, and goes on live from there;
// a jump back starts a new machine from power-on the same way.
//
// Query parameters:
//   tail=WORDS        the DOS command tail (tail=nomusic: the quiet run)
//   scaling=nearest|sharp|crt   (sharp by default)
//   renderer=2d       the 2D canvas even where WebGL works
//   test=1            report machine time and hashes in window.ironbarsTest
//   clock=fast        with test=1: no audio clock, as fast as the page can
//                     (after the end, the native hosts' exit hold at DOS's
//                     prompt, then the machine stands still)
//   until=SECONDS     with clock=fast: stop the machine there (for a screenshot)
'use strict';

const kPitHz = 1193182;
const kSampleRate = 44100;
const kLeadSeconds = 0.1;        // the machine runs this far ahead of the audio clock
const kMaxStepSeconds = 0.5;     // a longer gap (a hidden tab) moves the clock's origin instead
const kFastStepClocks = kPitHz / 4;
const kPostFrames = 2048;        // the sound goes to the worklet in blocks of about 46 ms
const kScanEscape = 0x01;
const kScanRelease = 0x80;
const kSkipClocks = 5 * kPitHz;  // Left and Right

const params = new URLSearchParams(location.search);
const options = {
  tail: params.get('tail') || '',
  scaling: params.get('scaling') || 'sharp',
  renderer: params.get('renderer') || 'webgl',
  test: params.get('test') === '1',
  fast: params.get('clock') === 'fast',
  until: params.has('until') ? Number(params.get('until')) * kPitHz : Infinity,
};

const canvas = document.getElementById('screen');
const presenter = CreatePresenter(canvas, options.renderer);

function Hex(hi, lo) {
  return (hi >>> 0).toString(16).padStart(8, '0') + (lo >>> 0).toString(16).padStart(8, '0');
}

// What the test reads: picture runs as the golden trace writes them, the
// per-second sound hashes, the printed text, the end.
const report = {
  presenter: presenter.kind,
  pictures: [],      // "FIRST LAST TIME PIXELS DAC"
  textPictures: [],  // "FIRST LAST TIME PIXELS", numbered among themselves
  textPage: null,    // the text screen on show: its 25 rows of characters
  audioSeconds: [],  // "SECOND HASH"
  text: '',
  ended: null,       // {code, time}
  machineTime: 0,    // clocks, the latest the machine reached
  machinePhase: 0,   // the timeline's phase at its newest picture
  phases: null,      // where the scenes start: {model, closing}
  shown: 0,          // pictures put on the canvas
  shownTime: 0,      // the machine time of the one on show
  shownPhase: 0,     // and its timeline phase
  phaseStarts: {},   // the machine time of each phase's first picture
  volume: 1,         // the player's, 0 muted
  audio: {played: 0, peak: 0},
  startedAt: 0,
  firstPictureAt: 0, // ms from the start button to the first picture shown
};
window.ironbarsTest = report;
// With until=: the machine goes on from where it stopped, to its end.
window.ironbarsGoOn = () => {
  options.until = Infinity;
  run?.Step();
};

// The canvas is the 4:3 place itself (style.css): its backing store holds
// the device pixels the picture covers and no more.
function FitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  canvas.width = Math.round(canvas.clientWidth * ratio);
  canvas.height = Math.round(canvas.clientHeight * ratio);
}

// The characters of a text page's 80x25 cells (character, attribute) as
// rows of text, trailing blanks dropped; outside printable ASCII a '?'.
function TextPageRows(cells) {
  const rows = [];
  for (let row = 0; row < 25; ++row) {
    let line = '';
    for (let column = 0; column < 80; ++column) {
      const c = cells[(row * 80 + column) * 2];
      line += c === 0 ? ' ' : c >= 0x20 && c < 0x7f ? String.fromCharCode(c) : '?';
    }
    rows.push(line.trimEnd());
  }
  return rows.join('\n');
}

// A jump's target: the first picture at or after `time` whose timeline
// phase is `phase` or later.
function Reached(target, time, phase) {
  return time >= target.time && phase >= target.phase;
}

// Pictures waiting to be shown, and their buffers used again once the
// canvas has moved on from them: no allocation per picture.
class PicturePool {
  constructor() {
    this.free = [];
  }

  // A picture of `indices` (width x height) and its 6-bit palette of `entries`.
  Take(indices, width, height, dac, entries) {
    const at = this.free.findIndex((p) => p.width === width && p.height === height && p.entries === entries);
    const p = at >= 0 ? this.free.splice(at, 1)[0]
                      : {width, height, entries, pixels: new Uint8Array(width * height), rgb: new Uint8Array(256 * 3)};
    p.pixels.set(indices);
    ExpandDac(dac, entries, p.rgb);
    return p;
  }

  Give(p) {
    this.free.push(p);
  }
}

class Run {
  // `target`: a jump's, for a machine that starts on the fast clock.
  constructor(audio, target = null) {
    this.audio = audio;  // {context, node, gain} or null
    this.catchUp = target;
    this.status = {time: 0, phase: 0, text: false};  // of the machine's newest picture
    this.phases = {model: Infinity, closing: Infinity};
    this.session = 0;
    this.module = null;
    this.resume = null;
    this.limit = 0;
    this.samplesSent = 0;
    this.staged = new Int16Array(kPostFrames * 4);  // the card's samples not yet sent
    this.stagedFrames = 0;
    this.pictures = new PicturePool();
    this.latest = null;  // the newest picture handed over, for the ones that repeat it
    this.queue = [];     // not yet due: {time, phase, text, picture}
    this.current = null;  // the queue entry on show
    this.holdEnd = Infinity;  // after the end: where the fast clock's exit hold ends
    this.origin = 0;  // the audio clock at machine time 0, in seconds
    this.paused = false;
    this.over = false;
    this.releases = [];  // {code, steps}
  }

  async Start() {
    const host = this;
    const args = options.test ? ['--hashes'] : [];
    args.push(...options.tail.split(/\s+/).filter((w) => w));
    // The object passed in becomes the instance's Module: the machine calls
    // back into it (its first yield) before the promise below resolves.
    this.module = {arguments: args, ironbarsHost: this.Bridge()};
    report.startedAt = performance.now();
    await IronbarsModule(this.module);
    if (this.audio) this.audio.node.port.postMessage({reset: true});
    if (!this.catchUp) this.GoLive(0);
    if (options.fast || this.catchUp) this.Step();
    if (!options.fast) {
      // While a jump is on its way the fast clock's own steps drive.
      const frame = () => {
        if (this.over) return;
        if (!this.catchUp) this.Step();
        // What is due also when the machine has nothing more to run (after
        // a quit the exit text is its last picture).
        this.ShowDue();
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    }
  }

  // From machine time `time` (clocks) on, the machine follows the clock.
  GoLive(time) {
    this.catchUp = null;
    this.origin = this.Clock() - time / kPitHz;
    if (this.audio) this.audio.node.port.postMessage({origin: Math.round(this.origin * kSampleRate)});
  }

  // A jump the machine gets to by running on.
  CatchUp(target) {
    this.catchUp = target;
    this.queue = [];
    this.Step();
  }

  // Where the fast clock stops: until=, or the end of the exit hold.
  FastStop() {
    return options.fast ? Math.min(options.until, this.holdEnd) : Infinity;
  }

  // Seconds on the clock the machine follows.
  Clock() {
    return this.audio ? this.audio.context.currentTime : performance.now() / 1000;
  }

  Step() {
    if (!this.session || this.paused) return;
    if (options.fast || this.catchUp) {
      this.limit = Math.min(this.limit + kFastStepClocks, this.FastStop());
    } else {
      let seconds = this.Clock() - this.origin;
      const behind = seconds - this.limit / kPitHz;
      if (behind > kMaxStepSeconds) {
        // The page was not drawn for a while (a hidden tab): carry on from
        // where the machine stopped rather than racing through the gap.
        this.origin += behind;
        seconds -= behind;
        if (this.audio) this.audio.node.port.postMessage({origin: Math.round(this.origin * kSampleRate)});
      }
      this.limit = Math.max(this.limit, Math.floor((seconds + kLeadSeconds) * kPitHz));
    }
    this.module._ironbars_raise_limit(this.session, this.limit);
    // A key released within one step reaches the machine a step later, so
    // the intro's poll of the data port sees the press.
    if (this.releases.length > 0 && --this.releases[0].steps <= 0) this.PostKey(this.releases.shift().code);
    const resume = this.resume;
    this.resume = null;
    if (resume) resume();
  }

  // The machine has stopped at its limit: hand on the sound, show what is due.
  Suspended() {
    report.machineTime = this.module._ironbars_now(this.session);
    report.machinePhase = this.status.phase;
    report.phases = this.phases;
    this.FlushSamples();
    this.ShowDue();
  }

  // The sound goes on in blocks (a message costs the page more than its
  // bytes do); the machine's lead keeps the worklet ahead of what it plays.
  FlushSamples() {
    if (!this.audio || this.stagedFrames === 0) return;
    if (this.catchUp) {
      // Not heard, only counted: sample n sounds at origin + n.
      this.samplesSent += this.stagedFrames;
      this.stagedFrames = 0;
      return;
    }
    if (this.stagedFrames < kPostFrames && !report.ended) return;
    const samples = this.staged.slice(0, this.stagedFrames * 2);
    this.audio.node.port.postMessage({start: this.samplesSent, samples}, [samples.buffer]);
    this.samplesSent += this.stagedFrames;
    this.stagedFrames = 0;
  }

  // Shows the newest picture that is due; draws only when that is another
  // picture than the one on the canvas.
  ShowDue() {
    let heard;
    if (options.fast) {
      heard = Infinity;
    } else {
      const latency = this.audio ? (this.audio.context.baseLatency || 0) + (this.audio.context.outputLatency || 0) : 0;
      heard = (this.Clock() - this.origin - latency) * kPitHz;
    }
    let due = null;
    while (this.queue.length > 0 && this.queue[0].time <= heard) {
      due = this.queue.shift();
      // The start text has a frame of its own before the first picture.
      if (due.text && !this.current) break;
    }
    if (!due) return;
    const before = this.current?.picture;
    this.current = due;
    report.showingText = due.text;
    report.shownTime = due.time;
    report.shownPhase = due.phase;
    if (due.text && due.picture.page !== undefined) report.textPage = due.picture.page;
    if (due.picture !== before) {
      // No entry still queued shows the picture that goes off the canvas.
      if (before) this.pictures.Give(before);
      const p = due.picture;
      presenter.Upload(p.pixels, p.width, p.height, p.rgb);
      presenter.Draw(options.scaling);
    }
    if (report.shown++ === 0) {
      report.firstPictureAt = performance.now() - report.startedAt;
      report.firstShownText = due.text ? due.picture.page : null;
    }
  }

  // The picture the machine handed over, copied out of its memory (it is
  // shown later, when its sound is heard); one that repeats the last is
  // the last. The machine's memory holds the picture's bytes either way.
  // True when the picture was copied.
  Hold(pixels, dac, width, height, entries, same) {
    if (same && this.latest) return false;
    const heap = this.module.HEAPU8;
    this.latest = this.pictures.Take(heap.subarray(pixels, pixels + width * height), width, height,
                                     heap.subarray(dac, dac + entries * 3), entries);
    return true;
  }

  Queue(picture) {
    // As fast as it goes, only the newest picture is worth keeping.
    if (options.fast) this.queue.length = 0;
    this.queue.push(picture);
  }

  Redraw() {
    presenter.Draw(options.scaling);
  }

  // The player's quit: the intro's shutdown path, its exit text shown.
  Quit() {
    if (this.session && !report.ended) this.module._ironbars_request_shutdown(this.session);
  }

  // This machine is done with (play again, a jump from power-on).
  End() {
    this.over = true;
    if (this.session) this.module._ironbars_request_shutdown(this.session);
    const resume = this.resume;
    this.resume = null;
    if (resume) resume();
  }

  ReleaseKey(code) {
    this.releases.push({code, steps: 2});
  }

  PostKey(code) {
    if (this.session) this.module._ironbars_post_key(this.session, code);
  }

  // The functions the C++ half calls (Module.ironbarsHost).
  Bridge() {
    const run = this;
    let lastPicture = null;  // the newest run of graphics pictures, for the report
    let lastText = null;     // and of text pictures
    // The picture runs as the golden trace writes them, into `runs` (the
    // graphics pictures' or the text pictures', which have no DAC column).
    const Hashes = (runs, number, time, pixelsHi, pixelsLo, dacHash) => {
      const pixelHash = Hex(pixelsHi, pixelsLo);
      const line = (l) => `${l.first} ${l.last} ${l.time} ${l.pixels}` + (l.dac === null ? '' : ` ${l.dac}`);
      const last = runs === report.pictures ? lastPicture : lastText;
      if (last && last.runs === runs && last.pixels === pixelHash && last.dac === dacHash) {
        last.last = number;
        runs[runs.length - 1] = line(last);
        return;
      }
      const opened = {runs, first: number, last: number, time, pixels: pixelHash, dac: dacHash};
      if (runs === report.pictures) lastPicture = opened;
      else lastText = opened;
      runs.push(line(opened));
    };
    return {
      attach(session, modelPhase, closingPhase) {
        run.session = session;
        run.phases = {model: modelPhase, closing: closingPhase};
      },
      yield() {
        if (run.session) run.Suspended();
        return new Promise((resolve) => {
          run.resume = resolve;
          if (((options.fast && run.limit < run.FastStop()) || run.catchUp) && !run.over) {
            setTimeout(() => run.Step(), 0);
          }
          report.stopped = options.fast && run.limit >= run.FastStop();
        });
      },
      picture(pixels, dac, time, sequence, phase, same, pixelsHi, pixelsLo, dacHi, dacLo) {
        run.status = {time, phase, text: false};
        if (run.catchUp && Reached(run.catchUp, time, phase)) run.GoLive(time);
        if (options.test) {
          Hashes(report.pictures, sequence, time, pixelsHi, pixelsLo, Hex(dacHi, dacLo));
          if (report.phaseStarts[phase] === undefined) report.phaseStarts[phase] = time;
        }
        if (run.catchUp) {
          run.latest = null;
          return;
        }
        run.Hold(pixels, dac, 320, 200, 256, same);
        run.Queue({time, phase, text: false, picture: run.latest});
      },
      textPicture(pixels, palette, cells, time, number, same, pixelsHi, pixelsLo) {
        if (options.test) Hashes(report.textPictures, number, time, pixelsHi, pixelsLo, null);
        // The start text comes before the first picture; a text screen
        // after that is the presentation's end.
        const start = run.status.time === 0;
        if (!start) run.status = {time, phase: run.status.phase, text: true};
        if (run.catchUp) {
          if (start) {
            run.latest = null;
            return;
          }
          // The presentation ended before the jump's target: live from here.
          run.GoLive(time);
        }
        if (run.Hold(pixels, palette, 720, 400, 16, same) && options.test) {
          run.latest.page = TextPageRows(run.module.HEAPU8.subarray(cells, cells + 80 * 25 * 2));
        }
        run.Queue({time, phase: run.status.phase, text: true, picture: run.latest});
      },
      audio(samples, frames) {
        if (!run.audio) return;
        const from = samples >> 1;
        const needed = (run.stagedFrames + frames) * 2;
        if (needed > run.staged.length) {
          const larger = new Int16Array(Math.max(needed, run.staged.length * 2));
          larger.set(run.staged.subarray(0, run.stagedFrames * 2));
          run.staged = larger;
        }
        run.staged.set(run.module.HEAP16.subarray(from, from + frames * 2), run.stagedFrames * 2);
        run.stagedFrames += frames;
      },
      audioSecond(second, hi, lo) {
        report.audioSeconds.push(`${second} ${Hex(hi, lo)}`);
      },
      console(text, length) {
        report.text += new TextDecoder().decode(run.module.HEAPU8.subarray(text, text + length));
      },
      ended(code, time, hold) {
        if (run.over) return;
        report.ended = {code, time};
        // On the fast clock DOS's prompt runs for the hosts' exit hold.
        run.holdEnd = time + hold;
        document.getElementById('again-panel').classList.remove('hidden');
      },
    };
  }
}

let run = null;
let audio = null;

async function OpenAudio() {
  if (options.fast) return null;
  try {
    const context = new AudioContext({sampleRate: kSampleRate, latencyHint: 'interactive'});
    await context.audioWorklet.addModule('worklet.js');
    const node = new AudioWorkletNode(context, 'ironbars-card', {numberOfInputs: 0, outputChannelCount: [2]});
    const gain = context.createGain();
    node.connect(gain).connect(context.destination);
    node.port.onmessage = (e) => (report.audio = e.data);
    await context.resume();
    return {context, node, gain};
  } catch (e) {
    console.warn('ironbars: no sound:', e);
    return null;
  }
}

// A new machine from power-on; `target`: a jump's, reached on the fast clock.
async function Start(target = null) {
  document.getElementById('start-panel').classList.add('hidden');
  document.getElementById('again-panel').classList.add('hidden');
  if (!audio) audio = await OpenAudio();
  if (run) run.End();
  report.pictures = [];
  report.textPictures = [];
  report.audioSeconds = [];
  report.text = '';
  report.ended = null;
  report.shown = 0;
  report.textPage = null;
  report.phaseStarts = {};
  run = new Run(audio, target);
  await run.Start();
}

// The player's jumps, as in the live window: the starts of the three
// scenes (by timeline phase), and 5 s back or on from the picture on show.
// The machine on show runs on to a target ahead of it; any other starts
// again from power-on. A jump resumes a paused run.
function Jump(kind) {
  if (!run || !run.session) return;
  const shown = run.current ? run.current.time : 0;
  const target = {
    opening: {time: 0, phase: 0},
    model: {time: 0, phase: run.phases.model},
    closing: {time: 0, phase: run.phases.closing},
    back: {time: Math.max(0, shown - kSkipClocks), phase: 0},
    forward: {time: shown + kSkipClocks, phase: 0},
  }[kind];
  if (run.paused) TogglePause();
  if (!report.ended && !run.status.text && !Reached(target, run.status.time, run.status.phase)) {
    run.CatchUp(target);
  } else {
    Start(target);
  }
}

function ToggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen?.().catch(() => {});
}

function TogglePause() {
  if (!run || !audio) return;
  run.paused = !run.paused;
  if (run.paused) audio.context.suspend();
  else audio.context.resume();
}

function SetVolume(change) {
  if (!audio) return;
  const g = audio.gain.gain;
  // In tenths, as the window steps it (the gain itself is single precision).
  report.volume = Math.min(2, Math.max(0, Math.round((report.volume + change) * 10) / 10));
  g.value = report.volume;
}

function Download(blob, name) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

async function DownloadSong() {
  // Any instance computes the module; the running one if there is one.
  const module = run ? run.module : await IronbarsModule({noInitialRun: true, ironbarsHost: {}});
  const sizePtr = module._malloc(4);
  const block = module._ironbars_build_module(sizePtr);
  const size = new Uint32Array(module.HEAPU8.buffer, sizePtr, 1)[0];
  const bytes = module.HEAPU8.slice(block, block + size);
  module._free(block);
  module._free(sizePtr);
  Download(new Blob([bytes], {type: 'audio/x-mod'}), 'ironbars.mod');
}

async function DownloadPicture() {
  const p = run?.current?.picture;
  if (!p) return;
  Download(await IndexedPng(p.pixels, p.width, p.height, p.rgb, p.entries), 'ironbars.png');
}

document.getElementById('start').addEventListener('click', () => Start());
document.getElementById('again').addEventListener('click', () => Start());
document.getElementById('fullscreen').addEventListener('click', ToggleFullscreen);
document.getElementById('song').addEventListener('click', DownloadSong);
document.getElementById('shot').addEventListener('click', DownloadPicture);
// On the picture or the black around it, not on a button.
const OffButtons = (e) => !e.target.closest('button');
document.addEventListener('dblclick', (e) => OffButtons(e) && ToggleFullscreen());
// On a phone: a tap on the picture asks for fullscreen.
document.addEventListener('touchend', (e) => {
  if (run && OffButtons(e)) {
    e.preventDefault();
    ToggleFullscreen();
  }
});

// Esc reaches the intro as the PC's key does (press, then release); the
// player's keys are the live window's where the browser leaves them alone
// (F11 and F12 are the browser's, f is fullscreen here).
const kJumpKeys = {
  Digit1: 'opening', Numpad1: 'opening', KeyR: 'opening', Digit2: 'model', Numpad2: 'model',
  Digit3: 'closing', Numpad3: 'closing', ArrowLeft: 'back', ArrowRight: 'forward',
};
window.addEventListener('keydown', (e) => {
  if (e.ctrlKey || e.altKey || e.metaKey) return;
  if (e.code === 'Escape') {
    if (!e.repeat) run?.PostKey(kScanEscape);
  } else if (kJumpKeys[e.code]) {
    if (!e.repeat) Jump(kJumpKeys[e.code]);
  } else if (e.code === 'KeyF') {
    ToggleFullscreen();
  } else if (e.code === 'Space' || e.code === 'KeyP') {
    if (!e.repeat) TogglePause();
  } else if (e.code === 'KeyM' || e.key === 'AudioVolumeMute') {
    if (audio) audio.gain.gain.value = report.volume = report.volume > 0 ? 0 : 1;
  } else if (e.code === 'Digit9' || e.code === 'Minus' || e.code === 'NumpadSubtract') {
    SetVolume(-0.1);
  } else if (e.code === 'Digit0' || e.code === 'Equal' || e.code === 'NumpadAdd') {
    SetVolume(0.1);
  } else if (e.code === 'KeyQ') {
    run?.Quit();
  } else {
    return;
  }
  e.preventDefault();
});
window.addEventListener('keyup', (e) => {
  if (e.code === 'Escape') run?.ReleaseKey(kScanEscape | kScanRelease);
});
window.addEventListener('resize', () => {
  FitCanvas();
  if (run) run.Redraw();
});
FitCanvas();
if (params.get('autostart') === '1') Start();
