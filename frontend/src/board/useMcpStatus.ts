import { useCallback, useEffect, useRef, useState } from 'react';
import { dispatch, errorText, type McpStatus } from '../bridge';

export const MCP_POLL_INTERVAL_MS = 5000;
export const FALLBACK_MCP_NAME = 'MIROL MCP';

export function readMcpStatus(raw: unknown): McpStatus {
  const r = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
  return {
    name: typeof r.name === 'string' ? r.name : '',
    available: r.available === true,
    address: typeof r.address === 'string' ? r.address : '',
    url: typeof r.url === 'string' ? r.url : '',
    configJson: r.configJson ?? {},
    error: typeof r.error === 'string' ? r.error : null,
  };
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
