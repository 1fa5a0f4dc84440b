// The page in a real browser: Debian's Chromium, headless, driven through
// playwright-core (no browser downloaded), the site on our own server.
//   node web/browser_test.mjs SITE_DIR GOLDEN_TRACE SCREENSHOT_DIR NPM_DIR
// (NPM_DIR: where package.json's playwright-core was installed, in the build tree)
// Checks against the native golden run: every picture of the whole
// presentation (machine time, pixel and DAC hashes) and every second of the
// card's samples on the fast virtual clock; the first pictures of a stretch
// played in real time on the audio clock; the sound reaching the worklet;
// the start and exit text from the text page; Esc during the opening and
// during the closing scene; the player's keys; machine time against real
// time. Screenshots go to SCREENSHOT_DIR (kept out of the repository).
import {readFile, mkdir} from 'node:fs/promises';
import {join, resolve} from 'node:path';
import {createRequire} from 'node:module';
import {Serve} from './serve.mjs';

const [site, tracePath, shots, npmDir] = process.argv.slice(2);
const {chromium} = createRequire(resolve(npmDir, 'package.json'))('playwright-core');
const kPitHz = 1193182;
const kRealTimeSeconds = Number(process.env.IRONBARS_REAL_TIME_SECONDS || 20);
let failures = 0;

function Check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) ++failures;
}

// The golden trace's sections this test knows: each begins at a line of its
// name and a number ("pictures 5502", "text screens 351") and holds the
// lines of its own form up to the next section; sections of other names,
// and lines of other forms, are passed by.
function ParseTrace(text) {
  const sections = new Map();
  let body = null;
  for (const line of text.split('\n')) {
    if (/^[a-z]/.test(line)) {
      body = [];
      sections.set(line.replace(/ \d.*$/, ''), {header: line, body});
    } else if (body && line && !line.startsWith('#')) {
      body.push(line);
    }
  }
  const lines = (name, form) => (sections.get(name)?.body ?? []).filter((l) => form.test(l));
  return {
    pictures: lines('pictures', /^\d+ \d+ \d+ [0-9a-f]{16} [0-9a-f]{16}$/),
    audio: lines('audio', /^\d+ [0-9a-f]{16}$/),
    textPictures: lines('text screens', /^\d+ \d+ \d+ [0-9a-f]{16}$/),
    textCount: Number(sections.get('text screens').header.split(' ')[2]),
    exit: Number(sections.get('exit').header.split(' ')[1]),
  };
}

// Runs of pictures ("FIRST LAST ...") cut to the first `count` pictures.
function FirstPictures(runs, count) {
  return runs.filter((l) => Number(l.split(' ')[0]) < count).map((l) => {
    const [first, last, ...rest] = l.split(' ');
    return [first, Math.min(Number(last), count - 1), ...rest].join(' ');
  });
}

// The first line where two lists differ, for the message.
function FirstDifference(got, want) {
  for (let i = 0; i < Math.max(got.length, want.length); ++i) {
    if (got[i] !== want[i]) return `line ${i}: got "${got[i]}", want "${want[i]}"`;
  }
  return 'none';
}

const golden = ParseTrace(await readFile(tracePath, 'utf8'));
await mkdir(shots, {recursive: true});
const server = await Serve(site);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: process.env.IRONBARS_CHROMIUM || '/usr/bin/chromium',
  args: ['--autoplay-policy=no-user-gesture-required', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
         '--no-sandbox'],
});

