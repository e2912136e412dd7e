// Word between the page's tabs on one BroadcastChannel: a new row is in the
// log, or a tab asks to play. A browser without the channel hears nothing,
// and every tab still keeps its own rows.
const CHANNEL_NAME = 'hwirodam';
const listeners = new Map();
let channel = null;

function open() {
  if (channel || typeof BroadcastChannel !== 'function') return channel;
  try {
    channel = new BroadcastChannel(CHANNEL_NAME);
  } catch (e) {
    return null;
  }
  channel.onmessage = (event) => {
    const message = event.data;
    if (!message || typeof message.type !== 'string') return;
    for (const listener of listeners.get(message.type) || []) {
      try {
        listener(message);
      } catch (e) {
        // one listener's failure leaves the others their message
      }
    }
  };
  return channel;
}

export function tellOtherTabs(message) {
  try {
    open()?.postMessage(message);
  } catch (e) {
    // a closed channel: the other tabs learn it on their next look
  }
}

export function onTabMessage(type, listener) {
  open();
  if (!listeners.has(type)) listeners.set(type, []);
  listeners.get(type).push(listener);
}
