/**
 * The rules of the people editor's address list: what counts as an address,
 * and how typed or pasted text becomes chips.
 */

/** An address: no blank, "@", "," or ";" in it, one "@", and a dot after it leaving two characters. */
export const EMAIL_PATTERN = /^[^\s@,;]+@[^\s@,;]+\.[^\s@,;]{2,}$/;

export interface CommitOutcome {
  /** The list after the commit (the current list when nothing was added). */
  emails: string[];
  /** True when the list grew and must be reported. */
  added: boolean;
  /** What stays in the input: the invalid pieces, joined by ", ". */
  pending: string;
  /** On exactly when a piece was not an address. */
  warning: boolean;
}

/**
 * Commits a text: split at every run of blanks, commas and semicolons, each
 * piece trimmed and lower-cased; valid pieces not yet in the list are
 * appended in the order typed, invalid ones stay behind for correction.
 */
export function commitAddresses(current: readonly string[], text: string): CommitOutcome {
  const pieces = text
    .split(/[\s,;]+/)
    .map((p) => p.trim().toLowerCase())
    .filter((p) => p !== '');
  const emails = [...current];
  const invalid: string[] = [];
  for (const piece of pieces) {
    if (!EMAIL_PATTERN.test(piece)) invalid.push(piece);
    else if (!emails.includes(piece)) emails.push(piece);
  }
  return {
    emails,
    added: emails.length > current.length,
    pending: invalid.join(', '),
    warning: invalid.length > 0,
  };
}

/** True when an input text should be committed as it is typed or pasted: it holds a separator. */
export function holdsSeparator(text: string): boolean {
  return /[\s,;]/.test(text.trim());
}

/** The addresses of `from` that are not in `current`, in their order. */
export function missingFrom(current: readonly string[], from: readonly string[] | null | undefined): string[] {
  return (from ?? []).filter((e) => !current.includes(e));
}
