import { t } from '../i18n';
import type { CsvText } from '../session/types';

/** The CSV list's headings and cell texts, in the interface language. */
export function csvText(): CsvText {
  return {
    photo: t('csv.photo'),
    level: t('exp.colLevel'),
    stars: t('csv.stars'),
    comment: t('csv.comment'),
    emails: t('csv.emails'),
    social: t('csv.social'),
    yes: t('csv.yes'),
    coeur: t('level.coeur'),
    peut: t('level.peut'),
    non: t('level.non'),
    none: t('level.none'),
  };
}
