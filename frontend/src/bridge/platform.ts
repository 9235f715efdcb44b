// What the web view says about the operating system it runs on.

interface UserAgentDataLike {
  platform?: string;
  getHighEntropyValues?: (hints: string[]) => Promise<{ platformVersion?: string }>;
}

function userAgentData(): UserAgentDataLike | undefined {
  if (typeof navigator === 'undefined') return undefined;
  return (navigator as Navigator & { userAgentData?: UserAgentDataLike }).userAgentData;
}

export function platformString(): string {
  if (typeof navigator === 'undefined') return '';
  return (userAgentData()?.platform || navigator.platform || '').toLowerCase();
}

export function isWindowsPlatform(platform: string = platformString()): boolean {
  return platform.toLowerCase().includes('win');
}

export function isMacPlatform(platform: string = platformString()): boolean {
  return platform.toLowerCase().includes('mac');
}

// Windows 11 reports platform version 13 or above; anything lower or unreadable is Windows 10.
export function isWindows10Version(platformVersion: string | undefined): boolean {
  const major = Number.parseInt((platformVersion ?? '').split('.')[0] ?? '', 10);
  return !Number.isFinite(major) || major < 13;
}

export async function detectWindows10(): Promise<boolean> {
  try {
    const data = userAgentData();
    if (!data?.getHighEntropyValues) return true;
    const values = await data.getHighEntropyValues(['platformVersion']);
    return isWindows10Version(values.platformVersion);
  } catch {
    return true;
  }
}
