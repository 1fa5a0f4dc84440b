// The page in a real browser: Debian's Chromium, headless, driven through
// playwright-core (no browser downloaded), the site on our own server.
//   node web/browser_test.mjs SITE_DIR GOLDEN_TRACE SCREENSHOT_DIR NPM_DIR
// (NPM_DIR: where package.json's playwright-core was installed, in the build tree)
// Checks against the native golden run: every picture of the whole
// presentation (machine time, pixel and DAC hashes) and every second of the
// card's samples on the fast virtual clock; the first pictures of a stretch
// played in real time on the audio clock; the sound reaching the worklet;
// Esc during the opening; machine time against real time. Screenshots go to
// SCREENSHOT_DIR (kept out of the repository).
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

// The golden trace's sections: picture lines and audio lines (the text
// screens' section, between them, is not the page's to check here).
function ParseTrace(text) {
  const lines = text.split('\n');
  const at = (prefix) => lines.findIndex((l) => l.startsWith(prefix));
  const picturesEnd = at('text screens') >= 0 ? at('text screens') : at('audio');
  const pictures = lines.slice(at('pictures') + 2, picturesEnd).filter((l) => l && !l.startsWith('#'));
  const audioEnd = lines.findIndex((l, i) => i > at('audio') + 1 && l.startsWith('#'));
  const audio = lines.slice(at('audio') + 2, audioEnd).filter((l) => l);
  const exit = Number(lines[at('exit')].split(' ')[1]);
  return {pictures, audio, exit};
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
    Check(r.text.includes('Run for your life...'), 'the start text was printed');
    await page.waitForFunction(() => window.ironbarsTest.shown > 0 && !document.getElementById('again-panel')
                                 .classList.contains('hidden'));
    await page.screenshot({path: join(shots, 'exit-text.png')});
    await page.close();
  }

  // 2. Screenshots at 5, 40 and 75 s of machine time, on the fast clock.
  for (const at of [5, 40, 75]) {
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
    await page.screenshot({path: join(shots, 'after-esc.png')});
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
console.log(failures === 0 ? 'browser tests: all passed' : `browser tests: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
