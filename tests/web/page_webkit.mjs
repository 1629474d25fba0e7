// SPDX-License-Identifier: GPL-3.0-or-later
// The page in WebKitGTK, the engine family of the iPad's Safari, through its
// WebDriver. WebKit has no virtual clock to lend, so these checks wait on
// real time with bounds far beyond what any machine needs, and judge what is
// shown, not when.
// node --test page_webkit.mjs   (TARVELIN_SITE: the site folder, with tarvelin.html)
import assert from 'node:assert/strict';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { assertBox, settingsLayout, stimulusForm } from './expected.mjs';
import { serve } from './serve.mjs';
import { keys, startWebKit } from './webdriver.mjs';

const site = resolve(process.env.TARVELIN_SITE ?? '.');
let browser;
let server;
let url;

before(async () => {
  ({ server, url } = await serve(site));
  browser = await startWebKit();
  console.log(`# WebKitGTK ${browser.version}`);
});

after(async () => {
  await browser?.close();
  server?.close();
});

const focused = (browser) => browser.run('return document.activeElement ? document.activeElement.id : ""');
const text = (browser, id) => browser.run(
  'const e = document.getElementById(arguments[0]); return e instanceof HTMLInputElement ? e.value : e.textContent', id);
const shown = (id) => `return !document.getElementById('${id}').hidden`;

async function open(browser, url) {
  await browser.go(url);
  await browser.until(shown('frm_hoofd'), 30, 'the settings view');
}

test('the settings view: texts, layout, first focus and Tab', async () => {
  await open(browser, url);
  assert.equal(await browser.title(), 'Form1');
  assert.equal(await focused(browser), 'frm_hoofd-txt_start');
  for (const [name, caption, expected] of settingsLayout) {
    assert.equal((await text(browser, `frm_hoofd-${name}`)).trim(), caption, name);
    const box = await browser.run(`const view = document.getElementById('frm_hoofd');
      const outer = view.getBoundingClientRect();
      const scale = outer.width / view.offsetWidth;
      const r = document.getElementById(arguments[0]).getBoundingClientRect();
      return [(r.left - outer.left) / scale, (r.top - outer.top) / scale, r.width / scale, r.height / scale];`,
    `frm_hoofd-${name}`);
    assertBox(box, expected, name);
  }
  for (const next of ['frm_hoofd-txt_speed', 'frm_hoofd-cmd_start', 'frm_hoofd-cmd_exit', 'frm_hoofd-txt_start']) {
    await browser.press(keys.tab);
    assert.equal(await focused(browser), next);
  }
});

test('a bad number gets the Dutch message and keeps the text', async () => {
  await open(browser, url);
  await browser.type('#frm_hoofd-txt_start', '12abc');
  await browser.click('#frm_hoofd-cmd_start');
  await browser.until('return document.getElementById("message").open', 10, 'the message');
  const message = await text(browser, 'message-text');
  assert.equal(message.split('\n')[0], 'Het start interval „12abc” is geen geheel getal.');
  assert.equal(await text(browser, 'message-title'), 'Ongeldige invoer');
  await browser.click('#message-ok');
  await browser.until('return document.activeElement.id === "frm_hoofd-txt_start"', 10, 'the focus back in the field');
  assert.equal(await text(browser, 'frm_hoofd-txt_start'), '12abc');
  assert.equal(await browser.title(), 'Form1');
});

