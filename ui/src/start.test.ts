import { afterEach, describe, expect, it, vi } from 'vitest';
import { getLanguage, setLanguage } from './i18n';
import { startPage } from './start';

const root = document.documentElement;

afterEach(() => {
  window.location.hash = '';
  root.className = '';
  root.removeAttribute('style');
  setLanguage('fr');
});

describe('page start-up', () => {
  it('starts in the stored language and theme and publishes the bridge', () => {
    localStorage.setItem('morrowfell.lang', 'lb');
    localStorage.setItem('morrowfell.theme', 'agrume');
    startPage();
    expect(getLanguage()).toBe('lb');
    expect(root.lang).toBe('lb');
    expect(root.dataset.theme).toBe('agrume');
    expect(root.style.getPropertyValue('--a')).toBe('#ff9f1c');
    expect(typeof window.__MORROWFELL__?.dispatchEvent).toBe('function');
    expect(typeof window.__MORROWFELL__?.invoke).toBe('function');
  });

  it('writes minuit back over an unknown stored theme', () => {
    localStorage.setItem('morrowfell.theme', 'sepia');
    startPage();
    expect(root.dataset.theme).toBe('minuit');
    expect(localStorage.getItem('morrowfell.theme')).toBe('minuit');
  });

  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15', true],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)', false],
    ['something MAC-like', true],
  ])('adds the mac class only for a Mac user agent: %s', (ua, mac) => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(ua);
    startPage();
    expect(root.classList.contains('mac')).toBe(mac);
  });

  it('on the TV address, marks the root black before the stored theme is applied', () => {
    localStorage.setItem('morrowfell.theme', 'rose');
    window.location.hash = '#/tv';
    const observer = new MutationObserver(() => {});
    observer.observe(root, { attributes: true, attributeOldValue: true });
    startPage();
    const changes = observer.takeRecords().map((r) => [r.attributeName, root.getAttribute(r.attributeName!)]);
    observer.disconnect();
    const black = changes.findIndex(([name]) => name === 'class');
    const themed = changes.findIndex(([name]) => name === 'style');
    expect(black).toBeGreaterThanOrEqual(0);
    expect(themed).toBeGreaterThan(black);
    expect(root.classList.contains('tv-root')).toBe(true);
    expect(root.dataset.theme).toBe('rose');
  });

  it('leaves the control window in its theme', () => {
    window.location.hash = '';
    startPage();
    expect(root.classList.contains('tv-root')).toBe(false);
  });
});
