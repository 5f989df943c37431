// Screenshots for looking at the screens by eye: written only when
// MORROWFELL_E2E_SHOTS names a folder.

import fs from 'node:fs';
import path from 'node:path';

export async function saveShot(session, name) {
  const dir = process.env.MORROWFELL_E2E_SHOTS;
  if (!dir) return;
  // Two frames: the page's last change painted, not half-drawn on a busy machine.
  await session.executeAsync('const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, `${name}.png`), Buffer.from(await session.screenshot(), 'base64'));
}
