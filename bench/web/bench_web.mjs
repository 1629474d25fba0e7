// SPDX-License-Identifier: GPL-3.0-or-later
// `make bench-web`'s collector: the browser page's timing, seen from outside
// it, beside the same exercise written on setInterval, in one run. Both run in
// a headed Chromium, each on an X server of its own (the setInterval page's at
// the lowest priority). Writes records, one JSON object a line, into the
// folder given, for bench/judge.py; judges nothing.
// node bench_web.mjs <site> <plain page folder> <core_trace> <folder>
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { chromium } from '../../tests/web/node_modules/playwright-core/index.mjs';
import { serve } from '../../tests/web/serve.mjs';
import { startX } from '../../tests/web/xserver.mjs';

const [site, plainFolder, coreTrace, folder] = process.argv.slice(2).map((p) => resolve(p));
const instrument = readFileSync(new URL('./instrument.js', import.meta.url), 'utf8');
const quick = process.env.BENCH_WEB_QUICK === '1'; // a short look while working on the bench; never a verdict

// Each pace, and how long it is watched: the slow one long enough to show drift.
const paces = quick ? [[2000, 30], [300, 15], [20, 10]] : [[2000, 300], [300, 60], [20, 60]];

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// The engine's exact timeline of one pace: when the stimulus and the pause
// picture come and go, in ms after the pacing starts.
function nominalTimeline(interval, seconds) {
  const lines = execFileSync(coreTrace, ['--nominal', String(interval), '100', String(seconds + 5)],
    { encoding: 'utf8', maxBuffer: 1 << 28 }).split('\n');
  const state = { stimulus: false, pause: false };
  const changes = [];
  for (const line of lines) {
    const [time, what, detail] = line.split(' ');
    if (what !== 'stimulus' && what !== 'pause')
      continue;
    const shown = detail === 'shown';
    if (state[what] === shown)
      continue;
    state[what] = shown;
    changes.push({ what, shown, at: (Number(time) - 3600e9) / 1e6 });
  }
  return changes;
}

// CPU seconds so far of the page's renderers, found below the browser process
// whose command line names our profile folder.
function rendererCpu(profile) {
  const processes = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name))
      continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      // Chromium's children write their command line back as one string.
      const command = readFileSync(`/proc/${name}/cmdline`, 'utf8').split(/[\0 ]/);
      processes.set(Number(name), { parent: Number(fields[1]), cpu: (Number(fields[11]) + Number(fields[12])) / 100, command });
    } catch {
      // a process that ended meanwhile
    }
  }
  // The browser itself: not its crash handler, which names the profile too.
  const root = [...processes].find(([, p]) => /\/chromium$/.test(p.command[0])
    && p.command.some((arg) => arg.includes(profile)) && !p.command.some((arg) => arg.startsWith('--type=')));
  let total = 0;
  if (!root)
    return total;
  const below = (pid) => {
    for (let p = processes.get(pid); p; p = processes.get(p.parent)) {
      if (p.parent === root[0])
        return true;
    }
    return false;
  };
  for (const [pid, p] of processes) {
    // The browser's own tab strip and menus are drawn by a renderer too; not the page's.
    if (pid !== root[0] && below(pid) && p.command.includes('--type=renderer')
      && !p.command.includes('--top-chrome-webui'))
      total += p.cpu;
  }
  return total;
}

async function runPace(kind, pace, seconds, url, display) {
  const profile = mkdtempSync(join(tmpdir(), `tarvelin-bench-${kind}-`));
  const executable = kind === 'ours' ? '/usr/bin/chromium' : join(profile, 'chromium-niced');
  if (kind !== 'ours')
    writeFileSync(executable, '#!/bin/sh\nexec nice -n 19 /usr/bin/chromium "$@"\n', { mode: 0o755 });
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: executable,
    headless: false,
    env: { ...process.env, DISPLAY: display },
    viewport: { width: 1100, height: 800 },
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--disable-quic', '--window-position=0,0', '--window-size=1150,950'],
  });
  try {
    await context.addInitScript(instrument);
    const page = context.pages()[0] ?? await context.newPage();
    if (kind === 'ours') {
      await page.goto(url);
      await page.locator('#frm_hoofd').waitFor({ state: 'visible' });
      await page.locator('#frm_hoofd-txt_start').fill(String(pace));
      await page.evaluate(() => window.__benchWatch('frm_werk-txt_string', 'frm_werk-Picture1', 'ours'));
    } else {
      await page.goto(`${url}?interval=${pace}`);
      await page.evaluate(() => window.__benchWatch('woord', 'pauze', 'setInterval'));
    }
    await pause(1000); // the first paint and the watcher settle
    const cpuBefore = rendererCpu(profile);
    const wallBefore = performance.now();
    await page.locator(kind === 'ours' ? '#frm_hoofd-cmd_start' : '#start').click();
    await pause(seconds * 1000);
    const renderer = (rendererCpu(profile) - cpuBefore) / ((performance.now() - wallBefore) / 1000);
    const seen = await page.evaluate(() => window.__bench);
    return [
      { type: 'run', kind, pace, seconds, started_at: seen.startedAt,
        settings_shown: seen.settingsShownAt }, // after navigation, in a fresh profile: a first visit
      ...seen.frames.map((f) => ({ type: 'frame', ...f })),
      ...seen.changes.map((c) => ({ type: 'change', ...c })),
      { type: 'cpu', renderer },
    ];
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const lines = (records) => records.map((r) => JSON.stringify(r)).join('\n') + '\n';

// The setInterval page with the same pause picture beside it.
const plainSite = mkdtempSync(join(tmpdir(), 'tarvelin-plain-'));
copyFileSync(join(plainFolder, 'index.html'), join(plainSite, 'index.html'));
copyFileSync(join(site, 'pause.svg'), join(plainSite, 'pause.svg'));
mkdirSync(folder, { recursive: true });

const [ours, plain] = [await startX(), await startX({ nice: true })];
const servers = [await serve(site), await serve(plainSite)];
try {
  for (const [pace, seconds] of paces) {
    console.log(`pace ${pace}: ${seconds} s, ours and setInterval side by side`);
    const pair = await Promise.all([
      runPace('ours', pace, seconds, servers[0].url, ours.display),
      runPace('setInterval', pace, seconds, servers[1].url, plain.display),
    ]);
    const nominal = nominalTimeline(pace, seconds).map((n) => ({ type: 'nominal', ...n }));
    for (const records of pair)
      writeFileSync(join(folder, `web-${records[0].kind}-${pace}.jsonl`), lines([...records, ...nominal]));
  }
} finally {
  for (const { server } of servers)
    server.close();
  ours.stop();
  plain.stop();
  rmSync(plainSite, { recursive: true, force: true });
}
