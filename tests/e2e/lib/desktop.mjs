// Driving native windows of the application (dialogs) with xdotool.

import { execFileSync } from 'node:child_process';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The id of the visible top-level window titled `title`, once it is on screen.
async function windowTitled(session, env, title) {
  const id = await session.waitFor(
    () => {
      try {
        return execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { env, encoding: 'utf8' })
          .trim()
          .split('\n')[0];
      } catch {
        return '';
      }
    },
    { what: `the window "${title}"` },
  );
  // The dialog may still be building its contents.
  await sleep(500);
  return id;
}

// Presses `key` in the top-level window titled `title` once it is on screen.
export async function pressInWindow(session, display, title, key) {
  const env = { ...process.env, DISPLAY: display };
  const id = await windowTitled(session, env, title);
  // A window shown a moment ago gives the keyboard back to the one that had
  // it: focus it until the focus stays there, then press.
  for (let tries = 0; tries < 10; tries++) {
    execFileSync('xdotool', ['windowfocus', '--sync', id], { env });
    await sleep(300);
    if (execFileSync('xdotool', ['getwindowfocus'], { env, encoding: 'utf8' }).trim() === id) break;
  }
  execFileSync('xdotool', ['key', '--clearmodifiers', key], { env });
}
