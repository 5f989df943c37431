export type ScreenId = 'home' | 'pilot' | 'selection';
