import { useCallback, useEffect, useRef, useState } from 'react';
import { dispatch, errorText, type HeldPort, type McpStatus } from '../bridge';
import type { Translate } from '../i18n';

export const MCP_POLL_INTERVAL_MS = 5000;
export const FALLBACK_MCP_NAME = 'MIROL MCP';

function readHeldPort(raw: unknown): HeldPort | null {
  const r = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
  if (typeof r.port !== 'number' || !Number.isInteger(r.port) || typeof r.user !== 'string') return null;
  return { port: r.port, user: r.user };
}

export function readMcpStatus(raw: unknown): McpStatus {
  const r = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
  const heldPort = readHeldPort(r.heldPort);
  return {
    name: typeof r.name === 'string' ? r.name : '',
    available: r.available === true,
    address: typeof r.address === 'string' ? r.address : '',
    url: typeof r.url === 'string' ? r.url : '',
    configJson: r.configJson ?? {},
    error: typeof r.error === 'string' ? r.error : null,
    ...(heldPort ? { heldPort } : {}),
  };
}

// The port the server really listens on, from its address ("127.0.0.1:52502").
export function boundPort(status: McpStatus): number | null {
  const match = /:(\d+)$/.exec(status.address);
  return match ? Number(match[1]) : null;
}

// Agents set up with the usual address would talk to another user's program: say so first.
export function heldPortWarning(status: McpStatus | null, t: Translate): string | null {
  if (!status?.heldPort) return null;
  const { port: held, user } = status.heldPort;
  const port = status.available ? boundPort(status) : null;
  return port === null ? t('mcpPortHeldDown', { held, user }) : t('mcpPortHeld', { held, user, port });
}


export function failedMcpStatus(error: unknown): McpStatus {
  return { name: FALLBACK_MCP_NAME, available: false, address: '', url: '', configJson: {}, error: errorText(error) };
}

// Polls while the board lives; only the answer to the latest request counts, and a restart's
// answer supersedes any poll still in flight.
export function useMcpStatus() {
  const [status, setStatus] = useState<McpStatus | null>(null);
  const ticket = useRef(0);

  useEffect(() => {
    let alive = true;
    const poll = async () => {
      const mine = ++ticket.current;
      try {
        const result = readMcpStatus(await dispatch('get_mcp_status'));
        if (alive && mine === ticket.current) setStatus(result);
      } catch (error) {
        if (alive && mine === ticket.current) setStatus(failedMcpStatus(error));
      }
    };
    void poll();
    const timer = setInterval(poll, MCP_POLL_INTERVAL_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, []);

  const accept = useCallback((next: McpStatus) => {
    ticket.current++;
    setStatus(next);
  }, []);

  return { status, accept };
}
