export type Rgba = [number, number, number, number];

export interface PlatformInfo {
  windows: boolean;
  windows10: boolean;
}

export function windowBackground(platform: PlatformInfo, colorMode: string): Rgba {
  const dark = colorMode === 'dark';
  if (platform.windows) {
    if (dark) return [30, 33, 36, 255];
    return platform.windows10 ? [255, 255, 255, 255] : [239, 244, 249, 255];
  }
  return dark ? [23, 23, 23, 255] : [247, 249, 252, 255];
}
