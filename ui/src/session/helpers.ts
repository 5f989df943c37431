import type { Mark } from './types';

/** The local-file address through which the page loads a file from disk. */
export function photoSrc(path: string): string {
  return `asset://localhost/${encodeURIComponent(path)}`;
}

/** The last segment of a path ("/" or "\" separated); the whole text when there is none. */
export function folderName(path: string): string {
  const segments = path.split(/[/\\]/).filter((s) => s !== '');
  return segments.length > 0 ? segments[segments.length - 1] : path;
}

/** The path of `name` in `folder`, as the native side writes it: one "/" between them unless the folder ends with one. */
export function pathIn(folder: string, name: string): string {
  return folder.endsWith('/') ? folder + name : `${folder}/${name}`;
}

// Inputs that take no typed text: a key pressed on one of them (after a click
// on a tick or a switch) is still a shortcut.
const NOT_TEXT_INPUTS = new Set(['checkbox', 'radio', 'button', 'submit', 'reset', 'image', 'file', 'color', 'range']);

/** True while a key comes from a text field or an editable element: shortcuts then stay quiet. */
export function isTyping(event: { target: EventTarget | null }): boolean {
  const target = event.target as HTMLElement | null;
  if (!target || typeof target !== 'object') return false;
  const tag = target.tagName;
  if (tag === 'INPUT') return !NOT_TEXT_INPUTS.has((target as HTMLInputElement).type);
  return tag === 'TEXTAREA' || target.isContentEditable === true;
}

/** The mark of the photo named `name`; none for a name that is only a property of every object ("constructor"). */
export function markOf(marks: Readonly<Record<string, Mark>>, name: string): Mark | undefined {
  return Object.prototype.hasOwnProperty.call(marks, name) ? marks[name] : undefined;
}
