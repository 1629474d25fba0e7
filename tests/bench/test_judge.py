# SPDX-License-Identifier: GPL-3.0-or-later
"""The judge's rules, on small record files made here: a met and a missed
target, the machine's stalls left out and counted, the bound on what is left
out, and the exit status of each verdict."""
import json
import math
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / 'bench'))
import judge  # noqa: E402

MS = 1_000_000  # ns


def write(folder, name, records):
    with open(pathlib.Path(folder) / name, 'w', encoding='utf-8') as f:
        for record in records:
            f.write(json.dumps(record) + '\n')


def idle_run(kind, errors_ms, waited_ms=None, origin=10**12):
    """An idle round whose onsets, 100 ms apart, came `errors_ms` late."""
    records = [{'type': 'run', 'scenario': 'idle', 'round': 0, 'kind': kind, 'origin': origin, 'waited_at_start': 0}]
    waited = 0
    for i, error in enumerate(errors_ms):
        due = origin + (i + 1) * 100 * MS
        waited += (waited_ms or {}).get(i, 0) * MS
        records.append({'type': 'nominal', 'onset': 'show' if i % 2 == 0 else 'hide', 'at': due - origin})
        records.append({'type': 'handled', 'at': due + int(error * MS), 'waited': waited})
        records.append({'type': 'pixels', 'at': due + int(error * MS) + MS})
        records.append({'type': 'repaint', 'at': due + int(error * MS) + MS // 10})
    return records


def target(name, bench='desktop'):
    return next(t for t in judge.read_targets(bench) if t['name'] == name)


def machine(stalls=()):
    return [{'type': 'machine', 'text': 'test'}, {'type': 'sleeper', 'period': MS, 'wakes': 1000}] + [
        {'type': 'stall', 'at': at, 'late': late} for at, late in stalls]


class DesktopRules(unittest.TestCase):
    def verdict(self, errors, stalls=(), waited=None):
        with tempfile.TemporaryDirectory() as folder:
            write(folder, 'idle-0-linux.jsonl', idle_run('linux', errors, waited))
            write(folder, 'machine.jsonl', machine(stalls))
            measures = judge.desktop_measures(folder)[0]
            figure = measures['idle-p99']('linux')
            return figure, figure.verdict(target('idle-p99'))

    def test_idle_p99(self):
        origin, late_at = 10**12, 10**12 + 50 * 100 * MS  # the 50th onset's moment
        cases = [
            # name, errors (ms), stalls (at, late ns), waited for a core (onset: ms), value, left out, verdict
            ('on time', [0.01] * 200, (), None, 0.01, 0, judge.MET),
            ('late without cause: missed', [0.01] * 190 + [0.5] * 10, (), None, 0.5, 0, judge.MISSED),
            ('late in a stall: left out', [0.01] * 49 + [5.0] + [0.01] * 150, [(late_at - MS, 3 * MS)], None, 0.01, 1,
             judge.MET),
            ('a stall elsewhere explains nothing', [0.01] * 49 + [5.0] + [0.01] * 150, [(origin, 3 * MS)], None, 0.01, 0,
             judge.MET),
            ('waited for a core: left out', [0.01] * 190 + [0.8] * 4 + [0.01] * 6, (),
             {190: 0.5, 191: 0.4, 192: 0.4, 193: 0.4}, 0.01, 4, judge.MET),
            ('waited too little to explain it', [0.01] * 190 + [0.8] * 4 + [0.01] * 6, (),
             {190: 0.3, 191: 0.3, 192: 0.3, 193: 0.3}, 0.8, 0, judge.MISSED),
        ]
        for name, errors, stalls, waited, value, left_out, verdict in cases:
            with self.subTest(name):
                figure, got = self.verdict(errors, stalls, waited)
                self.assertAlmostEqual(figure.value, value, places=6)
                self.assertEqual((figure.left_out, figure.of), (left_out, len(errors)))
                self.assertEqual(got, verdict)

    def test_left_out_is_bounded(self):
        # 3 of 100 in stalls is within the bound; 4 is the machine's run, not ours to judge.
        for stalled, verdict in ((3, judge.MET), (4, judge.NOT_JUDGED)):
            with self.subTest(stalled=stalled):
                errors = [2.0] * stalled + [0.01] * (100 - stalled)
                stalls = [(10**12 + (i + 1) * 100 * MS, 3 * MS) for i in range(stalled)]
                figure, got = self.verdict(errors, stalls)
                self.assertEqual(figure.left_out, stalled)
                self.assertEqual(got, verdict)

    def test_pixels_and_repaint(self):
        with tempfile.TemporaryDirectory() as folder:
            write(folder, 'idle-0-linux.jsonl', idle_run('linux', [0.02] * 120))
            write(folder, 'machine.jsonl', machine())
            measures = judge.desktop_measures(folder)[0]
            self.assertAlmostEqual(measures['pixels-p99']('linux').value, 1.02, places=6)
            self.assertAlmostEqual(measures['repaint-on-hide-p99']('linux').value, 0.1, places=6)


class Statistics(unittest.TestCase):
    def test_percentile_is_nearest_rank(self):
        values = list(range(1, 201))
        self.assertEqual(judge.pct(values, 0.99), 198)
        self.assertEqual(judge.pct(values, 0.5), 100)
        self.assertEqual(judge.pct(list(range(1, 51)), 0.99), 50)  # under 100 samples: the largest
        self.assertTrue(math.isnan(judge.pct([], 0.5)))

    def test_beyond_chance(self):
        rng = __import__('numpy').random.default_rng(7)
        same = rng.exponential(1.0, 500)
        worse = same + 1.0
        self.assertLess(judge.beyond_chance(same, rng.exponential(1.0, 500), 0.5), 0.3)
        self.assertGreater(judge.beyond_chance(worse, same, 0.5), 0.7)
        self.assertTrue(math.isnan(judge.beyond_chance(same[:50], same, 0.5)))


class WebRules(unittest.TestCase):
    def test_frame_period_from_stamps(self):
        period = 1000 / 60
        times = [i * period for i in range(600) if i % 97 != 5]  # dropped frames
        times = [t + (500 if t > 5000 else 0) for t in times]      # and a stall
        self.assertAlmostEqual(judge.frame_period(times), period, delta=0.05)

    def run_of(self, errors, gap_before=None):
        """A page whose changes, 500 ms apart, were made in frames `errors` ms off."""
        period = 1000 / 60
        frames = [i * period for i in range(3000)]
        if gap_before is not None:  # no frames for 80 ms before that change
            at = 1000 + gap_before * 500
            frames = [t for t in frames if not at - 80 < t < at]
        records = [{'type': 'run', 'kind': 'ours', 'pace': 1000, 'seconds': 30, 'started_at': 1000, 'time_origin': 0}]
        records += [{'type': 'frame', 'time': t, 'ran': t + 1} for t in frames]
        for i, error in enumerate(errors):
            moment = 1000 + i * 500
            frame = min(frames, key=lambda t: abs(t - (moment + error)))
            shown = i % 2 == 0
            records.append({'type': 'nominal', 'what': 'stimulus', 'shown': shown, 'at': i * 500})
            records.append({'type': 'change', 'what': 'stimulus', 'shown': shown, 'at': frame + 1, 'frame': frame})
        return judge.web_run({k: [r for r in records if r['type'] == k] for k in {r['type'] for r in records}})

    def test_nearest_frame(self):
        cases = [  # name, errors, nearest, judged, left out
            ('every change in its nearest frame', [0, 5, -5, 8, 0], 5, 5, 0),
            ('a frame late with no gap: ours', [0, 0, 20, 0, 0], 4, 5, 0),
            ('a frame late after a stall: the machine', [0, 0, 20, 0, 0], 4, 4, 1),
        ]
        for name, errors, nearest, judged_count, left_out in cases:
            with self.subTest(name):
                r = self.run_of(errors, gap_before=2 if 'stall' in name else None)
                self.assertEqual((r['nearest'], r['judged'], r['left_out']), (nearest, judged_count, left_out))


class Wakeups(unittest.TestCase):
    def test_late_wake_in_a_stall_is_left_out(self):
        with tempfile.TemporaryDirectory() as folder:
            wakes = [{'type': 'wake', 'pace': 150, 'deadline': i * 150 * MS, 'late': 20_000} for i in range(1, 201)]
            for i in (10, 20, 30):
                wakes[i]['late'] = 4 * MS
            for kind in ('system', 'portable', 'plainqt', 'sleep'):
                write(folder, f'wakes-{kind}.jsonl', wakes)
            write(folder, 'machine.jsonl', [{'type': 'machine', 'wine': False, 'text': 'test'}]
                  + [{'type': 'stall', 'at': 11 * 150 * MS + MS, 'late': 2 * MS}])
            figure = judge.wakeup_measures(folder)[0]['p99-150']('system')
            self.assertEqual((figure.left_out, figure.of), (1, 200))
            self.assertAlmostEqual(figure.value, 4.0)  # the two other late ones are ours: the p99 of 199


class Verdicts(unittest.TestCase):
    def test_exit_status_is_the_worst_verdict(self):
        t = target('idle-p99')
        met, missed, machines = judge.Figure(0.1), judge.Figure(0.3), judge.Figure(0.1, left_out=5, of=100)
        cases = [([met], judge.MET), ([met, machines], judge.NOT_JUDGED), ([machines, missed], judge.MISSED)]
        for figures, verdict in cases:
            with self.subTest(verdict):
                results = [(t, {str(i): (f, f.verdict(t)) for i, f in enumerate(figures)})]
                self.assertEqual(judge.overall(results), verdict)

    def test_every_target_has_its_measure(self):
        # A target in the table that its bench cannot measure would never be judged.
        names = {'desktop': judge.desktop_measures, 'web': judge.web_measures, 'wakeups': judge.wakeup_measures,
                 'soak': judge.soak_measures}
        for bench, measures_of in names.items():
            with tempfile.TemporaryDirectory() as folder:
                write(folder, 'machine.jsonl', machine())
                measures = measures_of(folder)[0]
                for t in judge.read_targets(bench):
                    with self.subTest(t['name']):
                        self.assertIn(t['name'], measures)
                        self.assertIn(t['op'], ('≤', '<', '≥'))


if __name__ == '__main__':
    unittest.main()
