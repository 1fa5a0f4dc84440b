// The page's main-thread share of a core while it plays in real time, side
// by side with a do-nothing WebGL loop on a canvas of the same size (what
// the browser's own frame costs here), in one browser run:
//   node web/cpu_share.mjs NPM_DIR SECONDS NAME=SITE_DIR [NAME=SITE_DIR...]
// Each site is started by its button, as a visitor does; after its first
// picture, the browser's TaskDuration over SECONDS is the figure. The sites
// and the loop take turns, twice, so that a change in the machine's load
// shows in both rounds.
import {resolve} from 'node:path';
import {createRequire} from 'node:module';
import {Serve} from './serve.mjs';

const [npmDir, secondsArg, ...sites] = process.argv.slice(2);
const {chromium} = createRequire(resolve(npmDir, 'package.json'))('playwright-core');
const seconds = Number(secondsArg);
const kIdleLoop = `<!doctype html><body style="margin:0;background:#000;overflow:hidden">
<canvas id="c" style="position:fixed;inset:0;width:100%;height:100%"></canvas><script>
const c = document.getElementById('c');
c.width = c.clientWidth; c.height = c.clientHeight;
const gl = c.getContext('webgl', {alpha: false, antialias: false, preserveDrawingBuffer: true});
const frame = () => { gl.clearColor(0, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); requestAnimationFrame(frame); };
requestAnimationFrame(frame);
window.ironbarsTest = {shown: 1};
</script>`;

const browser = await chromium.launch({
  executablePath: process.env.IRONBARS_CHROMIUM || '/usr/bin/chromium',
  args: ['--autoplay-policy=no-user-gesture-required', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
         '--no-sandbox'],
});
const servers = [];
const targets = [{name: 'do-nothing WebGL loop', html: kIdleLoop}];
for (const site of sites) {
  const [name, dir] = site.split('=');
  const server = await Serve(dir);
  servers.push(server);
  targets.push({name, url: `http://127.0.0.1:${server.address().port}/`});
}

async function Measure(target) {
  const page = await browser.newPage({viewport: {width: 960, height: 720}});
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  if (target.html) {
    await page.setContent(target.html);
  } else {
    await page.goto(target.url);
    await page.click('#start');
  }
  await page.waitForFunction(() => window.ironbarsTest?.shown > 0, null, {polling: 100});
  const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const b0 = await busy();
  const w0 = await page.evaluate(() => performance.now());
  await page.waitForFunction((end) => performance.now() >= end, w0 + seconds * 1000,
                             {timeout: (seconds + 30) * 1000, polling: 100});
  const b1 = await busy();
  const w1 = await page.evaluate(() => performance.now());
  await page.close();
  return (100 * (b1 - b0)) / ((w1 - w0) / 1000);
}

try {
  for (let round = 1; round <= 2; ++round) {
    for (const target of targets) {
      console.log(`round ${round}: ${target.name}: main thread ${(await Measure(target)).toFixed(1)} % of a core`);
    }
  }
} finally {
  await browser.close();
  for (const s of servers) s.close();
}
