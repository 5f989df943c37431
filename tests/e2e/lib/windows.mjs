// Moving between the application's windows in one WebDriver session.

export const switchTo = (session, handle) => session.cmd('POST', '/window', { handle });

// Waits for a window handle other than `known`: the TV window's page.
export async function waitForNewHandle(session, known) {
  return session.waitFor(async () => (await session.windowHandles()).find((h) => !known.includes(h)), {
    what: 'the TV window',
  });
}
