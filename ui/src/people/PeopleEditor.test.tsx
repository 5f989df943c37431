import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { PeopleEditor } from './PeopleEditor';

/** The editor with a parent that keeps what it reports, as the screens do. */
function mount(initial: string[] = [], opts: { previous?: string[] | null; suggestions?: string[]; social?: boolean } = {}) {
  const reported: string[][] = [];
  const socials: boolean[] = [];
  function Parent() {
    const [emails, setEmails] = useState(initial);
    const [social, setSocial] = useState(opts.social ?? false);
    return (
      <>
        <PeopleEditor
          emails={emails}
          social={social}
          suggestions={opts.suggestions ?? []}
          previous={opts.previous}
          onEmails={(list) => {
            reported.push(list);
            setEmails(list);
          }}
          onSocial={(on) => {
            socials.push(on);
            setSocial(on);
          }}
        />
        <button type="button">outside</button>
      </>
    );
  }
  render(<Parent />);
  const input = screen.getByPlaceholderText('Adresse e-mail, puis Entrée (touche E)') as HTMLInputElement;
  const chips = () => [...document.querySelectorAll('.chip-text')].map((c) => c.textContent);
  const warned = () => screen.queryByText('Cette adresse ne semble pas valide.') !== null;
  const add = () => screen.getByRole('button', { name: 'Ajouter' }) as HTMLButtonElement;
  return { input, chips, warned, add, reported, socials };
}

