#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The benches' one judge: holds the records a collector wrote into a run's
folder to bench/targets.csv and writes the report with its pictures.
    judge.py desktop|web|wakeups|soak <run folder> [<report.md>]
Each target is met, missed by the program, or not judged (more than 3 % of its
samples left out as the machine's doing). Exit status: 1 if any was missed, else
2 if any was not judged, else 0."""
import collections
import csv
import datetime
import json
import math
import os
import pathlib
import platform
import sys

import matplotlib
import numpy as np
from scipy import stats

matplotlib.use('Agg')
import matplotlib.pyplot as plt  # noqa: E402  (after the backend is chosen)

TARGETS = pathlib.Path(__file__).with_name('targets.csv')
MET, MISSED, NOT_JUDGED = 'met', 'missed', 'not judged'
LEFT_OUT_BOUND = 0.03  # more left out, and a figure could hide a fault of ours
EXPLAIN_MS = 0.2       # an onset later than this is looked at for the machine's doing
NAN = float('nan')
# What a bench gives the judge: its measures by target name, its kinds and their
# labels, what draws its picture, a word on the machine, and where it ran.
Bench = collections.namedtuple('Bench', 'measures kinds picture about where', defaults=('native',))


def read_targets(bench=None):
    with open(TARGETS, encoding='utf-8', newline='') as f:
        rows = [row for row in csv.DictReader(f) if bench in (None, row['bench'])]
    for row in rows:
        op, number = row['limit'].split(' ')[:2]
        row.update(op=op, bound=float(number), kinds=row['kinds'].split())
    return rows


def read_records(path):
    """Every record of a file, by type; none if the collector wrote no such file."""
    out, path = {}, pathlib.Path(path)
    for line in path.read_text(encoding='utf-8').splitlines() if path.exists() else []:
        if line.strip():
            record = json.loads(line)
            out.setdefault(record['type'], []).append(record)
    return out


def folder_files(folder, pattern):
    return {p.stem: read_records(p) for p in sorted(pathlib.Path(folder).glob(pattern))}


def pct(values, p):
    """The nearest-rank percentile; a p99 of fewer than 100 samples is their largest."""
    values = np.asarray(values, dtype=float)
    values = values[~np.isnan(values)]
    if values.size == 0:
        return NAN
    if p > 0.5 and values.size < 100:
        return float(values.max())
    return float(np.percentile(values, 100 * p, method='inverted_cdf'))


def beyond_chance(a, b, p):
    """`a`'s percentile p less `b`'s, beyond chance: the 5th percentile of the
    difference over 1000 bootstrap resamples. NaN under 100 samples in either."""
    a, b = (np.asarray(x, dtype=float) for x in (a, b))
    a, b = a[~np.isnan(a)], b[~np.isnan(b)]
    if min(a.size, b.size) < 100:
        return NAN

    def difference(x, y, axis):
        return (np.percentile(x, 100 * p, axis=axis, method='inverted_cdf')
                - np.percentile(y, 100 * p, axis=axis, method='inverted_cdf'))
    result = stats.bootstrap((a, b), difference, n_resamples=1000, confidence_level=0.9, method='percentile',
                             vectorized=True, random_state=np.random.default_rng(1))
    return float(result.confidence_interval.low)


class Stalls:
    """The stretches in which one of the machine's 1 ms sleepers woke late."""

    def __init__(self, records):
        stalls = sorted((r['at'], r['at'] + r['late'], r.get('sleeper', 0)) for r in records.get('stall', []))
        self.starts, self.ends, self.sleepers = (np.array(column, dtype=np.int64).reshape(-1) for column in zip(*stalls or [((), (), ())]))
        self.wakes = sum(r['wakes'] for r in records.get('sleeper', []))
        self.by_sleeper = [(self.starts[self.sleepers == s], self.ends[self.sleepers == s]) for s in np.unique(self.sleepers)]

    def overlaps(self, start, end, least=0):
        """Whether a stall of `least` ns or more lay over the span from `start` to `end`."""
        for starts, ends in self.by_sleeper:  # a sleeper's stalls follow one another
            first, last = int(np.searchsorted(ends, start, side='right')), int(np.searchsorted(starts, end))
            if ((ends - starts)[first:last] >= least).any():
                return True
        return False

    def summary(self):
        late = (self.ends - self.starts) / 1e6
        if late.size == 0:
            return f'the sleepers woke {self.wakes} times and never late'
        return (f'the sleepers woke {self.wakes} times; {late.size} wake-ups came late, '
                f'{int((late >= 1).sum())} of them 1 ms or more and {int((late >= 3).sum())} 3 ms or more; '
                f'the longest {late.max():.1f} ms, {late.sum():.0f} ms in all')


class Figure:
    """A target's figure for one kind, and what it left out as the machine's doing."""

    def __init__(self, value, left_out=0, of=0):
        self.value, self.left_out, self.of = value, left_out, of

    def verdict(self, target):
        if self.of and self.left_out > LEFT_OUT_BOUND * self.of:
            return NOT_JUDGED
        compare = {'≤': np.less_equal, '<': np.less, '≥': np.greater_equal}[target['op']]
        return MET if not math.isnan(self.value) and compare(self.value, target['bound']) else MISSED

    def text(self, verdict=None):
        value = '–' if math.isnan(self.value) else f'{self.value:.3f}'
        if verdict is None:
            return value
        return value + (' **missed**' if verdict == MISSED else f' {verdict}') + (
            f'; left out {self.left_out} of {self.of}' if self.of else '')


def judged(values, machine):
    values, machine = np.asarray(values, dtype=float), np.asarray(machine, dtype=bool)
    return values[~machine] if values.size else values


def figure_of(values, machine, figure):
    """`figure` of the values less those that were the machine's doing, and how many those were."""
    machine = np.asarray(machine, dtype=bool)
    return Figure(figure(judged(values, machine)), int(machine.sum()), machine.size)


DESKTOP_KINDS = {'linux': 'ours, Linux alarm', 'portable': 'ours, portable alarm', 'plain': 'plain Qt timers'}
FIRST_SERIES = 21  # its steps; the pause end after them opens the next


def desktop_rows(records, stalls):
    """Each onset against its moment, every stage of it in ms, and whether it
    was late by the machine's doing: the sleeper stood still over it, or the
    thread waited for a core, at least half as long as it was late."""
    run = records['run'][0]
    origin = run['origin']
    handled = records.get('handled', [])
    pixels = np.array(sorted(r['at'] for r in records.get('pixels', [])), dtype=np.int64)
    repaints = np.array(sorted(r['at'] for r in records.get('repaint', [])), dtype=np.int64)
    holdups = [(r['from'], r['until']) for r in records.get('holdup', [])]
    rows = []
    for i, (nominal, h) in enumerate(zip(records.get('nominal', []), handled)):
        due, at = origin + nominal['at'], h['at']
        following = handled[i + 1]['at'] if i + 1 < len(handled) else np.iinfo(np.int64).max
        error = (at - due) / 1e6
        p = int(np.searchsorted(pixels, at))
        seen = p < pixels.size and pixels[p] < following
        r = int(np.searchsorted(repaints, at))
        waited = (h['waited'] - (handled[i - 1]['waited'] if i else run['waited_at_start'])) / 1e6
        rows.append({
            'onset': nominal['onset'], 'at': at, 'due': due, 'error': error,
            'pixel_error': (pixels[p] - due) / 1e6 if seen else NAN,
            'queue': (repaints[r] - at) / 1e6 if seen and r < repaints.size else NAN,
            'machine': run['kind'] != 'plain' and error > EXPLAIN_MS and (
                stalls.overlaps(due, at, error / 2 * 1e6) or waited >= error / 2),
            'holdup': any(start < at and until > due for start, until in holdups),
        })
    return rows


def click_rows(records, rows):
    """The half cycle after each judged "versnel": its error against the exact
    one, and the machine's doing at either end."""
    origin, out = records['run'][0]['origin'], []
    for click in records.get('click', []):
        if not click['faster']:
            continue
        i = next((i for i, row in enumerate(rows[:-1]) if row['at'] >= origin + click['at']), None)
        if i is not None:
            measured = (rows[i + 1]['at'] - rows[i]['at']) / 1e6
            out.append({'error': abs(measured - (rows[i + 1]['due'] - rows[i]['due']) / 1e6),
                        'machine': rows[i]['machine'] or rows[i + 1]['machine']})
    return out


def desktop_measures(folder):
    files = folder_files(folder, '*-*-*.jsonl')
    machine = read_records(pathlib.Path(folder) / 'machine.jsonl')
    stalls = Stalls(machine)
    runs = {name: desktop_rows(recs, stalls) for name, recs in files.items() if 'run' in recs}

    def of(scenario, kind):  # each round's rows, and its records
        return [(runs[n], files[n]) for n in sorted(runs) if n.startswith(scenario + '-') and n.endswith('-' + kind)]
    def col(rows, key):
        return np.array([row[key] for row in rows], dtype=float)
    def idle(kind, first=None):
        return [rows[:first] for rows, _ in of('idle', kind)]
    def pooled(kind, key='error', keep=lambda row: True):
        return np.abs(col([row for r in idle(kind) for row in r if keep(row)], key))
    def clicks(kind):
        return [row for rows, recs in of('clicks', kind) for row in click_rows(recs, rows)]
    def idle_figure(kind, figure, first=None):
        """The worst of the figure pooled and in each round, the machine's doing left out."""
        rounds = idle(kind, first)
        kept = [np.abs(judged(col(r, 'error'), col(r, 'machine'))) for r in rounds]
        flags = col([row for r in rounds for row in r], 'machine')
        return Figure(max([figure(np.concatenate(kept))] + [figure(k) for k in kept]) if kept else NAN,
                      int(flags.sum()), flags.size)
    def click_figure(kind):
        rows = clicks(kind)
        return figure_of(col(rows, 'error'), col(rows, 'machine'), lambda v: pct(v, 0.99) if v.size >= 50 else NAN)
    def to_pixels(kind):
        return np.concatenate([col(r, 'pixel_error') - col(r, 'error') for r in idle(kind)] or [[]])
    def usage(scenario, kind, cpu=True):
        u = next((recs['usage'][0] for _, recs in of(scenario, kind) if 'usage' in recs), None)
        return NAN if u is None else 100 * u['cpu'] / u['wall'] if cpu else u['max_rss_kb'] / 1024
    def drift(kind):
        rows = [row for rows, _ in of('holdups', kind) for row in rows if not row['holdup']]
        return Figure(abs(float(np.mean(col(rows, 'error')))) if rows else NAN)
    def largest(v):
        return float(v.max()) if v.size else NAN

    startups = [(r['shown'] - r['asked']) / 1e6 for r in machine.get('startup', [])]
    measures = {
        'idle-p99': lambda k: idle_figure(k, lambda v: pct(v, 0.99)),
        'idle-max': lambda k: idle_figure(k, largest),
        'first-series-max': lambda k: idle_figure(k, largest, FIRST_SERIES),
        'clicks-p99': click_figure,
        'holdup-drift': drift,
        'pixels-p99': lambda k: Figure(pct(pooled(k, 'pixel_error'), 0.99)),
        'repaint-on-hide-p99': lambda k: Figure(pct(pooled(k, 'queue', lambda row: row['onset'] == 'hide'), 0.99)),
        'memory-2000': lambda k: Figure(usage('cpu2000', k, cpu=False)),
        'startup': lambda k: Figure(pct(startups, 0.5)) if k == 'linux' else None,
    }
    for p in (50, 99):
        measures[f'step-to-pixels-p{p}'] = lambda k, p=p: None if k == 'plain' else Figure(
            beyond_chance(to_pixels(k), to_pixels('plain'), p / 100))
    for pace in (2000, 300, 20):
        measures[f'cpu-{pace}'] = lambda k, pace=pace: Figure(usage(f'cpu{pace}', k))
    def picture(path):
        plot_onsets(path, {DESKTOP_KINDS[k]: [row for r in idle(k) for row in r] for k in DESKTOP_KINDS},
                    {DESKTOP_KINDS[k]: to_pixels(k) for k in DESKTOP_KINDS}, stalls)

    late = {k: sum(row['error'] > EXPLAIN_MS and not row['machine'] for r in idle(k) for row in r) for k in ('linux', 'portable')}
    info = machine.get('machine', [{}])[0]
    cpu = next((line.split(':', 1)[1].strip() for line in open('/proc/cpuinfo', encoding='utf-8') if line.startswith('model name')), '?')
    text = f'{cpu}, {os.cpu_count()} cores; Linux {platform.release()}; Qt {info.get("qt")}, {info.get("build")} build; Xvfb, xcb'
    return Bench(measures, DESKTOP_KINDS, picture, f'Machine: {text}. Stalls: {stalls.summary()}. Idle onsets over '
                 f'{EXPLAIN_MS} ms late with no stall seen, counted in every figure: {late["linux"]} on the Linux alarm, '
                 f'{late["portable"]} on the portable one.')


SLACK = 0.1            # the page's clock and its frames' stamps are coarsened to 0.1 ms
STALL_GAP = 50         # a gap between frames this long is the machine, not the screen
MOVED_TIMELINE = 500   # a change this far off means the program moved its timeline on
CAUSES = ('dropped frame', 'machine stall', 'timeline moved on after a stall', 'no frame seen')


def frame_period(times):
    """The frame period, learnt from the frames' stamps by a least-squares fit
    of each frame's stamp against its number, gaps counted in whole periods."""
    times = np.asarray(times, dtype=float)
    gaps = np.diff(times)
    usual = gaps[(gaps > 0) & (gaps < STALL_GAP)]
    if usual.size < 2:
        return 1000 / 60
    number = np.concatenate([[0], np.cumsum(np.maximum(1, np.round(gaps / np.median(usual))))])
    return float(stats.linregress(number, times).slope)


def web_run(recs):
    run = recs['run'][0]
    frames = recs.get('frame', [])
    times = np.array([f['time'] for f in frames], dtype=float)
    ran = np.array([f['ran'] for f in frames], dtype=float)
    period = frame_period(times)
    nominal, changes = recs.get('nominal', []), recs.get('change', [])
    out = {'kind': run['kind'], 'pace': run['pace'], 'period': period, 'changes': [], 'mismatch': None,
           'settings_shown': run.get('settings_shown'),
           'misses': [], 'half_cycles': 0, 'cpu': recs.get('cpu', [{}])[0]}
    def longest_gap(start, end):
        inside = (times[1:] > start) & (times[:-1] < end)
        return float(np.diff(times)[inside].max()) if inside.any() else 0.0

    offset = 0.0
    for i, change in enumerate(changes):
        due = nominal[i] if i < len(nominal) else None
        if not due or (due['what'], due['shown']) != (change['what'], change['shown']):
            out['mismatch'] = f'change {i}: {change["what"]} {change["shown"]}, the timeline has {due}'
            break
        moment = run['started_at'] + due['at'] + offset
        frame = change['frame']
        if frame is None:  # shown with the first frame whose callbacks ran after it
            later = np.nonzero(ran > change['at'])[0]
            frame = float(times[later[0]]) if later.size else None
        entry = {'at': due['at'], 'moment': moment, 'frame': frame, 'error': None, 'cause': None, 'nearest': False}
        out['changes'].append(entry)
        if frame is None:
            entry['cause'] = 'no frame seen'
            continue
        entry['error'] = frame - moment
        if abs(entry['error']) > MOVED_TIMELINE:
            offset += entry['error']
            entry['cause'] = 'timeline moved on after a stall'
            continue
        entry['nearest'] = abs(entry['error']) <= period / 2 + SLACK
        if not entry['nearest']:
            gap = longest_gap(moment - 2 * period, frame)
            if (change['frame'] is None and run['kind'] == 'ours') or gap >= STALL_GAP:
                entry['cause'] = 'machine stall'
            elif gap > 1.5 * period:
                entry['cause'] = 'dropped frame'

    # Each half cycle in whole frames: the nearest number or the one above, as
    # its two moments fall against the frames; one more only over a dropped frame.
    c = out['changes']
    for a, b in zip(c, c[1:]):
        if a['error'] is None or b['error'] is None or a['cause'] or b['cause']:
            continue
        out['half_cycles'] += 1
        lasted = round((b['frame'] - a['frame']) / period)
        frames_due = (b['moment'] - a['moment']) / period
        fewest, most = math.floor(frames_due + 1e-6), math.ceil(frames_due - 1e-6)
        at_tie = any(abs(x['error']) >= period / 2 - SLACK for x in (a, b))
        dropped = longest_gap(a['frame'], b['frame']) > 1.5 * period
        if lasted in (fewest, most) or (lasted == most + 1 and dropped) or (lasted in (fewest - 1, most + 1) and at_tie):
            continue
        out['misses'].append({'at': a['at'], 'lasted': lasted, 'due': frames_due})
    ok = [x for x in c if x['error'] is not None and not x['cause']]
    out['judged'], out['nearest'] = len(ok), sum(x['nearest'] for x in ok)
    out['left_out'] = len(c) - len(ok)
    tenth = max(1, len(ok) // 10)
    out['drift'] = (np.mean([x['error'] for x in ok[-tenth:]]) - np.mean([x['error'] for x in ok[:tenth]])
                    if len(ok) >= 20 else NAN)
    return out


def web_measures(folder):
    runs = {(r['kind'], r['pace']): r for r in (web_run(recs) for recs in folder_files(folder, 'web-*.jsonl').values())}
    paces, none = (2000, 300, 20), {'changes': [], 'misses': [], 'half_cycles': 0, 'left_out': 0, 'judged': 0, 'nearest': 0,
                                    'mismatch': 'no run', 'period': NAN, 'drift': NAN, 'cpu': {}}
    def get(kind, pace):
        return runs.get((kind, pace), none)
    def judged_of(r, value):
        return Figure(NAN if r['mismatch'] or not r['judged'] else value, r['left_out'], len(r['changes']))

    measures = {'drift-2000': lambda k: Figure(abs(get(k, 2000)['drift']) / get(k, 2000)['period']),
                'renderer-cpu-2000': lambda k: Figure(100 * get(k, 2000)['cpu'].get('renderer', NAN))}
    for pace in paces:
        measures[f'nearest-{pace}'] = lambda k, pace=pace: judged_of(get(k, pace), 100 * get(k, pace)['nearest'] / max(1, get(k, pace)['judged']))
        measures[f'half-cycles-{pace}'] = lambda k, pace=pace: judged_of(get(k, pace), len(get(k, pace)['misses']))
    shown = [r['settings_shown'] for (kind, _), r in runs.items() if kind == 'ours' and r.get('settings_shown')]
    left = '; '.join(f'{p}: ' + ', '.join(f'{sum(x["cause"] == c for x in get("ours", p)["changes"])} {c}' for c in CAUSES)
                     for p in paces)
    return Bench(measures, {'ours': 'ours', 'setInterval': 'setInterval page'}, lambda path: plot_frames(path, paces, get), (
        'Headed Chromium on Xvfb with software compositing, on a shared virtual machine: not a Chromebook or an iPad. '
        f'Left out of our page\'s changes, by what the frames show of the machine: {left}. A first visit shows the settings view {pct(shown, 0.5):.0f} ms after navigation '
        f'(median of {len(shown)}).'))


WAKE_KINDS = {'system': 'ours, system alarm', 'portable': 'ours, portable alarm', 'plainqt': 'plain precise QTimer',
              'sleep': 'the thread\'s own sleep'}
WAKE_LATE = 0.5  # a wake-up later than this is looked at for the machine's doing


def wakeup_measures(folder):
    machine = read_records(pathlib.Path(folder) / 'machine.jsonl')
    stalls, info = Stalls(machine), machine.get('machine', [{}])[0]
    files = folder_files(folder, 'wakes-*.jsonl')
    paces = (1000, 150, 10)  # the half cycles at 2000, at 300 and at the fastest

    def late(kind, pace):
        """How late each wake-up came, ms, and whether a stall at least half as long lay over it."""
        ws = [w for w in files.get(f'wakes-{kind}', {}).get('wake', []) if w['pace'] == pace]
        flags = [kind in ('system', 'portable') and abs(w['late']) > WAKE_LATE * 1e6 and stalls.overlaps(
            w['deadline'], w['deadline'] + abs(w['late']), abs(w['late']) / 2) for w in ws]
        return np.abs([w['late'] for w in ws]) / 1e6, np.array(flags, dtype=bool)
    def p99_of(kind, pace):
        return figure_of(*late(kind, pace), lambda v: pct(v, 0.99))
    def ours(measure):
        return lambda k: measure(k) if k in ('system', 'portable') else None

    measures = {'own-wait-10': ours(lambda k: Figure(p99_of(k, 10).value - pct(late('sleep', 10)[0], 0.99)))}
    for pace in paces:
        measures[f'p99-{pace}'] = lambda k, pace=pace: p99_of(k, pace)
        measures[f'vs-portable-{pace}'] = lambda k, pace=pace: Figure(beyond_chance(
            judged(*late(k, pace)), judged(*late('portable', pace)), 0.99)) if k == 'system' else None
        measures[f'vs-plain-{pace}'] = ours(lambda k, pace=pace: Figure(
            p99_of(k, pace).value - pct(late('plainqt', pace)[0], 0.99)))
    cpu = {k: {c['pace']: c['cpu'] / 1e6 / c['wakes'] for c in files.get(f'wakes-{k}', {}).get('cpu', [])} for k in WAKE_KINDS}
    return Bench(measures, WAKE_KINDS, lambda path: plot_lateness(path, paces, {
        WAKE_KINDS[k]: {p: late(k, p)[0] for p in paces} for k in WAKE_KINDS}), (
        f'System: {info.get("text", "")}{" (Wine, which is not Windows)" if info.get("wine") else ""}. '
        f'Stalls: {stalls.summary()}. CPU per wake-up, ms, at ' + '; '.join(f'{p}: ' + ', '.join(
            f'{cpu[k].get(p, NAN):.4f} {label}' for k, label in WAKE_KINDS.items()) for p in paces) + '.'),
        'wine' if info.get('wine') else 'native')


def soak_measures(folder):
    def growth(kind):  # from the first minute to the end
        kb = [r['kb'] for r in read_records(pathlib.Path(folder) / f'soak-0-{kind}.jsonl').get('resident', []) if r['at_s'] >= 60]
        return Figure(kb[-1] - kb[0] if len(kb) >= 2 else NAN)
    return Bench({'memory-growth': growth}, DESKTOP_KINDS, None, 'The real window at 20 on each timer kind for ten minutes.')


def panels(path, rows, title, draw):
    """A picture of `rows` panels one above the other, each drawn by `draw(axes, row)`."""
    fig, axes = plt.subplots(len(rows), 1, figsize=(9, 2.4 * len(rows)), squeeze=False, constrained_layout=True)
    fig.suptitle(title, fontsize=10)
    for ax, row in zip(axes[:, 0], rows):
        draw(ax, row)
        ax.legend(loc='upper right', fontsize=7)
    fig.savefig(path, dpi=80)
    plt.close(fig)


def plot_onsets(path, by_kind, to_pixels, stalls):
    start = min((row['due'] for rows in by_kind.values() for row in rows), default=0)
    long = stalls.ends - stalls.starts >= 1e6

    def draw(ax, label):
        if label == 'pixels':
            for kind, v in to_pixels.items():
                v = np.sort(v[~np.isnan(v)])
                ax.step(v, np.arange(1, v.size + 1) / max(1, v.size), where='post', label=kind)
            ax.set(xscale='log', xlabel='ms from the handler to the X server\'s pixels', ylabel='share at or under')
            return
        rows = by_kind[label]
        t, e = (np.array([r['due'] for r in rows]) - start) / 1e9, np.maximum(np.abs([r['error'] for r in rows]), 1e-3)
        machine = np.array([r['machine'] for r in rows], dtype=bool)
        ax.scatter((stalls.starts[long] - start) / 1e9, (stalls.ends - stalls.starts)[long] / 1e6, s=2, color='red',
                   label='the machine\'s stalls')
        ax.scatter(t[~machine], e[~machine], s=5, label=label)
        ax.scatter(t[machine], e[machine], s=14, marker='x', color='black', label='left out: the machine\'s doing')
        ax.axhline(EXPLAIN_MS, color='grey', linewidth=0.8, linestyle='--')
        ax.set(yscale='log', ylim=(1e-3, 1e3), xlim=(-2, max(t, default=0) + 2), xlabel='s into the bench')
    panels(path, list(by_kind) + ['pixels'], 'Idle rounds: each onset\'s error at the handler, ms (log), over the bench\'s '
           'time; red: each stall of 1 ms\nor more, as late as the machine\'s 1 ms sleeper woke. Below: how soon the pixels '
           'followed the handler', draw)


def plot_frames(path, paces, get):
    colours = {'setInterval': '#d0542c', 'ours': '#1f6fb2'}  # ours drawn last, on top

    def draw(ax, row):
        pace, what = row
        period = get('ours', pace)['period']
        for kind, colour in colours.items():
            r = get(kind, pace)
            c = [x for x in r['changes'] if x['error'] is not None]
            if what == 'error':
                ax.scatter([x['at'] / 1000 for x in c], np.clip([x['error'] for x in c], -1.5 * period, 1.5 * period),
                           s=4, color=colour, label=kind)
            else:
                off = [round((b['frame'] - a['frame']) / r['period']) - (b['moment'] - a['moment']) / r['period']
                       for a, b in zip(c, c[1:])]
                ax.hist(off, bins=np.arange(-3.25, 3.5, 0.5), color=colour, alpha=0.6, label=kind)
        if what == 'error':
            ax.axhspan(-period / 2, period / 2, color='#e4f0dc', zorder=0)
            ax.set(ylim=(-1.6 * period, 1.6 * period), xlabel='s into the run',
                   title=f'pace {pace} ms: each change\'s frame less its moment, ms (clipped at 1.5 frames)')
        else:
            ax.set(xlabel='frames', title=f'pace {pace} ms: how long each half cycle showed, in frames, less its frames due')
        ax.title.set_fontsize(9)
    panels(path, [(p, w) for p in paces for w in ('error', 'frames')], 'The page beside the setInterval page, in '
           'Chromium on Xvfb; green: within half a frame of the moment', draw)


def plot_lateness(path, paces, by_kind):
    def draw(ax, pace):
        for label, samples in by_kind.items():
            v = np.sort(np.maximum(samples[pace], 1e-4))
            ax.step(v, np.arange(1, v.size + 1) / max(1, v.size), where='post', label=label)
        ax.axvline(WAKE_LATE, color='grey', linestyle='--', linewidth=0.8)
        ax.set(xscale='log', title=f'half cycle {pace} ms', xlabel='ms late', ylabel='share of wake-ups')
        ax.title.set_fontsize(9)
    panels(path, paces, 'How late each wake-up came, ms (log): the share of wake-ups at or under it', draw)


BENCHES = {'desktop': desktop_measures, 'web': web_measures, 'wakeups': wakeup_measures, 'soak': soak_measures}
TITLES = {'desktop': ('Timing and resources', 'make bench', 'performance'),
          'web': ("The browser page's timing", 'make bench-web', 'performance-web'),
          'wakeups': ('Wake-ups', 'make bench-windows', 'wakeups-windows'), 'soak': ('Soak', 'make soak', 'soak')}


def judge(bench, found):
    """Every target of the bench that applies where it ran: (target, {kind: (figure, verdict or None)})."""
    results = []
    for target in read_targets(bench):
        if target['where'] in ('any', found.where):
            figures = {k: found.measures[target['name']](k) for k in found.kinds}
            results.append((target, {k: (f, f.verdict(target) if k in target['kinds'] else None)
                                     for k, f in figures.items() if f is not None}))
    return results


def overall(results):
    verdicts = [v for _, cells in results for _, v in cells.values() if v]
    return MISSED if MISSED in verdicts else NOT_JUDGED if NOT_JUDGED in verdicts else MET


def table(header, rows):
    return '\n'.join(['| ' + ' | '.join(header) + ' |', '|' + '---|' * len(header)] + ['| ' + ' | '.join(r) + ' |' for r in rows])


def report(bench, found, results, verdict, path):
    title, command, stem = TITLES[bench]
    labels = list(found.kinds.values())
    rows = [[t['name'], t['what it measures'], t['limit']] + [cells[k][0].text(cells[k][1]) if k in cells else '–'
                                                            for k in found.kinds] for t, cells in results]
    when = datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M UTC')
    text = [f'# {title}', '', f'Written by `{command}` on {when}; how to read it: [timing.md](timing.md); every target: '
            '[targets.md](targets.md).', '', found.about, '', f'**Verdict: {verdict}.** A target with more than '
            f'{LEFT_OUT_BOUND:.0%} of its samples left out as the machine\'s doing is not judged; the cells say how many.', '',
            table(['target', 'what it measures', 'limit'] + labels, rows), '']
    if found.picture:
        found.picture(path.with_name(f'{stem}.png'))
        text += [f'![{title}]({stem}.png)', '']
    path.write_text('\n'.join(text), encoding='utf-8')
    path.with_name('targets.md').write_text('\n'.join([
        '# The benches\' targets', '', 'Made from [`bench/targets.csv`](../bench/targets.csv), which decides every target; '
        'the judge (`bench/judge.py`) holds each run to them. How they are measured: [timing.md](timing.md).', '',
        table(['bench', 'target', 'what it measures', 'limit', 'judged for', 'where'], [
            [TITLES[t['bench']][1], t['name'], t['what it measures'], t['limit'], ', '.join(t['kinds']), t['where']]
            for t in read_targets()]), '']), encoding='utf-8')


def main(argv):
    if len(argv) < 3 or argv[1] not in BENCHES:
        print(__doc__, file=sys.stderr)
        return 2
    found = BENCHES[argv[1]](argv[2])
    results = judge(argv[1], found)
    verdict = overall(results)
    for target, cells in results:
        for kind, (figure, v) in cells.items():
            if v:
                print(f'  {target["name"]} ({kind}): {figure.text(v)} (limit {target["limit"]})')
    print(f'{TITLES[argv[1]][1]}: {verdict}')
    if len(argv) > 3:
        report(argv[1], found, results, verdict, pathlib.Path(argv[3]))
    return {MET: 0, MISSED: 1, NOT_JUDGED: 2}[verdict]


if __name__ == '__main__':
    sys.exit(main(sys.argv))
