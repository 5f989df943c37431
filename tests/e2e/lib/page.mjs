// What the checks do with the page itself: wait for its first render, press
// keys, get the intro out of the way.

// Waits until the current window's page has loaded and rendered once (the
// root marks itself ready after its first render, in either window). A
// loaded machine takes over ten seconds for a first render under Weston.
export async function pageReady(session) {
  await session.waitFor(
    () => session.execute('return document.readyState === "complete" && !!document.querySelector("[data-ready=true]")'),
    { what: 'the page to render', timeoutMs: 30000 },
  );
}

// Presses and releases each key in turn (characters or WebDriver key values,
// e.g. '\uE008' for Shift) into the focused element of the current window.
export async function pressKeys(session, ...keys) {
  const actions = keys.flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }]);
  await session.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'kb', actions }] });
  await session.cmd('DELETE', '/actions');
}

export const pressKey = (session, key) => pressKeys(session, key);

export const introShown = (session) => session.execute('return !!document.querySelector("[data-testid=intro]")');

// Ends the intro with a key press (Shift, which nothing else uses) and waits until it is gone.
export async function skipIntro(session) {
  if (await introShown(session)) await pressKey(session, '\uE008');
  await session.waitFor(async () => !(await introShown(session)), { what: 'the intro to leave' });
}

// Waits for two animation frames: the page's last change painted, not half-drawn on a busy machine.
export const redrawn = (session) =>
  session.executeAsync('const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');

// The address of a local file through the asset scheme.
export const assetUrl = (file) => 'asset://localhost/' + encodeURIComponent(file);

// Whether an image at `url` loads in the page.
export async function loads(app, url) {
  return app.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const img = new Image();
     img.onload = () => done(true);
     img.onerror = () => done(false);
     img.src = arguments[0];`,
    [url],
  );
}