describe('PeopleEditor', () => {
  it('turns a pasted pair into one lower-case chip and keeps the invalid one with the warning', () => {
    const e = mount();
    fireEvent.change(e.input, { target: { value: 'Ana@Example.COM;bob@localhost' } });
    expect(e.chips()).toEqual(['ana@example.com']);
    expect(e.reported).toEqual([['ana@example.com']]);
    expect(e.input.value).toBe('bob@localhost');
    expect(e.warned()).toBe(true);
    expect(e.input.getAttribute('aria-invalid')).toBe('true');
    // Typing again takes the warning away until the next commit.
    fireEvent.change(e.input, { target: { value: 'bob@localhost.lu' } });
    expect(e.warned()).toBe(false);
    fireEvent.keyDown(e.input, { key: 'Enter' });
    expect(e.chips()).toEqual(['ana@example.com', 'bob@localhost.lu']);
    expect(e.input.value).toBe('');
  });

  it('adds nothing and reports nothing for an address already on the photo', () => {
    const e = mount(['ana@example.com']);
    fireEvent.change(e.input, { target: { value: 'ANA@example.com' } });
    fireEvent.keyDown(e.input, { key: 'Enter' });
    expect(e.reported).toEqual([]);
    expect(e.chips()).toEqual(['ana@example.com']);
    expect(e.input.value).toBe('');
    expect(e.warned()).toBe(false);
  });

  it('commits on leaving the field, not after Escape', () => {
    const e = mount();
    fireEvent.change(e.input, { target: { value: 'leo@x.org' } });
    fireEvent.blur(e.input);
    expect(e.chips()).toEqual(['leo@x.org']);

    e.input.focus();
    fireEvent.change(e.input, { target: { value: 'mia@x.org' } });
    fireEvent.keyDown(e.input, { key: 'Escape' });
    expect(document.activeElement).not.toBe(e.input);
    expect(e.input.value).toBe('');
    expect(e.chips()).toEqual(['leo@x.org']);
    expect(e.reported).toHaveLength(1);
  });

  it('Escape also clears an invalid text and its warning', () => {
    const e = mount();
    fireEvent.change(e.input, { target: { value: 'wrong, ' } });
    expect(e.warned()).toBe(true);
    fireEvent.keyDown(e.input, { key: 'Escape' });
    expect(e.warned()).toBe(false);
    expect(e.input.value).toBe('');
  });

  it('removes the last chip with Backspace in an empty field only', () => {
    const e = mount(['a@x.org', 'b@x.org']);
    fireEvent.change(e.input, { target: { value: 'c' } });
    fireEvent.keyDown(e.input, { key: 'Backspace' });
    expect(e.chips()).toEqual(['a@x.org', 'b@x.org']);
    fireEvent.change(e.input, { target: { value: '' } });
    fireEvent.keyDown(e.input, { key: 'Backspace' });
    expect(e.chips()).toEqual(['a@x.org']);
    fireEvent.keyDown(e.input, { key: 'Backspace' });
    fireEvent.keyDown(e.input, { key: 'Backspace' });
    expect(e.chips()).toEqual([]);
    expect(e.reported).toEqual([['a@x.org'], []]);
  });

  it('removes a chip with its cross, named after the address', () => {
    const e = mount(['a@x.org', 'b@x.org']);
    fireEvent.click(screen.getByRole('button', { name: 'Retirer a@x.org' }));
    expect(e.reported).toEqual([['b@x.org']]);
  });

  it('offers "Ajouter" only with a text, and commits it', () => {
    const e = mount();
    expect(e.add().disabled).toBe(true);
    fireEvent.change(e.input, { target: { value: '   ' } });
    expect(e.add().disabled).toBe(true);
    fireEvent.change(e.input, { target: { value: 'Zoe@X.org' } });
    expect(e.add().disabled).toBe(false);
    fireEvent.click(e.add());
    expect(e.chips()).toEqual(['zoe@x.org']);
    expect(e.add().disabled).toBe(true);
  });

  it('suggests the session addresses that are not on this photo', () => {
    mount(['b@x.org'], { suggestions: ['a@x.org', 'b@x.org', 'c@x.org'] });
    const offered = [...document.querySelectorAll('datalist option')].map((o) => o.getAttribute('value'));
    expect(offered).toEqual(['a@x.org', 'c@x.org']);
    const input = document.querySelector('input[type="email"]')!;
    expect(document.getElementById(input.getAttribute('list')!)?.tagName).toBe('DATALIST');
    expect(input.getAttribute('spellcheck')).toBe('false');
    expect(input.getAttribute('autocomplete')).toBe('off');
  });

  it('copies the previous photo addresses that are missing, and shows no link when none are', () => {
    const e = mount(['b@x.org'], { previous: ['c@x.org', 'b@x.org', 'a@x.org'] });
    const link = screen.getByRole('button', { name: /Mêmes personnes que la photo précédente/ });
    expect(link.textContent).toBe('↺ Mêmes personnes que la photo précédente (c@x.org, a@x.org)');
    fireEvent.click(link);
    expect(e.reported).toEqual([['b@x.org', 'c@x.org', 'a@x.org']]);
    expect(screen.queryByRole('button', { name: /Mêmes personnes/ })).toBeNull();
  });

  it.each([[null], [[]]])('shows no copy link without previous addresses (%j)', (previous) => {
    mount([], { previous });
    expect(screen.queryByRole('button', { name: /Mêmes personnes/ })).toBeNull();
  });

  it('reports the social tick at once', () => {
    const e = mount([], { social: false });
    const box = screen.getByRole('checkbox', { name: /Réseaux sociaux/ }) as HTMLInputElement;
    fireEvent.click(box);
    expect(e.socials).toEqual([true]);
    expect(box.checked).toBe(true);
    fireEvent.click(box);
    expect(e.socials).toEqual([true, false]);
  });

  it('never reports an invalid address', () => {
    const onEmails = vi.fn();
    render(<PeopleEditor emails={[]} social={false} suggestions={[]} onEmails={onEmails} onSocial={() => {}} />);
    const input = screen.getByPlaceholderText('Adresse e-mail, puis Entrée (touche E)');
    for (const text of ['a@b', 'x@y.z', 'no at sign']) {
      fireEvent.change(input, { target: { value: text } });
      fireEvent.keyDown(input, { key: 'Enter' });
      fireEvent.blur(input);
    }
    expect(onEmails).not.toHaveBeenCalled();
  });
});
