// Screenshots for looking at the screens by eye: written only when
// MORROWFELL_E2E_SHOTS names a folder.

import fs from 'node:fs';
import path from 'node:path';

import { redrawn } from './page.mjs';

export async function saveShot(session, name) {
  const dir = process.env.MORROWFELL_E2E_SHOTS;
  if (!dir) return;
  await redrawn(session);
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, `${name}.png`), Buffer.from(await session.screenshot(), 'base64'));
}
