// SPDX-License-Identifier: GPL-3.0-or-later
// The whole page in Debian's Chromium, driven as a user drives it: by role,
// name, keys, clicks and taps, each state audited with axe-core. Time is the
// browser's virtual clock, so no check depends on how fast this machine is.
// node --test page_chromium.mjs   (TARVELIN_SITE: the site folder, with tarvelin.html)
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import { chromium } from 'playwright-core';

import { assertBox, exerciseLayout, settingsLayout, stimulusForm, tinyViewport, viewports } from './expected.mjs';
import { serve } from './serve.mjs';

const site = resolve(process.env.TARVELIN_SITE ?? '.');
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const launchArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

let browser;
let server;
let url;

before(async () => {
  ({ server, url } = await serve(site));
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: launchArgs });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// Puts the page on a virtual clock that runs only when a check says so,
// keeping the real timers aside for axe-core, which waits on them.
async function installClock(page) {
  await page.addInitScript(() => {
    window.realTimers = { setTimeout, clearTimeout, setInterval, clearInterval, requestAnimationFrame };
  });
  await page.clock.install({ time: 0 });
}

async function openPage(context, address = url) {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await installClock(page);
  await page.goto(address);
  await page.locator('#frm_hoofd').waitFor({ state: 'visible' });
  await page.clock.pauseAt(60000); // from here on it moves only by runFor()
  return page;
}

// Writes down every time the stimulus or the pause picture comes or goes,
// with the virtual time of the frame it happened in.
function watchChanges(page) {
  return page.evaluate(() => {
    window.changes = [];
    const watch = (id, name) => new MutationObserver(() => {
      window.changes.push({ at: performance.now(), what: name, shown: !document.getElementById(id).hidden });
    }).observe(document.getElementById(id), { attributes: true, attributeFilter: ['hidden'] });
    watch('frm_werk-txt_string', 'stimulus');
    watch('frm_werk-Picture1', 'pause');
    return performance.now();
  });
}

// The changes that moved something, with their time from `start`.
async function changes(page, start = 0) {
  const state = { stimulus: false, pause: false };
  return (await page.evaluate(() => window.changes)).filter((change) => {
    const moved = state[change.what] !== change.shown;
    state[change.what] = change.shown;
    return moved;
  }).map((change) => ({ ...change, at: change.at - start }));
}

const focused = (page) => page.evaluate(() => document.activeElement?.id ?? '');
const text = (page, id) => page.locator(`#${id}`).textContent();

// A control's box in its view's own (unscaled) CSS pixels.
const box = (page, id) => page.evaluate((id) => {
  const view = document.getElementById(id).closest('.view');
  const outer = view.getBoundingClientRect();
  const scale = outer.width / view.offsetWidth;
  const rect = document.getElementById(id).getBoundingClientRect();
  return [(rect.left - outer.left) / scale, (rect.top - outer.top) / scale, rect.width / scale, rect.height / scale];
}, id);

// axe-core's violations, every rule of any impact, as "rule: target" lines.
async function audit(page, what) {
  if (!(await page.evaluate(() => typeof window.axe === 'object')))
    await page.addScriptTag({ content: axeSource });
  const violations = await page.evaluate(async () => {
    const virtual = Object.fromEntries(Object.keys(window.realTimers ?? {}).map((name) => [name, window[name]]));
    Object.assign(window, window.realTimers);
    try {
      return (await window.axe.run(document)).violations
        .flatMap((rule) => rule.nodes.map((node) => `${rule.id} (${rule.impact}): ${node.target.join(' ')}`));
    } finally {
      Object.assign(window, virtual);
    }
  });
  assert.deepEqual(violations, [], what);
}

