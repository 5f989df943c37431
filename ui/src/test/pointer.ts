/** Moves the pointer over the window (jsdom has no PointerEvent; a mouse event of that type carries the coordinates). */
export function movePointer(x: number, y: number): void {
  window.dispatchEvent(new MouseEvent('pointermove', { clientX: x, clientY: y }));
}

/** The pointer leaves the page. */
export function leavePage(): void {
  document.documentElement.dispatchEvent(new MouseEvent('mouseleave', { relatedTarget: null }));
}
