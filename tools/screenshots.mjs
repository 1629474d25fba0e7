// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the page's pictures in Debian's Chromium: the two the install dialog
// shows (assets/screenshots/) and the README's classroom board. Run by hand
// after `make web` and `make test-deps` when the page's look changes:
//   node tools/screenshots.mjs build/web
import { mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = await import(join(root, 'tests/web/node_modules/playwright-core/index.mjs'));
const { serve } = await import(join(root, 'tests/web/serve.mjs'));

const site = resolve(process.argv[2] ?? 'build/web');
// Each the exercise with its second flash showing, "tijd" and "reeks" filled in.
const shots = [
  // file, viewport
  ['assets/screenshots/wide.png', 1280, 720],
  ['assets/screenshots/narrow.png', 720, 1280],
  ['docs/web-board.png', 1920, 1080],
];

const { server, url } = await serve(site);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
try {
  for (const [file, width, height] of shots) {
    const page = await browser.newPage({ viewport: { width, height } });
    await page.clock.install({ time: 0 });
    await page.goto(url);
    await page.locator('#frm_hoofd').waitFor({ state: 'visible' });
    await page.clock.pauseAt(60000);
    await page.getByRole('button', { name: 'Start' }).click();
    await page.clock.runFor(3100);
    await page.locator('#frm_werk-txt_string').waitFor({ state: 'visible' });
    await page.locator('#frm_werk-cmd_exit').blur();
    mkdirSync(dirname(join(root, file)), { recursive: true });
    await page.screenshot({ path: join(root, file) });
    console.log(`${file}: ${width} x ${height}`);
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