// Stands in for the browser hiding the page (another tab, a minimised
// window): Chromium keeps every page visible while it is automated here.
const setHidden = (page, hidden) => page.evaluate((hidden) => {
  Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
  Object.defineProperty(document, 'visibilityState', { value: hidden ? 'hidden' : 'visible', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

const badInput = [
  // start, acceleration, the field that keeps the focus, the message's first line
  ['', '100', 'txt_start', 'Het start interval is niet ingevuld.'],
  ['12abc', '100', 'txt_start', 'Het start interval „12abc” is geen geheel getal.'],
  ['2147483648', '100', 'txt_start', 'Het start interval „2147483648” is te groot.'],
  ['1.500', '100', 'txt_start', 'Het start interval „1.500” is geen geheel getal.'],
  ['2000', 'snel', 'txt_speed', 'De versnelling „snel” is geen geheel getal.'],
  ['2000', '  ', 'txt_speed', 'De versnelling is niet ingevuld.'],
  ['x', 'y', 'txt_start', 'Het start interval „x” is geen geheel getal.'],
  ['<img src=x onerror=alert(1)>', '100', 'txt_start', 'Het start interval „<img src=x onerror=alert(1)>” is geen geheel getal.'],
  ['9'.repeat(30000), '100', 'txt_start', `Het start interval „${'9'.repeat(40)}…” is te groot.`],
  ['2000', '\u{1F600}x', 'txt_speed', 'De versnelling „\u{1F600}x” is geen geheel getal.'],
];

test('the settings view as it opens', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await openPage(context);
  assert.equal(await page.title(), 'Form1');
  assert.equal(await focused(page), 'frm_hoofd-txt_start');
  for (const [name, caption, expected] of settingsLayout) {
    const control = page.locator(`#frm_hoofd-${name}`);
    const shown = await control.evaluate((element) => (element instanceof HTMLInputElement ? element.value : element.textContent));
    assert.equal(shown.trim(), caption, name);
    assertBox(await box(page, `frm_hoofd-${name}`), expected, name);
  }
  await page.getByRole('heading', { level: 1, name: 'Form1' }).waitFor({ state: 'attached' });
  await page.getByRole('textbox', { name: 'Geef start interval' }).waitFor();
  await page.getByRole('textbox', { name: 'Geef versnelling' }).waitFor();
  assert.equal(await page.getByRole('button', { name: 'Start' }).getAttribute('accesskey'), 's');
  assert.equal(await text(page, 'frm_hoofd-cmd_start u'), 'S');
  assert.equal(await text(page, 'frm_hoofd-cmd_exit u'), 'E');
  for (const next of ['frm_hoofd-txt_speed', 'frm_hoofd-cmd_start', 'frm_hoofd-cmd_exit', 'frm_hoofd-txt_start']) {
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), next);
  }
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(page), 'frm_hoofd-cmd_exit');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a bad number gets its message and keeps the text', async () => {
  const context = await browser.newContext();
  const page = await openPage(context);
  for (const [start, speed, field, first] of badInput) {
    await page.getByRole('textbox', { name: 'Geef start interval' }).fill(start);
    await page.getByRole('textbox', { name: 'Geef versnelling' }).fill(speed);
    await page.getByRole('button', { name: 'Start' }).click();
    const dialog = page.getByRole('dialog', { name: 'Ongeldige invoer' });
    await dialog.waitFor();
    const message = await text(page, 'message-text');
    assert.equal(message.split('\n')[0], first);
    assert.match(message, /\n\nGeef een geheel aantal milliseconden tussen -2147483648 en 2147483647, bijvoorbeeld (2000|100)\.$/);
    assert.equal(await focused(page), 'message-ok');
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'hidden' });
    // The dialog's close event, which gives the focus back, comes as a task of its own.
    await page.waitForFunction((id) => document.activeElement?.id === id, `frm_hoofd-${field}`, { timeout: 5000 })
      .catch(() => {});
    assert.equal(await focused(page), `frm_hoofd-${field}`, first);
    const selection = await page.evaluate(() => {
      const input = document.activeElement;
      return [input.selectionStart, input.selectionEnd, input.value.length];
    });
    assert.deepEqual(selection, [0, selection[2], selection[2]], 'the kept text is selected');
    assert.equal(await page.locator('#frm_hoofd-txt_start').inputValue(), start);
    assert.equal(await page.locator('#frm_hoofd-txt_speed').inputValue(), speed);
    assert.equal(await page.title(), 'Form1');
    assert.ok(await page.locator('#frm_werk').isHidden());
  }
  assert.equal(await page.locator('#message-text img').count(), 0, 'typed markup is shown as text');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('Alt+S starts; flashes of 1000 ms, ten a series, then the pause', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await openPage(context);
  const start = await watchChanges(page);
  await page.keyboard.press('Alt+S');
  assert.equal(await page.title(), 'Tarvelin');
  assert.equal(await focused(page), 'frm_werk-cmd_exit');
  for (const [name, expected] of exerciseLayout.filter(([name]) => name !== 'txt_string' && name !== 'Picture1'))
    assertBox(await box(page, `frm_werk-${name}`), expected, name);
  assert.equal(await text(page, 'frm_werk-Label1'), '');
  assert.equal(await text(page, 'frm_werk-Label3'), '');
  assert.equal(await text(page, 'frm_werk-Label4'), 'reeks');
  assert.equal(await text(page, 'frm_werk-Label5'), 'tijd');
  assert.equal(await text(page, 'frm_werk-Command1'), 'versnel        100 msec');
  assert.equal(await text(page, 'frm_werk-Command2'), 'vertraag      100 msec');

  await page.clock.runFor(990);
  assert.ok(await page.locator('#frm_werk-txt_string').isHidden(), 'nothing before the first half cycle');
  await page.clock.runFor(30);
  assert.match(await text(page, 'frm_werk-txt_string'), stimulusForm);
  assert.equal(await text(page, 'frm_werk-Label1'), '2000');
  assert.equal(await text(page, 'frm_werk-Label3'), '1');
  // The two displays say what they are, without announcing each change.
  await page.getByRole('status', { name: 'tijd 2000' }).waitFor();
  await page.getByRole('status', { name: 'reeks 1' }).waitFor();
  assert.equal(await page.locator('#frm_werk-Label1').getAttribute('aria-live'), 'off');
  assertBox(await box(page, 'frm_werk-txt_string'), exerciseLayout[0][1], 'txt_string');
  assert.equal(await page.locator('#frm_werk-txt_string').evaluate((label) => {
    const style = getComputedStyle(label);
    return [style.fontWeight, style.fontSize, style.textAlign === 'center' || style.justifyContent === 'center'].join(' ');
  }), '700 32px true', 'bold, 24 pt, centred');

  await page.clock.runFor(25000);
  // Twenty steps 1000 ms apart, the pause picture at the 21st, 3500 ms of pause,
  // and the next series' first flash a half cycle later; each change in the
  // frame nearest its moment (the virtual screen draws every 16 ms).
  const expected = [];
  for (let step = 1; step <= 20; ++step)
    expected.push({ at: 1000 * step, what: 'stimulus', shown: step % 2 === 1 });
  expected.push({ at: 21000, what: 'pause', shown: true });
  expected.push({ at: 24500, what: 'pause', shown: false });
  expected.push({ at: 25500, what: 'stimulus', shown: true });
  const seen = await changes(page, start);
  assert.equal(seen.length, expected.length, JSON.stringify(seen));
  seen.forEach((change, i) => {
    assert.equal(change.what, expected[i].what, `change ${i}`);
    assert.equal(change.shown, expected[i].shown, `change ${i}`);
    assert.ok(Math.abs(change.at - expected[i].at) <= 8.5, `change ${i} came ${change.at - expected[i].at} ms off its moment`);
  });

  // Einde by its access key: everything stops at once.
  await page.keyboard.press('Alt+E');
  await page.getByText('Het programma is beëindigd.').waitFor();
  const atEnd = (await changes(page)).length;
  await page.clock.runFor(5000);
  assert.equal((await changes(page)).length, atEnd, 'nothing moves after Einde');
  assert.ok(await page.locator('#frm_werk').isHidden());
  await page.getByRole('button', { name: 'Opnieuw beginnen' }).click();
  await page.locator('#frm_hoofd').waitFor();
  assert.equal(await page.locator('#frm_hoofd-txt_start').inputValue(), '2000');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('versnel and vertraag show from the next step on', async () => {
  const context = await browser.newContext();
  const page = await openPage(context);
  await page.getByRole('textbox', { name: 'Geef start interval' }).fill('600');
  await page.getByRole('button', { name: 'Start' }).click();
  await page.clock.runFor(310);
  assert.equal(await text(page, 'frm_werk-Label1'), '600');
  await page.getByRole('button', { name: 'versnel 100 msec' }).click();
  assert.equal(await text(page, 'frm_werk-Label1'), '600');
  await page.clock.runFor(260);
  assert.equal(await text(page, 'frm_werk-Label1'), '500');
  for (let i = 0; i < 3; ++i)
    await page.getByRole('button', { name: 'vertraag 100 msec' }).click();
  await page.clock.runFor(410);
  assert.equal(await text(page, 'frm_werk-Label1'), '800');
  assert.equal(await text(page, 'frm_werk-Label3'), '1');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('the pause picture: reached by Tab only while it shows, and the focus goes on when it hides', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await openPage(context);
  await page.getByRole('textbox', { name: 'Geef start interval' }).fill('100');
  await page.getByRole('button', { name: 'Start' }).click();
  const order = async () => {
    const ids = [];
    for (let i = 0; i < 4; ++i) {
      await page.keyboard.press('Tab');
      ids.push(await focused(page));
    }
    return ids;
  };
  assert.deepEqual(await order(), ['frm_werk-Command1', 'frm_werk-Command2', 'frm_werk-cmd_exit', 'frm_werk-Command1']);
  await page.clock.runFor(21 * 50 + 20);
  const picture = page.getByRole('img', { name: 'pauze' });
  assert.ok(await picture.isVisible(), 'the pause picture shows after the 21st step');
  assertBox(await box(page, 'frm_werk-Picture1'), exerciseLayout[1][1], 'Picture1');
  assert.ok(await page.locator('#frm_werk-txt_string').isHidden());
  assert.equal(await picture.evaluate((image) => image.naturalWidth), 150);
  await page.locator('#frm_werk-cmd_exit').focus();
  assert.deepEqual(await order(), ['frm_werk-Picture1', 'frm_werk-Command1', 'frm_werk-Command2', 'frm_werk-cmd_exit']);
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'frm_werk-Picture1');
  await page.clock.runFor(3500);
  assert.ok(await picture.isHidden());
  assert.equal(await focused(page), 'frm_werk-Command1', 'the focus went on to versnel, as in a window');
  await page.keyboard.press('Space');
  await page.clock.runFor(60);
  assert.equal(await text(page, 'frm_werk-Label1'), '0', 'Space pressed versnel');
  await context.close();
});

// Each view's factor and centring, no scrolling, and axe-core on each state:
// the settings view, the message, a stimulus showing, the pause, the end.
for (const [width, height, what, exerciseScale, settingsScale] of [...viewports, tinyViewport]) {
  test(`every state at ${width} x ${height} (${what}): scaled, centred, no scrolling, accessible`, async () => {
    const context = await browser.newContext({ viewport: { width, height } });
    const page = await openPage(context);
    const check = async (view, scale, state) => {
      const [rect, scroll] = await page.evaluate((id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        const s = document.scrollingElement;
        return [[r.left, r.top, r.width, r.height], [s.scrollWidth, s.scrollHeight]];
      }, view);
      const design = view === 'frm_werk' ? [1016, 734] : [369, 192];
      assert.ok(Math.abs(rect[2] - design[0] * scale) < 0.5, `${state}: width ${rect[2]}, not ${design[0] * scale}`);
      assert.ok(Math.abs(rect[3] - design[1] * scale) < 0.5, `${state}: height ${rect[3]}, not ${design[1] * scale}`);
      assert.ok(Math.abs(rect[0] + rect[2] / 2 - width / 2) < 0.5 && Math.abs(rect[1] + rect[3] / 2 - height / 2) < 0.5,
        `${state}: not centred: ${rect}`);
      assert.ok(scroll[0] <= width && scroll[1] <= height, `${state}: scrolls to ${scroll}`);
      await audit(page, state);
    };
    await check('frm_hoofd', settingsScale, 'the settings view');
    await page.getByRole('textbox', { name: 'Geef start interval' }).fill('zes');
    await page.getByRole('button', { name: 'Start' }).click();
    await page.getByRole('dialog', { name: 'Ongeldige invoer' }).waitFor();
    await audit(page, 'the message');
    await page.keyboard.press('Enter');
    await page.getByRole('textbox', { name: 'Geef start interval' }).fill('200');
    await page.getByRole('button', { name: 'Start' }).click();
    await page.clock.runFor(110);
    assert.ok(await page.locator('#frm_werk-txt_string').isVisible());
    await check('frm_werk', exerciseScale, 'a stimulus showing');
    await page.clock.runFor(2000);
    assert.ok(await page.locator('#frm_werk-Picture1').isVisible());
    await check('frm_werk', exerciseScale, 'the pause');
    await page.getByRole('button', { name: 'Einde' }).click();
    await page.getByText('Het programma is beëindigd.').waitFor();
    await audit(page, 'the end');
    assert.deepEqual(page.errors, []);
    await context.close();
  });
}

// At 2000 ms a series is a blank second, ten flashes and a blank second each,
// then the pause: steps at 1, 2, ... 20 s, the picture at 21 s.
test('a hidden page holds the exercise and goes on where it stood', async () => {
  const context = await browser.newContext({ viewport: { width: 1366, height: 650 } });
  const page = await openPage(context);
  const start = await watchChanges(page);
  await page.getByRole('button', { name: 'Start' }).click();
  await page.clock.runFor(5500); // three flashes seen, the third still showing
  await setHidden(page, true);
  const before = (await changes(page)).length;
  await page.clock.runFor(6000);
  assert.equal((await changes(page)).length, before, 'nothing changes while hidden');
  await setHidden(page, false);
  await page.clock.runFor(26000);
  // The rest of the half cycle (500 ms), then the series as if nothing had happened, 6 s later.
  const seen = await changes(page, start);
  const shows = seen.filter((change) => change.what === 'stimulus' && change.shown);
  const pause = seen.findIndex((change) => change.what === 'pause');
  assert.equal(seen.slice(0, pause).filter((change) => change.what === 'stimulus' && change.shown).length, 10,
    'the ten flashes of the series in progress');
  const step6 = seen[5];
  assert.equal(step6.shown, false);
  assert.ok(Math.abs(step6.at - 12000) <= 8.5, `the sixth step at ${step6.at}, not 12000`);
  assert.ok(Math.abs(seen[pause].at - 27000) <= 8.5, `the pause at ${seen[pause].at}, not 27000`);
  assert.ok(Math.abs(shows[10].at - 31500) <= 8.5, `the next series' first flash at ${shows[10].at}, not 31500`);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('every control works by touch', async () => {
  const context = await browser.newContext({ viewport: { width: 820, height: 1100 }, hasTouch: true, isMobile: true });
  const page = await openPage(context);
  await page.getByRole('textbox', { name: 'Geef start interval' }).tap();
  await page.getByRole('textbox', { name: 'Geef start interval' }).fill('300');
  await page.getByRole('button', { name: 'Start' }).tap();
  await page.clock.runFor(160);
  assert.equal(await text(page, 'frm_werk-Label1'), '300');
  await page.getByRole('button', { name: 'vertraag 100 msec' }).tap();
  await page.clock.runFor(210);
  assert.equal(await text(page, 'frm_werk-Label1'), '400');
  await page.getByRole('button', { name: 'versnel 100 msec' }).tap();
  await page.clock.runFor(160);
  assert.equal(await text(page, 'frm_werk-Label1'), '300');
  await page.getByRole('button', { name: 'Einde' }).tap();
  await page.getByText('Het programma is beëindigd.').waitFor();
  await context.close();
});

test('Einde on the settings view ends the program', async () => {
  const context = await browser.newContext();
  const page = await openPage(context);
  await page.getByRole('button', { name: 'Einde' }).click();
  await page.getByText('Het programma is beëindigd.').waitFor();
  assert.ok(await page.locator('#frm_hoofd').isHidden());
  assert.equal(await page.title(), 'Tarvelin');
  await context.close();
});

// A PNG's width, height and whether its four corners are opaque, as the page loads it.
const pictureFacts = (page, src) => page.evaluate(async (src) => {
  const image = new Image();
  image.src = src;
  await image.decode();
  const canvas = new OffscreenCanvas(image.naturalWidth, image.naturalHeight);
  const draw = canvas.getContext('2d');
  draw.drawImage(image, 0, 0);
  const w = image.naturalWidth - 1;
  const h = image.naturalHeight - 1;
  const corners = [[0, 0], [w, 0], [0, h], [w, h]].map(([x, y]) => draw.getImageData(x, y, 1, 1).data[3]);
  return { width: image.naturalWidth, height: image.naturalHeight, opaque: corners.every((alpha) => alpha === 255) };
}, src);

// In a profile of its own: Chromium installs nothing from an incognito context.
test('installable: no installability or manifest error, every icon at its size', async () => {
  const profile = mkdtempSync(join(tmpdir(), 'tarvelin-profile-'));
  const context = await chromium.launchPersistentContext(profile, { executablePath: '/usr/bin/chromium', args: launchArgs });
  const page = context.pages()[0] ?? await context.newPage();
  await page.goto(url);
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
  const cdp = await context.newCDPSession(page);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
  const data = JSON.parse(manifest.data);
  assert.equal(new URL(data.id, url).pathname, '/nl.tarvelin.Tarvelin');
  assert.equal(data.lang, 'nl');
  assert.equal(data.display, 'standalone');
  const purposes = new Set();
  for (const picture of [...data.icons, ...data.screenshots]) {
    if (picture.type !== 'image/png')
      continue;
    const facts = await pictureFacts(page, picture.src);
    assert.equal(`${facts.width}x${facts.height}`, picture.sizes, picture.src);
    if (picture.purpose === 'maskable')
      assert.ok(facts.opaque, `${picture.src}: a maskable icon is opaque to the corners`);
    purposes.add(`${picture.purpose ?? picture.form_factor} ${picture.sizes}`);
  }
  for (const needed of ['any 192x192', 'any 512x512', 'maskable 192x192', 'maskable 512x512', 'wide 1280x720', 'narrow 720x1280'])
    assert.ok(purposes.has(needed), needed);
  const touchIcon = await page.locator('link[rel="apple-touch-icon"]').getAttribute('href');
  assert.deepEqual(await pictureFacts(page, touchIcon), { width: 180, height: 180, opaque: true });
  assert.equal(await page.locator('meta[name="mobile-web-app-capable"]').getAttribute('content'), 'yes');
  assert.equal(await page.locator('meta[name="apple-mobile-web-app-capable"]').count(), 0);
  await context.close();
  rmSync(profile, { recursive: true, force: true });
});

test('installed, it runs with no network after the first visit', async () => {
  const own = await serve(site);
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(own.url);
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
  await new Promise((done) => own.server.close(done));
  own.server.closeAllConnections?.();
  await context.setOffline(true);
  await page.reload();
  await page.locator('#frm_hoofd').waitFor({ state: 'visible' });
  assert.equal(await page.locator('#frm_hoofd-txt_start').inputValue(), '2000');
  await page.getByRole('button', { name: 'Start' }).click();
  await page.locator('#frm_werk-txt_string').waitFor({ state: 'visible', timeout: 20000 });
  await page.locator('#frm_werk-Picture1').evaluate((image) => image.decode());
  await context.close();
});

test('a new build reaches a device that has the old one on its next visit', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'tarvelin-update-'));
  try {
    cpSync(site, folder, { recursive: true });
    const own = await serve(folder);
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(own.url);
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 }).catch(() => {});
    await page.reload(); // an installed app's later visit, the old build from its cache
    await page.locator('#frm_hoofd').waitFor({ state: 'visible' });

    // The next build: another page, and a worker that lists it under a new name.
    const index = join(folder, 'index.html');
    writeFileSync(index, readFileSync(index, 'utf8').replace('<main>', '<main data-build="next">'));
    const worker = join(folder, 'sw.js');
    writeFileSync(worker, readFileSync(worker, 'utf8').replace(/tarvelin-[0-9a-f]{16}/, 'tarvelin-0123456789abcdef'));

    await page.goto(own.url);
    await page.waitForFunction(() => document.querySelector('main')?.dataset.build === 'next', null, { timeout: 30000 });
    await page.locator('#frm_hoofd').waitFor({ state: 'visible' });
    assert.deepEqual(await page.evaluate(() => caches.keys()), ['tarvelin-0123456789abcdef']);
    await context.close();
    own.server.close();
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

// What a user sees where the program cannot start: why, in Dutch, and a way to try again.
const startFailures = [
  // what goes wrong, how the test makes it so, what the page then says, whether it offers to try again
  ['no WebAssembly', { init: () => { delete window.WebAssembly; } }, 'Deze browser is te oud voor Tarvelin.', false],
  ['the program file blocked', { block: '**/tarvelin_core.wasm' }, 'Een bestand van Tarvelin kon niet worden geladen.', true],
  ['the script blocked', { block: '**/tarvelin_core.js' }, 'Een bestand van Tarvelin kon niet worden geladen.', true],
  ['the page script not found', { block: '**/tarvelin.js', status: 404 }, 'Een bestand van Tarvelin kon niet worden geladen.', true],
  ['the program file never comes', { hold: '**/tarvelin_core.wasm' }, 'Tarvelin wordt nog steeds geladen.', true],
];

for (const [what, how, says, again] of startFailures) {
  test(`start-up fails clearly: ${what}`, async () => {
    const context = await browser.newContext({ serviceWorkers: 'block' });
    if (how.init)
      await context.addInitScript(how.init);
    let blocked = true;
    if (how.block) {
      await context.route(how.block, (route) => (blocked
        ? (how.status ? route.fulfill({ status: how.status, body: '' }) : route.abort('blockedbyclient'))
        : route.continue()));
    }
    if (how.hold)
      await context.route(how.hold, () => {}); // never answered
    const page = await context.newPage();
    await installClock(page);
    await page.goto(url);
    await page.clock.runFor(21000);
    await page.getByText(says).waitFor({ timeout: 10000 });
    assert.ok(await page.locator('#frm_hoofd').isHidden());
    assert.equal(await page.getByRole('button', { name: 'Opnieuw proberen' }).isVisible(), again);
    await audit(page, what);
    if (how.block) {
      blocked = false;
      await page.getByRole('button', { name: 'Opnieuw proberen' }).click();
      await page.locator('#frm_hoofd').waitFor({ state: 'visible', timeout: 20000 });
    }
    await context.close();
  });
}

// Without scripts Playwright's waiting locators cannot poll: the page is read once it has loaded.
test('start-up fails clearly: JavaScript off', async () => {
  const context = await browser.newContext({ javaScriptEnabled: false });
  const page = await context.newPage();
  await page.goto(url);
  assert.match(await page.locator('body').innerText(), /Tarvelin werkt alleen met JavaScript\. Zet JavaScript aan/);
  assert.ok(await page.locator('#loading').isHidden(), 'no endless "wordt geladen…"');
  await context.close();
});

test('tarvelin.html runs by itself from a folder', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, pathToFileURL(join(site, 'tarvelin.html')).href);
  assert.equal(await page.title(), 'Form1');
  assert.equal(await page.locator('#frm_hoofd-txt_speed').inputValue(), '100');
  await page.getByRole('button', { name: 'Start' }).click();
  await page.clock.runFor(1020);
  assert.match(await text(page, 'frm_werk-txt_string'), stimulusForm);
  assert.ok(await page.locator('#frm_werk-Picture1').evaluate((image) => image.complete && image.naturalWidth === 150),
    'the pause picture is inside the file');
  await audit(page, 'the single file');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('everything the page loads is at most 200 KB gzipped', () => {
  const files = [];
  const walk = (folder) => {
    for (const name of readdirSync(folder)) {
      const path = join(folder, name);
      if (statSync(path).isDirectory())
        walk(path);
      else if (name !== 'tarvelin.html' && !path.includes('screenshots'))
        files.push(path);
    }
  };
  walk(site);
  const total = files.reduce((sum, file) => sum + gzipSync(readFileSync(file), { level: 9 }).length, 0);
  console.log(`# ${files.length} files, ${(total / 1024).toFixed(1)} KB gzipped`);
  assert.ok(files.length >= 10 && total <= 200 * 1024, `${total} bytes`);
});
