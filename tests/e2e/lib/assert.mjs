// Assertions for the e2e checks (node:assert with a check wrapper that always
// closes the application it launched).
import assert from 'node:assert/strict';

import { launchApp } from './env.mjs';

export { assert };

// Launches the app, runs `body(app)`, and always closes it again.
export async function withApp(ctx, body, options) {
  const app = await launchApp(ctx, options);
  try {
    return await body(app);
  } catch (e) {
    const err = app.stderr();
    if (err) e.message += `\n--- application stderr ---\n${err}`;
    throw e;
  } finally {
    await app.close();
  }
}