test('Alt+S starts; flashes, versnel, the pause picture; Alt+E ends', async () => {
  await open(browser, url);
  await browser.type('#frm_hoofd-txt_start', '400');
  await browser.press('s', keys.alt);
  await browser.until(shown('frm_werk'), 10, 'the exercise view');
  assert.equal(await browser.title(), 'Tarvelin');
  assert.equal(await focused(browser), 'frm_werk-cmd_exit');
  await browser.until(shown('frm_werk-txt_string'), 30, 'the first flash');
  assert.match(await text(browser, 'frm_werk-txt_string'), stimulusForm);
  assert.equal(await text(browser, 'frm_werk-Label1'), '400');
  assert.equal(await text(browser, 'frm_werk-Label3'), '1');
  await browser.click('#frm_werk-Command1');
  await browser.until('return document.getElementById("frm_werk-Label1").textContent === "300"', 30, 'tijd 300');
  await browser.until(shown('frm_werk-Picture1'), 60, 'the pause picture');
  assert.equal(await browser.run(shown('frm_werk-txt_string')), false, 'only the picture shows in a pause');
  await browser.until(`return document.getElementById('frm_werk-Picture1').hidden`, 60, 'the end of the pause');
  await browser.press('e', keys.alt);
  await browser.until(shown('ended'), 10, 'the ended notice');
  assert.equal(await browser.run(shown('frm_werk')), false);
});

test('tarvelin.html runs from a folder', async () => {
  await open(browser, pathToFileURL(join(site, 'tarvelin.html')).href);
  assert.equal(await text(browser, 'frm_hoofd-txt_start'), '2000');
  assert.equal(await text(browser, 'frm_hoofd-txt_speed'), '100');
  await browser.type('#frm_hoofd-txt_start', '200');
  await browser.click('#frm_hoofd-cmd_start');
  await browser.until(shown('frm_werk-txt_string'), 30, 'a flash');
});

// A real hide: the WebDriver minimises the window, and WebKit hides the page
// as it does for a minimised browser. At 400 ms a series is 21 half cycles
// of 200 ms; whatever the machine's pace, the series in progress shows all
// its ten flashes, and nothing changes while hidden.
test('a hidden page holds the exercise and goes on where it stood', async () => {
  await open(browser, url);
  await browser.run(`window.log = [];
    const watch = (id, what) => new MutationObserver(() => window.log.push(
      [performance.now(), what, !document.getElementById(id).hidden])).observe(document.getElementById(id),
      { attributes: true, attributeFilter: ['hidden'] });
    watch('frm_werk-txt_string', 'stimulus');
    watch('frm_werk-Picture1', 'pause');
    document.addEventListener('visibilitychange', () => window.log.push([performance.now(), 'hidden', document.hidden]));`);
  await browser.type('#frm_hoofd-txt_start', '400');
  await browser.click('#frm_hoofd-cmd_start');
  await browser.until('return window.log.filter((e) => e[1] === "stimulus" && e[2]).length >= 2', 30, 'two flashes');
  await browser.minimize();
  await browser.until('return document.hidden', 10, 'the page hidden');
  await new Promise((done) => setTimeout(done, 3000));
  await browser.restore();
  await browser.until(shown('frm_werk-Picture1'), 60, 'the pause picture');
  const log = await browser.run('return window.log');
  const hid = log.findIndex(([, what, value]) => what === 'hidden' && value);
  const showed = log.findIndex(([, what, value]) => what === 'hidden' && !value);
  assert.ok(hid >= 0 && showed === hid + 1, `nothing changed while hidden: ${JSON.stringify(log)}`);
  const pause = log.findIndex(([, what, value]) => what === 'pause' && value);
  assert.equal(log.slice(0, pause).filter(([, what, value]) => what === 'stimulus' && value).length, 10,
    `the ten flashes of the series: ${JSON.stringify(log)}`);
  // Shown again, the step that was next when it hid: the stimulus turns, or the pause comes.
  // When it comes is pinned on virtual time in Chromium; here the clock is the machine's.
  const [, , stoodShown] = log.slice(0, hid).filter(([, what]) => what === 'stimulus').at(-1);
  const [, nextWhat, nextValue] = log[showed + 1];
  assert.ok((nextWhat === 'stimulus' && nextValue !== stoodShown) || (nextWhat === 'pause' && nextValue),
    `went on where it stood: ${JSON.stringify(log)}`);
});
