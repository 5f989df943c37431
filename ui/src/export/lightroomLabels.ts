import type { Labels } from '../session/types';
import type { LightroomLang } from '../settings/storage';

/**
 * The colour-label names Lightroom Classic shows in each of its languages:
 * a sidecar's label is only recognised as a colour when it is spelled as the
 * operator's Lightroom spells it.
 */
export const LIGHTROOM_LABELS: Readonly<Record<LightroomLang, Labels>> = {
  fr: { coeur: 'Vert', peut: 'Jaune', non: 'Rouge' },
  en: { coeur: 'Green', peut: 'Yellow', non: 'Red' },
  de: { coeur: 'Grün', peut: 'Gelb', non: 'Rot' },
  es: { coeur: 'Verde', peut: 'Amarillo', non: 'Rojo' },
  it: { coeur: 'Verde', peut: 'Giallo', non: 'Rosso' },
  pt: { coeur: 'Verde', peut: 'Amarelo', non: 'Vermelho' },
};
