import { useCallback, useEffect, useRef, useState } from 'react';
import { dispatch, type McpStatus } from '../bridge';
import type { Translate } from '../i18n';
import { failedMcpStatus, readMcpStatus } from '../state';

export const MCP_POLL_INTERVAL_MS = 5000;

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
