export * from './colors';
export * from './fonts';
export * from './appearance';
export * from './windowBackground';
export * from './apply';
export * from './hsv';
