import { Copy, RotateCw } from 'lucide-react';
import { useState } from 'react';
import { dispatch, errorText, type McpStatus } from '../bridge';
import type { Translate } from '../i18n';
import { notify } from '../state';
import { Button, cn, Dialog, writeClipboard } from '../ui';
import { mcpConfigText } from './logic';
import { FALLBACK_MCP_NAME, readMcpStatus } from './useMcpStatus';

export function McpDialog({
  open,
  onOpenChange,
  status,
  onStatus,
  t,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  status: McpStatus | null;
  onStatus: (status: McpStatus) => void;
  t: Translate;
}) {
  const [restarting, setRestarting] = useState(false);
  const text = mcpConfigText(status?.configJson);

  const restart = async () => {
    if (restarting) return;
    setRestarting(true);
    try {
      const next = readMcpStatus(await dispatch('restart_mcp'));
      onStatus(next);
      if (next.available) notify.success(t('mcpRestarted'));
      else notify.error(next.error || t('mcpNotRunning'));
    } catch (error) {
      notify.error(t('mcpRestartFailed', { error: errorText(error) }));
    } finally {
      setRestarting(false);
    }
  };

  const copy = async () => {
    try {
      await writeClipboard(text);
      notify.success(t('copied'));
    } catch (error) {
      notify.error(t('copyFailed', { error: errorText(error) }));
    }
  };

  const unavailable = status !== null && !status.available;

  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title={t('mcpConfigTitle')}
      maxWidth="38rem"
      footer={
        <>
          {unavailable ? (
            <p className="mr-auto text-xs text-red-500">{status.error || t('mcpUnavailableHint')}</p>
          ) : null}
          <Button onClick={restart} disabled={restarting}>
            <RotateCw size={14} className={cn(restarting && 'animate-spin')} />
            {t('restartMcp')}
          </Button>
          <Button variant="primary" onClick={copy}>
            <Copy size={14} />
            {t('copyForAi')}
          </Button>
        </>
      }
    >
      <div className="flex items-center gap-2 text-sm">
        <span className="font-medium">{status?.name || FALLBACK_MCP_NAME}</span>
        <span className="text-fg-muted">
          {t('mcpAddress')}: {status?.address || t('mcpNotRunning')}
        </span>
        <span className={cn('h-2 w-2 rounded-full', status?.available ? 'bg-emerald-500' : 'bg-red-500')} />
      </div>
      <pre
        data-testid="mcp-config"
        className="selectable mt-3 max-h-72 overflow-auto rounded-xl border border-line bg-muted p-3 font-mono text-xs leading-5"
      >
        {text}
      </pre>
    </Dialog>
  );
}
