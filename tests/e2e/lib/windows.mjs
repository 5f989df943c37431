// Moving between the application's windows in one WebDriver session.
import assert from 'node:assert/strict';

export const switchTo = (session, handle) => session.cmd('POST', '/window', { handle });

// Waits for a window handle other than `known`: the TV window's page.
export async function waitForNewHandle(session, known) {
  return session.waitFor(async () => (await session.windowHandles()).find((h) => !known.includes(h)), {
    what: 'the TV window',
  });
}

// Sizes the current window so that its page is `width` x `height` and waits until it is.
export async function setInnerSize(session, width, height) {
  await session.setWindowRect({ width, height });
  await session.waitFor(
    async () => {
      const [w, h] = await session.execute('return [window.innerWidth, window.innerHeight]');
      return w === width && h === height;
    },
    { what: `an inner size of ${width} x ${height}` },
  );
}

// Opens the TV window with open_tv (asked from the window in focus), waits for
// its page to appear beside the `known` handles and switches to it.
export async function openTv(app, known, args = { monitor: null }) {
  assert.deepEqual(await app.invoke('open_tv', args), { ok: null });
  const tv = await waitForNewHandle(app.session, known);
  await switchTo(app.session, tv);
  return tv;
}