async function OpenPage(query) {
  const page = await browser.newPage({viewport: {width: 960, height: 720}});
  page.on('pageerror', (e) => Check(false, `no error in the page: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warning') console.log(`  page ${m.type()}: ${m.text()}`);
  });
  await page.goto(base + query);
  return page;
}

const Report = (page) => page.evaluate(() => window.ironbarsTest);
const kStartText = 'Run for your life...';

// The exit text as the console got it, in rows: what follows the start text.
function ExitRows(consoleText) {
  return consoleText.slice(consoleText.indexOf(kStartText) + kStartText.length).split('\r\n').slice(0, -1);
}

// True when the text page on show begins with the exit text's rows.
function ShowsExitText(r) {
  const want = ExitRows(r.text);
  const rows = (r.textPage ?? '').split('\n');
  return r.showingText && want.length > 3 && want.every((row, i) => rows[i] === row.trimEnd());
}

// Waits for `condition`, an expression over the report `r` and the values
// `b` given, to hold in the page.
function WaitFor(page, condition, b = {}, timeout = 30_000) {
  return page.waitForFunction(
      ({condition, b}) => new Function('r', 'b', `return ${condition}`)(window.ironbarsTest, b), {condition, b},
      {timeout, polling: 'raf'});
}
const Seconds = (clocks) => (clocks / kPitHz).toFixed(2);
let goldenEnd = 0;  // the fast run's machine time at the end

try {
  // 1. The whole presentation as fast as the page can, on the virtual clock.
  {
    const page = await OpenPage('?test=1&clock=fast&autostart=1');
    const started = Date.now();
    await page.waitForFunction(() => window.ironbarsTest.ended !== null, null, {timeout: 240_000, polling: 500});
    const seconds = (Date.now() - started) / 1000;
    const r = await Report(page);
    const machineSeconds = r.ended.time / kPitHz;
    console.log(`  fast run: ${machineSeconds.toFixed(1)} s of machine time in ${seconds.toFixed(1)} s ` +
                `(${(machineSeconds / seconds).toFixed(1)}x real time), presenter ${r.presenter}`);
    Check(r.presenter === 'webgl', 'the page draws with WebGL');
    Check(r.ended.code === golden.exit, `exit code ${r.ended.code} is the golden run's`);
    Check(r.pictures.length === golden.pictures.length &&
            FirstDifference(r.pictures, golden.pictures) === 'none',
          `all ${golden.pictures.length} picture runs equal the golden trace's (first difference: ` +
            `${FirstDifference(r.pictures, golden.pictures)})`);
    Check(FirstDifference(r.audioSeconds, golden.audio) === 'none',
          `all ${golden.audio.length} seconds of sound hash as the golden trace's (first difference: ` +
            `${FirstDifference(r.audioSeconds, golden.audio)})`);
    Check(r.text.includes(kStartText), 'the start text was printed');
    goldenEnd = r.ended.time;
    // DOS's prompt for the hosts' exit hold, then the machine stands still.
    await page.waitForFunction(() => window.ironbarsTest.stopped === true, null, {timeout: 60_000, polling: 200});
    const text = FirstPictures((await Report(page)).textPictures, golden.textCount);
    Check(FirstDifference(text, golden.textPictures) === 'none',
          `the first ${golden.textCount} text pictures (the start text, the exit hold) equal the golden trace's ` +
            `(first difference: ${FirstDifference(text, golden.textPictures)})`);
    await page.waitForFunction(() => window.ironbarsTest.shown > 0 && !document.getElementById('again-panel')
                                 .classList.contains('hidden'));
    await page.screenshot({path: join(shots, 'exit-text.png')});
    await page.close();
  }

  // 2. Screenshots at 0 (the start text), 5, 40 and 75 s of machine time, on
  // the fast clock.
  for (const at of [0, 5, 40, 75]) {
    const page = await OpenPage(`?clock=fast&autostart=1&test=1&until=${at}`);
    await page.waitForFunction(() => window.ironbarsTest.stopped === true, null, {timeout: 120_000, polling: 200});
    await page.screenshot({path: join(shots, `at-${at}s.png`)});
    await page.close();
  }

  // 3. Real time on the audio clock, started by a click as a visitor does.
  {
    const page = await OpenPage('?test=1');
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const clicked = Date.now();
    await page.click('#start');
    await page.waitForFunction(() => window.ironbarsTest.shown > 0, null, {polling: 'raf'});
    const firstPictureMs = await page.evaluate(() => window.ironbarsTest.firstPictureAt);
    console.log(`  first picture ${firstPictureMs.toFixed(0)} ms after the start (page: module loaded and ` +
                `first frame; ${Date.now() - clicked} ms click to seen by the test)`);
    Check(firstPictureMs < 1000, 'the first picture comes within a second of the start button');
    const first = await Report(page);
    Check((first.firstShownText ?? '').startsWith(kStartText),
          `the first thing shown is the text page with the start text ("${first.firstShownText?.split('\n')[0]}")`);
    const taskStart = (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const t0 = await page.evaluate(() => ({machine: window.ironbarsTest.machineTime, wall: performance.now()}));
    await page.waitForFunction((s) => performance.now() >= s, t0.wall + kRealTimeSeconds * 1000,
                               {timeout: (kRealTimeSeconds + 30) * 1000, polling: 100});
    const t1 = await page.evaluate(() => ({machine: window.ironbarsTest.machineTime, wall: performance.now()}));
    const taskEnd = (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const wall = (t1.wall - t0.wall) / 1000;
    const machine = (t1.machine - t0.machine) / kPitHz;
    const cpu = (100 * (taskEnd - taskStart)) / wall;
    console.log(`  real time: ${machine.toFixed(3)} s of machine time in ${wall.toFixed(3)} s; ` +
                `main thread busy ${cpu.toFixed(1)} % of a core`);
    Check(Math.abs(machine - wall) <= 0.3, `machine time follows the audio clock within 0.3 s`);
    const r = await Report(page);
    const shown = r.pictures.length;
    Check(shown > 100 && FirstDifference(r.pictures.slice(0, shown - 1), golden.pictures.slice(0, shown - 1)) === 'none',
          `the ${shown - 1} picture runs played in real time equal the golden trace's (first difference: ` +
            `${FirstDifference(r.pictures.slice(0, shown - 1), golden.pictures.slice(0, shown - 1))})`);
    Check(r.audio.played > 44100 * (kRealTimeSeconds - 2) && r.audio.peak > 0.01,
          `the worklet played the card's sound (${r.audio.played} samples, peak ${r.audio.peak.toFixed(3)})`);
    await page.screenshot({path: join(shots, 'real-time.png')});
    await page.close();
  }

  // 4. Esc during the opening ends the run with the exit text.
  {
    const page = await OpenPage('?test=1&autostart=1');
    await page.waitForFunction((t) => window.ironbarsTest.machineTime > t, 2 * kPitHz, {polling: 100});
    await page.keyboard.down('Escape');
    await page.keyboard.up('Escape');
    await page.waitForFunction(() => window.ironbarsTest.ended !== null, null, {timeout: 20_000, polling: 100});
    const r = await Report(page);
    Check(r.ended.code === 0 && r.ended.time < 10 * kPitHz,
          `Esc in the opening ends the run (exit ${r.ended.code} at ${(r.ended.time / kPitHz).toFixed(2)} s)`);
    // The exit text is shown when its sound (silence) is heard.
    await page.waitForFunction(() => window.ironbarsTest.showingText === true, null, {timeout: 5_000, polling: 'raf'});
    const shown = await Report(page);
    Check(ShowsExitText(shown), `after Esc the text page shows the exit text (its first row "${
                                  (shown.textPage ?? '').split('\n')[0]}")`);
    // DOS's prompt runs on the audio clock: the cursor blinks, 8 pictures on
    // and 8 off. Two whole runs after the first one at the prompt.
    await WaitFor(page, 'r.textPictures.length >= 6', {}, 10_000);
    const runs = (await Report(page)).textPictures.slice(-4, -1).map((l) => l.split(' '));
    const length = (run) => Number(run[1]) - Number(run[0]) + 1;
    Check(length(runs[1]) === 8 && length(runs[2]) === 8 && runs[0][3] === runs[2][3] && runs[1][3] !== runs[2][3],
          `after Esc the cursor blinks at the prompt (text picture runs ${runs.map((r) => r.join(' ')).join(', ')})`);
    await page.screenshot({path: join(shots, 'after-esc.png')});
    await page.close();
  }

  // 5. The closing scene ignores Esc: the run goes on to its natural end,
  // every picture as the golden trace's.
  {
    const page = await OpenPage('?test=1&clock=fast&autostart=1&until=75');
    await page.waitForFunction(() => window.ironbarsTest.stopped === true, null, {timeout: 120_000, polling: 200});
    const before = await Report(page);
    Check(before.machinePhase === before.phases.closing && before.ended === null,
          `at 75 s the machine is in the closing scene (phase ${before.machinePhase}), the run not yet ended`);
    await page.keyboard.down('Escape');
    await page.keyboard.up('Escape');
    await page.evaluate(() => window.ironbarsGoOn());
    await page.waitForFunction(() => window.ironbarsTest.ended !== null, null, {timeout: 120_000, polling: 200});
    const r = await Report(page);
    Check(r.ended.code === golden.exit && r.ended.time === goldenEnd,
          `Esc in the closing scene is ignored: the run ends at ${r.ended.time}, as without it (${goldenEnd})`);
    Check(FirstDifference(r.pictures, golden.pictures) === 'none',
          `after Esc in the closing scene the pictures equal the golden trace's (first difference: ${
            FirstDifference(r.pictures, golden.pictures)})`);
    await page.close();
  }

  // 6. The player's keys on the audio clock, one after another on one page;
  // each waits for its sign on the page, then checks where it landed.
  {
    const page = await OpenPage('?test=1&autostart=1');
    await WaitFor(page, 'r.shown > 0 && r.machineTime > 1193182');
    // The picture on show after a jump to a scene is that scene's first (one
    // frame late at most, as the audio output's latency may hide it).
    const landed = 'r.shownTime >= r.phaseStarts[r.shownPhase] && r.shownTime - r.phaseStarts[r.shownPhase] < 0.2 * 1193182';
    const keys = [
      {key: 'Digit2', what: 'a jump to the model scene', until: 'r.shownPhase === r.phases.model', check: landed},
      {key: 'ArrowRight', what: '5 s on', until: 'r.shownTime >= b.shownTime + 5 * 1193182',
       check: 'r.shownTime < b.shownTime + 5.2 * 1193182'},
      {key: 'ArrowLeft', what: '5 s back', until: 'r.shownTime < b.shownTime',
       check: 'r.shownTime >= b.shownTime - 5 * 1193182 && r.shownTime < b.shownTime - 4.8 * 1193182'},
      {key: 'Digit3', what: 'a jump to the closing scene', until: 'r.shownPhase === r.phases.closing', check: landed},
      {key: 'KeyM', what: 'mute', until: 'r.volume === 0', check: 'true'},
      {key: 'KeyM', what: 'unmute', until: 'r.volume === 1', check: 'true'},
      {key: 'Digit9', what: 'volume down', until: 'r.volume < 1', check: 'r.volume === 0.9'},
      {key: 'Digit0', what: 'volume up', until: 'r.volume > 0.9', check: 'r.volume === 1'},
      {key: 'Digit1', what: 'a jump to the opening', until: 'r.shownPhase === 0 && r.shownTime < b.shownTime',
       check: 'r.shownTime < 0.5 * 1193182'},
      {key: 'KeyQ', what: 'quit', until: 'r.ended !== null && r.showingText', check: 'true'},
    ];
    for (const {key, what, until, check} of keys) {
      const b = await Report(page);
      await page.keyboard.press(key);
      await WaitFor(page, until, b);
      const r = await Report(page);
      const ok = new Function('r', 'b', `return ${check}`)(r, b);
      Check(ok, `${key}: ${what} (from ${Seconds(b.shownTime)} s, phase ${b.shownPhase}, to ${
                  Seconds(r.shownTime)} s, phase ${r.shownPhase})`);
    }
    const r = await Report(page);
    Check(ShowsExitText(r), 'after Q the text page shows the exit text');
    // The last run of pictures was cut short by the quit.
    const runs = r.pictures.length - 1;
    Check(runs > 10 && FirstDifference(r.pictures.slice(0, runs), golden.pictures.slice(0, runs)) === 'none',
          `the pictures of the machine after the jumps equal the golden trace's (first difference: ${
            FirstDifference(r.pictures.slice(0, runs), golden.pictures.slice(0, runs))})`);
    await page.close();
  }

  // 7. Space pauses the machine's clock and resumes it.
  {
    const page = await OpenPage('?test=1&autostart=1');
    await WaitFor(page, 'r.shown > 0 && r.machineTime > 1193182');
    await page.keyboard.press('Space');
    // Paused: the machine stands still while the page draws its frames.
    const frames = () => page.evaluate(() => new Promise((done) => {
      let left = 30;
      const frame = () => (--left === 0 ? done() : requestAnimationFrame(frame));
      requestAnimationFrame(frame);
    }));
    await frames();
    const paused = (await Report(page)).machineTime;
    await frames();
    Check((await Report(page)).machineTime === paused, `Space pauses: machine time stays at ${Seconds(paused)} s`);
    await page.keyboard.press('Space');
    await WaitFor(page, 'r.machineTime > b.paused', {paused});
    Check(true, 'Space again resumes');
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
console.log(failures === 0 ? 'browser tests: all passed' : `browser tests: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
