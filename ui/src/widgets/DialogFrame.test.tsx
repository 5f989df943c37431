import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { DialogFrame } from './DialogFrame';

const frame = (props: Partial<Parameters<typeof DialogFrame>[0]> = {}) => {
  const onClose = vi.fn();
  render(
    <DialogFrame title="Le titre" subtitle="La ligne" onClose={onClose} footer={<button>OK</button>} {...props}>
      <button>inside</button>
    </DialogFrame>,
  );
  return onClose;
};

describe('DialogFrame', () => {
  it('is a modal dialog named by its heading, with its subtitle and footer', () => {
    frame();
    const dialog = screen.getByRole('dialog', { name: 'Le titre' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Le titre');
    expect(dialog.querySelector('.dialog-head .muted')?.textContent).toBe('La ligne');
    expect(dialog.querySelector('.dialog-footer')?.textContent).toBe('OK');
  });

  it('leaves out the subtitle and the footer when not given', () => {
    frame({ subtitle: undefined, footer: undefined });
    const dialog = screen.getByRole('dialog');
    expect(dialog.querySelector('.muted')).toBeNull();
    expect(dialog.querySelector('.dialog-footer')).toBeNull();
  });

  it('closes through its cross and a press on the backdrop itself, not a press inside', () => {
    const onClose = frame();
    fireEvent.mouseDown(screen.getByRole('dialog'));
    fireEvent.mouseDown(screen.getByText('inside'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(document.querySelector('.backdrop')!);
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Fermer' }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it.each([
    [false, 0],
    [true, 1],
  ])('Escape closes only when asked (closeOnEscape %s)', (closeOnEscape, calls) => {
    const onClose = frame({ closeOnEscape });
    fireEvent.keyDown(window, { key: 'Enter' });
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(calls);
  });

  it('stops listening for Escape once unmounted', () => {
    const onClose = vi.fn();
    const { unmount } = render(<DialogFrame title="T" onClose={onClose} closeOnEscape />);
    unmount();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();
  });
});
