import { describe, expect, it } from 'vitest';
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, relative } from 'node:path';

const require = createRequire(import.meta.url);
const modules = join(dirname(require.resolve('@fontsource-variable/inter/package.json')), '..', '..');

/** The style sheets the page imports for its fonts, in order. */
const sheets = [...readFileSync(join(__dirname, 'fonts.ts'), 'utf8').matchAll(/^import '([^']+\.css)';$/gm)].map(([, spec]) =>
  require.resolve(spec),
);

const RANGES: Record<string, string> = {
  latin: 'U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+0304, U+0308, U+0329, U+2000-206F, U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD',
  'latin-ext': 'U+0100-02BA, U+02BD-02C5, U+02C7-02CC, U+02CE-02D7, U+02DD-02FF, U+0304, U+0308, U+0329, U+1D00-1DBF, U+1E00-1E9F, U+1EF2-1EFF, U+2020, U+20A0-20AB, U+20AD-20C0, U+2113, U+2C60-2C7F, U+A720-A7FF',
  cyrillic: 'U+0301, U+0400-045F, U+0490-0491, U+04B0-04B1, U+2116',
  'cyrillic-ext': 'U+0460-052F, U+1C80-1C8A, U+20B4, U+2DE0-2DFF, U+A640-A69F, U+FE2E-FE2F',
  greek: 'U+0370-0377, U+037A-037F, U+0384-038A, U+038C, U+038E-03A1, U+03A3-03FF',
  'greek-ext': 'U+1F00-1FFF',
  vietnamese: 'U+0102-0103, U+0110-0111, U+0128-0129, U+0168-0169, U+01A0-01A1, U+01AF-01B0, U+0300-0301, U+0303-0304, U+0308-0309, U+0323, U+0329, U+1EA0-1EF9, U+20AB',
};

const FAMILIES: [family: string, file: string, weights: string, subsets: string[]][] = [
  ['Inter Variable', 'inter', '100 900', ['cyrillic-ext', 'cyrillic', 'greek-ext', 'greek', 'vietnamese', 'latin-ext', 'latin']],
  ['Space Grotesk Variable', 'space-grotesk', '300 700', ['vietnamese', 'latin-ext', 'latin']],
  ['Jost Variable', 'jost', '100 900', ['cyrillic', 'latin-ext', 'latin']],
];

/** Every face of the imported sheets, its file named from the packages' folder, its range spaced as above. */
const faces = sheets.flatMap((sheet) =>
  [...readFileSync(sheet, 'utf8').matchAll(/@font-face\s*\{([^}]*)\}/g)].map(([, body]) => {
    const get = (prop: string) => body.match(new RegExp(`${prop}:\\s*([^;]+);`))?.[1].trim();
    const src = get('src')?.match(/^url\(['"]?([^'")]+)['"]?\)\s*format\('([^']+)'\)$/);
    return {
      family: get('font-family'),
      style: get('font-style'),
      display: get('font-display'),
      weight: get('font-weight'),
      file: src && relative(modules, join(dirname(sheet), src[1])),
      format: src?.[2],
      range: get('unicode-range')?.split(/\s*,\s*/).join(', '),
    };
  }),
);

describe('embedded fonts', () => {
  it('declares the thirteen faces in order, each limited to its subset', () => {
    const expected = FAMILIES.flatMap(([family, file, weight, subsets]) =>
      subsets.map((subset) => ({
        family: `'${family}'`,
        style: 'normal',
        display: 'swap',
        weight,
        file: `@fontsource-variable/${file}/files/${file}-${subset}-wght-normal.woff2`,
        format: 'woff2-variations',
        range: RANGES[subset],
      })),
    );
    expect(faces).toEqual(expected);
  });

  it('finds every face file in its package', () => {
    for (const face of faces) expect(existsSync(join(modules, face.file!)), face.file!).toBe(true);
  });
});

describe('fonts preloaded by the page', () => {
  const html = readFileSync(join(__dirname, '..', '..', 'index.html'), 'utf8');
  const preloads = [...html.matchAll(/<link\s[^>]*rel="preload"[^>]*>/g)].map(([tag]) => ({
    as: tag.match(/\bas="([^"]+)"/)?.[1],
    crossorigin: /\bcrossorigin\b/.test(tag),
    file: tag.match(/\bhref="\/node_modules\/([^"]+)"/)?.[1],
  }));

  it('preloads the Latin face of each family, as the sheets name it', () => {
    // A preload that is not the very file of a face, or not fetched the way
    // a face is (CORS), is fetched a second time by the face.
    const latin = faces.filter((f) => f.range === RANGES.latin).map((f) => f.file);
    expect(preloads.map((p) => p.file).sort()).toEqual([...latin].sort());
    for (const p of preloads) expect(p, p.file).toMatchObject({ as: 'font', crossorigin: true });
  });
});

