import { describe, expect, it } from 'vitest';
import { EMAIL_PATTERN, commitAddresses, holdsSeparator, missingFrom } from './addresses';

describe('EMAIL_PATTERN', () => {
  it.each([
    ['ana@example.com', true],
    ['a.b+c@mail.example.co.uk', true],
    ['x@y.zz', true],
    ['x@y.z', false], // one character after the last dot
    ['x@y..zz', true], // any dot that leaves two characters behind it
    ['x@yzz', false],
    ['@y.zz', false],
    ['x@@y.zz', false],
    ['a b@y.zz', false],
    ['a,b@y.zz', false],
    ['a;b@y.zz', false],
    ['x@y.zz;', false],
  ])('%s -> %s', (text, valid) => {
    expect(EMAIL_PATTERN.test(text)).toBe(valid);
  });
});

describe('commitAddresses', () => {
  it.each([
    {
      what: 'a pasted pair: the valid one lower-cased, the one without a dot kept with the warning',
      current: [],
      text: 'Ana@Example.COM;bob@localhost',
      out: { emails: ['ana@example.com'], added: true, pending: 'bob@localhost', warning: true },
    },
    {
      what: 'an address already on the photo adds nothing',
      current: ['ana@example.com'],
      text: 'ANA@example.com',
      out: { emails: ['ana@example.com'], added: false, pending: '', warning: false },
    },
    {
      what: 'a piece typed twice is added once, in the order typed',
      current: ['z@x.org'],
      text: ' b@x.org, a@x.org ;; b@x.org\tc@x.org\n',
      out: { emails: ['z@x.org', 'b@x.org', 'a@x.org', 'c@x.org'], added: true, pending: '', warning: false },
    },
    {
      what: 'nothing but separators clears the input and the warning',
      current: ['a@x.org'],
      text: ' ,; \t',
      out: { emails: ['a@x.org'], added: false, pending: '', warning: false },
    },
    {
      what: 'only invalid pieces stay, joined by comma and blank',
      current: [],
      text: 'nope, Also@Wrong',
      out: { emails: [], added: false, pending: 'nope, also@wrong', warning: true },
    },
  ])('$what', ({ current, text, out }) => {
    expect(commitAddresses(current, text)).toEqual(out);
  });

  it('leaves the current list untouched', () => {
    const current = ['a@x.org'];
    commitAddresses(current, 'b@x.org');
    expect(current).toEqual(['a@x.org']);
  });
});

describe('holdsSeparator and missingFrom', () => {
  it('commits while typing only for an inner separator', () => {
    expect(holdsSeparator('ana@x.org ')).toBe(false);
    expect(holdsSeparator('  ana@x.org')).toBe(false);
    expect(holdsSeparator('a@x.org b')).toBe(true);
    expect(holdsSeparator('a@x.org,')).toBe(true);
    expect(holdsSeparator('a@x.org;')).toBe(true);
  });

  it('lists the previous photo addresses not yet on this one, in their order', () => {
    expect(missingFrom(['b@x.org'], ['c@x.org', 'b@x.org', 'a@x.org'])).toEqual(['c@x.org', 'a@x.org']);
    expect(missingFrom(['b@x.org'], null)).toEqual([]);
  });
});
