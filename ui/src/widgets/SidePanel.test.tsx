import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { SidePanel } from './SidePanel';

describe('SidePanel', () => {
  it('holds the contents in the part that scrolls, with the screen classes and its focus handler', () => {
    const onFocus = vi.fn();
    const { container } = render(
      <SidePanel className="pilot-side" panelClassName="pilot-panel" saveError={null} onFocus={onFocus}>
        <textarea aria-label="comment" />
      </SidePanel>,
    );
    const side = container.querySelector('aside.side.pilot-side')!;
    const panel = side.querySelector(':scope > .side-panel.pilot-panel')!;
    expect(panel.contains(screen.getByLabelText('comment'))).toBe(true);
    fireEvent.focus(screen.getByLabelText('comment'));
    expect(onFocus).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('shows a failed save in words under the scrolling part, where scrolling cannot take it out of sight', () => {
    const { container, rerender } = render(
      <SidePanel className="sel-side" panelClassName="sel-panel" saveError="save_notes::disk full">
        <p>contents</p>
      </SidePanel>,
    );
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toBe("Impossible d'enregistrer les notes. (disk full)");
    expect(container.querySelector('.side-panel')!.contains(alert)).toBe(false);
    expect(alert.closest('.side > .side-alert')).not.toBeNull();
    rerender(
      <SidePanel className="sel-side" panelClassName="sel-panel" saveError={null}>
        <p>contents</p>
      </SidePanel>,
    );
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
