import { errorText, type HeldPort, type McpStatus } from '../bridge';

// Shown until the server has told its own name.
export const FALLBACK_MCP_NAME = 'MIROL MCP';

function readHeldPort(raw: unknown): HeldPort | null {
  const r = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
  if (typeof r.port !== 'number' || !Number.isInteger(r.port) || typeof r.user !== 'string') return null;
  return { port: r.port, user: r.user };
}

// The server's status as the bridge answered it; anything malformed reads as "not running".
export function readMcpStatus(raw: unknown): McpStatus {
  const r = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
  const heldPort = readHeldPort(r.heldPort);
  return {
    name: typeof r.name === 'string' ? r.name : '',
    available: r.available === true,
    address: typeof r.address === 'string' ? r.address : '',
    url: typeof r.url === 'string' ? r.url : '',
    configJson: r.configJson ?? {},
    error: typeof r.error === 'string' && r.error !== '' ? r.error : null,
    ...(heldPort ? { heldPort } : {}),
  };
}

export function failedMcpStatus(error: unknown): McpStatus {
  return { name: FALLBACK_MCP_NAME, available: false, address: '', url: '', configJson: {}, error: errorText(error) };
}
