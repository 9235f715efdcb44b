import type { NotifyAction, Notifier } from './appStore';

// How long a message that offers to undo stays.
export const UNDO_SECONDS = 8;
// How long any other message stays.
export const MESSAGE_SECONDS = 4;
// At most this many messages show at a time; a newer one pushes the oldest out.
export const MAX_MESSAGES = 3;

export type MessageType = 'success' | 'error' | 'info';

export interface Message {
  id: number;
  type: MessageType;
  text: string;
  action?: NotifyAction;
  seconds: number;
}

type Listener = () => void;

// The messages on screen, newest last. A plain list with subscribers: the toaster reads it
// through useSyncExternalStore, and anything may add to it without a React tree.
let messages: readonly Message[] = [];
let nextId = 1;
const listeners = new Set<Listener>();

function publish(next: readonly Message[]) {
  messages = next;
  for (const listener of listeners) listener();
}

export function showMessage(type: MessageType, text: string, action?: NotifyAction): number {
  const message: Message = {
    id: nextId++,
    type,
    text,
    action,
    seconds: action ? UNDO_SECONDS : MESSAGE_SECONDS,
  };
  publish([...messages, message].slice(-MAX_MESSAGES));
  return message.id;
}

export function dismissMessage(id: number) {
  if (messages.some((m) => m.id === id)) publish(messages.filter((m) => m.id !== id));
}

export function currentMessages(): readonly Message[] {
  return messages;
}

export function subscribeMessages(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// The one way screens and the application state show messages: bottom centre, at most three.
export const notify: Notifier = {
  success: (message, action) => void showMessage('success', message, action),
  error: (message) => void showMessage('error', message),
  info: (message, action) => void showMessage('info', message, action),
};
