// SPDX-License-Identifier: GPL-3.0-or-later
// An X server for the page's tests and the browser bench, started the one way
// the project starts one: tools/xserver.sh.
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const script = fileURLToPath(new URL('../../tools/xserver.sh', import.meta.url));

// `nice`: the server runs at the lowest priority, as must what it shows.
export async function startX({ nice = false } = {}) {
  const server = nice ? spawn('nice', ['-n', '19', script], { stdio: ['pipe', 'pipe', 'inherit'] })
    : spawn(script, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const display = await new Promise((done, fail) => {
    let text = '';
    server.once('error', fail);
    server.once('exit', (code) => fail(new Error(`the X server ended with ${code}`)));
    server.stdout.on('data', (data) => {
      text += data;
      if (text.includes('\n'))
        done(text.trim());
    });
  });
  return { display, stop: () => server.stdin.end() };
}
