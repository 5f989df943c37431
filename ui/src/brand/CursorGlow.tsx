/** The glow that follows the pointer (to come). */
export function CursorGlow() {
  return null;
}
