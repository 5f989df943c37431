// A small W3C WebDriver client over fetch (Node 20): just what the checks use.

export class WebDriverError extends Error {
  constructor(status, value) {
    super(`${value?.error ?? status}: ${value?.message ?? ''}`.trim());
    this.status = status;
    this.value = value;
  }
}

export class Session {
  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
  }

  async cmd(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  title() { return this.cmd('GET', '/title'); }
  url() { return this.cmd('GET', '/url'); }
  windowHandles() { return this.cmd('GET', '/window/handles'); }
  closeWindow() { return this.cmd('DELETE', '/window'); }
  screenshot() { return this.cmd('GET', '/screenshot'); }
  async findElement(css) {
    const v = await this.cmd('POST', '/element', { using: 'css selector', value: css });
    return Object.values(v)[0];
  }
  async findElements(css) {
    const v = await this.cmd('POST', '/elements', { using: 'css selector', value: css });
    return v.map((e) => Object.values(e)[0]);
  }
  elementText(id) { return this.cmd('GET', `/element/${id}/text`); }
  click(id) { return this.cmd('POST', `/element/${id}/click`, {}); }
  clear(id) { return this.cmd('POST', `/element/${id}/clear`, {}); }
  sendKeys(id, text) { return this.cmd('POST', `/element/${id}/value`, { text }); }
  setWindowRect(rect) { return this.cmd('POST', '/window/rect', rect); }
  execute(script, args = []) { return this.cmd('POST', '/execute/sync', { script, args }); }
  executeAsync(script, args = []) { return this.cmd('POST', '/execute/async', { script, args }); }
  setTimeouts(t) { return this.cmd('POST', '/timeouts', t); }
  async delete() {
    try {
      await request(this.base, 'DELETE', `/session/${this.id}`);
    } catch {
      // the browser may already be gone
    }
  }

  // Waits until `fn` returns a truthy value (polled), or throws after `timeoutMs`.
  async waitFor(fn, { timeoutMs = 10000, intervalMs = 50, what = 'condition' } = {}) {
    const end = Date.now() + timeoutMs;
    let last;
    for (;;) {
      try {
        last = await fn();
        if (last) return last;
      } catch (e) {
        last = e;
      }
      if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${last})`);
      await new Promise((r) => setTimeout(r, intervalMs));
    }
  }
}

export async function request(base, method, path, body) {
  // A fresh connection per command: reusing a kept-alive one races with the
  // driver closing it between sessions, and the request is then lost.
  const headers = { Connection: 'close' };
  if (body !== undefined) headers['Content-Type'] = 'application/json; charset=utf-8';
  const res = await fetch(base + path, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    throw new WebDriverError(res.status, { error: 'bad response', message: text.slice(0, 200) });
  }
  if (!res.ok) throw new WebDriverError(res.status, json.value);
  return json.value;
}

export async function newSession(base, capabilities) {
  const v = await request(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
  return new Session(base, v.sessionId, v.capabilities);
}
