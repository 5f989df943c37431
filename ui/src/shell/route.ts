/** The TV window loads the page at "#/tv"; every other address is the control window. */
export const isTvAddress = (): boolean => window.location.hash.startsWith('#/tv');
