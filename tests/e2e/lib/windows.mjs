// Moving between the application's windows in one WebDriver session.

// Waits until the current window's page has loaded and rendered.
export async function pageReady(session) {
  await session.waitFor(
    () => session.execute('return document.readyState === "complete" && document.getElementById("root")?.childElementCount > 0'),
    { what: 'the page to render' },
  );
}

export const switchTo = (session, handle) => session.cmd('POST', '/window', { handle });

// Waits for a window handle other than `known`: the TV window's page.
export async function waitForNewHandle(session, known) {
  return session.waitFor(async () => (await session.windowHandles()).find((h) => !known.includes(h)), {
    what: 'the TV window',
  });
}
