import { useId, useRef, useState, type KeyboardEvent, type Ref } from 'react';
import { t } from '../i18n';
import { IconClose, IconPeople } from '../widgets/icons';
import { commitAddresses, holdsSeparator, missingFrom } from './addresses';
import './people.css';

export interface PeopleEditorProps {
  emails: readonly string[];
  social: boolean;
  /** Addresses known from the whole session, offered as completions. */
  suggestions: readonly string[];
  /** The previous photo's addresses; none for the first photo. */
  previous?: readonly string[] | null;
  onEmails: (emails: string[]) => void;
  onSocial: (social: boolean) => void;
  /** The e-mail input, for focusing it from outside (key E). */
  inputRef?: Ref<HTMLInputElement>;
}

/**
 * One photo's people: its addresses as chips and its social-media tick.
 * Give it a new `key` for every photo: the pending text belongs to one photo.
 * Invalid addresses are never reported; they stay in the input with a warning.
 */
export function PeopleEditor({ emails, social, suggestions, previous, onEmails, onSocial, inputRef }: PeopleEditorProps) {
  const [pending, setPendingState] = useState('');
  const [warning, setWarning] = useState(false);
  // Read by the blur that follows Escape in the same event turn.
  const pendingRef = useRef('');
  const setPending = (text: string) => {
    pendingRef.current = text;
    setPendingState(text);
  };
  const listId = useId();

  const commit = (text: string) => {
    const out = commitAddresses(emails, text);
    if (out.added) onEmails(out.emails);
    setPending(out.pending);
    setWarning(out.warning);
  };

  const onChange = (text: string) => {
    setWarning(false);
    if (holdsSeparator(text)) commit(text);
    else setPending(text);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      commit(pendingRef.current);
    } else if (e.key === 'Backspace' && e.currentTarget.value === '') {
      if (emails.length > 0) onEmails(emails.slice(0, -1));
    } else if (e.key === 'Escape') {
      setPending('');
      setWarning(false);
      e.currentTarget.blur();
    }
  };

  const onBlur = () => {
    if (pendingRef.current !== '') commit(pendingRef.current);
  };

  const offered = suggestions.filter((s) => !emails.includes(s));
  const copyable = missingFrom(emails, previous);

  return (
    <section className="people" aria-label={t('people.title')}>
      <h3 className="people-title">
        <IconPeople /> {t('people.title')}
      </h3>
      {emails.length > 0 && (
        <ul className="chips">
          {emails.map((email) => (
            <li key={email} className="chip">
              <span className="chip-text" title={email}>
                {email}
              </span>
              <button
                type="button"
                className="chip-remove"
                aria-label={t('people.remove', { email })}
                title={t('people.remove', { email })}
                onClick={() => onEmails(emails.filter((x) => x !== email))}
              >
                <IconClose size={14} />
              </button>
            </li>
          ))}
        </ul>
      )}
      <div className="people-row">
        <input
          ref={inputRef}
          type="email"
          className={warning ? 'people-input invalid' : 'people-input'}
          value={pending}
          placeholder={t('people.placeholder')}
          spellCheck={false}
          autoComplete="off"
          autoCapitalize="off"
          list={listId}
          aria-label={t('people.placeholder')}
          aria-invalid={warning}
          onChange={(e) => onChange(e.target.value)}
          onKeyDown={onKeyDown}
          onBlur={onBlur}
        />
        <datalist id={listId}>
          {offered.map((s) => (
            <option key={s} value={s} />
          ))}
        </datalist>
      </div>
      <div className="people-add-row">
        {warning && (
          <p className="people-warning" role="alert">
            {t('people.invalid')}
          </p>
        )}
        <button type="button" className="btn people-add" disabled={pending.trim() === ''} onClick={() => commit(pendingRef.current)}>
          {t('people.add')}
        </button>
      </div>
      {copyable.length > 0 && (
        <button type="button" className="link link-small people-copy" onClick={() => onEmails([...emails, ...copyable])}>
          ↺ {t('people.copyPrev')} ({copyable.join(', ')})
        </button>
      )}
      <label className="people-social">
        <input type="checkbox" checked={social} onChange={(e) => onSocial(e.target.checked)} />
        <span>
          <strong>{t('people.social')}</strong> <span className="muted">· {t('people.socialHelp')}</span>
        </span>
      </label>
    </section>
  );
}
