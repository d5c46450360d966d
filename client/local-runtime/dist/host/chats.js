// The stand-in host's chats: every chat method answered from memory, the "chat.updated" events
// that follow each change, and a scripted agent that answers each message with a short streamed
// turn (steps, then a Markdown reply), so that a person running the app can chat with it.
//
// The scenario's "chat" section (all optional):
//   "agent":      false (messages are stored and nothing answers them), or
//                 {"steps": ["...", ...], "reply": "Markdown", "stepMs": n}; "$text" in the reply
//                 is the user's message. A turn shows "thinking" with one step after another,
//                 streams the reply in three parts, stores it and goes idle.
//   "refuseSend": a reason: every "chat.send", "chat.sendWithCurrentScreen" and
//                 "chat.editMessage" is refused with it; "" refuses without a reason.
//   "failGet":    {"error": "text", "times": n}: the next n "chat.get" fail with the text (every
//                 one when "times" is absent).
//   "holdStop":   true: "chat.stop" is never answered.
//   "refuseDelete": a reason: every "chat.delete" is refused with it.
//   "shared":     {"<share id>": Chat}: chats that other people shared; "chatShares.import" of
//                 such a share adds the chat to this user's chats (pushed as "chat.updated")
//                 and answers its id.
//   "chats":      [Chat, ...]: chats held at start. A chat may also carry "revisions" (its run
//                 and suggestion revisions), which its summary shows as "entries", and its
//                 "textedAt" (the times it was sent to the phone) shows in the summary too, as
//                 the real host's summaries do.
// Snapshots are pushed with the "event" action of the scenario's other sections.

'use strict';

class Refusal extends Error {}

const defaultAgent = {
  steps: ['Reading your message', 'Looking through your recent work', 'Writing a reply'],
  reply: 'Here is what I found about **"$text"**:\n\n- It is a stand-in reply from the local runtime.\n- Ask again and I will answer the same way.',
  stepMs: 400,
};

function createChats(emit, now, newId, config) {
  config = config || {};
  const agent = config.agent === false ? null : Object.assign({}, defaultAgent, config.agent || {});
  let failedGets = 0;
  const chats = new Map(); // id -> Chat
  const threads = {}; // id -> ThreadState
  const status = { activity: {}, failures: {}, progress: {} };
  const turns = new Map(); // chat id -> the running turn {clientMessageId, timers}
  const revisions = new Map(); // chat id -> the summary's entries
  let made = () => {}; // told after a chat is made
  for (const chat of config.chats || []) {
    const copy = JSON.parse(JSON.stringify(chat));
    if (copy.revisions) revisions.set(copy.id, copy.revisions);
    delete copy.revisions;
    chats.set(copy.id, copy);
  }

  function summary(chat) {
    const out = {
      createdAt: chat.createdAt, engagements: chat.engagements || [],
      entries: revisions.get(chat.id) || [], id: chat.id, isUnread: !!chat.isUnread, messageCount: chat.messages.length,
      textedAt: chat.textedAt || [],
      title: chat.title, updatedAt: chat.updatedAt,
    };
    if (chat.messages.length) {
      out.firstMessage = chat.messages[0];
      out.lastMessage = chat.messages[chat.messages.length - 1];
    }
    for (const key of ['savedAt', 'hiddenAt', 'readThroughAt', 'latestUpdateAt', 'shortLabel']) {
      if (chat[key]) out[key] = chat[key];
    }
    // A suggestion's chat carries its suggestion in the flattened members.
    for (const key of Object.keys(chat)) {
      if (key.startsWith('suggestion') && chat[key] !== undefined) out[key] = chat[key];
    }
    return out;
  }
  function snapshot() {
    return { chats: [...chats.values()].map(summary), status, threads };
  }
  // A full snapshot with the changed records.
  function changed(records) {
    emit({ type: 'chat.updated', update: { chats: records, snapshot: snapshot() } });
  }
  // A patch of one chat's summary and thread with the whole status, and the records given.
  function patched(chat, records) {
    const patch = { chats: [summary(chat)], removed: [], status, threads: {} };
    if (threads[chat.id]) patch.threads[chat.id] = threads[chat.id];
    emit({ type: 'chat.updated', update: { chats: records || [], patch } });
  }
  function chatOf(params) {
    const chat = chats.get(params && params.chatId);
    if (!chat) throw new Refusal('No chat with this id.');
    return chat;
  }
  function touch(chat) {
    chat.updatedAt = now();
    changed([chat]);
  }
  function refusal() {
    return config.refuseSend ? { accepted: false, reason: config.refuseSend } : { accepted: false };
  }

  // ---- the scripted agent ----

  function thread(phase) {
    const idle = phase === 'idle';
    return { canStop: !idle, controls: idle ? 'reply' : 'steer', kind: 'chat', phase };
  }
  function entry(id, kind, text, running) {
    return { detail: '', group: 'turn', icon: kind === 'action' ? 'sparkles' : 'text', id, kind,
             status: running ? 'running' : 'completed', text };
  }
  function endTurn(chat, activityStatus) {
    const turn = turns.get(chat.id);
    if (!turn) return null;
    turns.delete(chat.id);
    for (const timer of turn.timers) clearTimeout(timer);
    delete status.progress[chat.id];
    const activity = status.activity[chat.id];
    if (activity) {
      activity.status = activityStatus;
      for (const e of activity.entries) {
        if (e.status === 'running') e.status = activityStatus;
      }
    }
    threads[chat.id] = thread('idle');
    return turn;
  }
  function startTurn(chat, message) {
    endTurn(chat, 'cancelled');
    if (!agent) return;
    const turn = { clientMessageId: message.id, timers: [] };
    turns.set(chat.id, turn);
    const entries = [];
    const activity = { clientMessageId: message.id, entries, status: 'running' };
    const reply = agent.reply.split('$text').join(message.text);
    const parts = [reply.slice(0, Math.ceil(reply.length / 3)),
                   reply.slice(0, Math.ceil((2 * reply.length) / 3)), reply];
    const plan = [];
    agent.steps.forEach((text, i) => plan.push(() => {
      for (const e of entries) e.status = 'completed';
      entries.push(entry(`step-${i + 1}`, 'action', text, true));
      status.progress[chat.id] = text;
    }));
    parts.forEach((text) => plan.push(() => {
      for (const e of entries) {
        if (e.kind === 'action') e.status = 'completed';
      }
      const last = entries[entries.length - 1];
      if (last && last.kind === 'reply') last.text = text;
      else entries.push(entry('reply', 'reply', text, true));
    }));
    const begin = () => {
      status.activity[chat.id] = activity;
      status.progress[chat.id] = 'Thinking';
      threads[chat.id] = thread('thinking');
      patched(chat);
    };
    const finish = () => {
      const at = now();
      chat.messages.push({ capturedLocalTime: at, createdAt: at, id: newId('message'),
                           role: 'assistant', text: reply, turnId: message.id });
      chat.updatedAt = at;
      chat.latestUpdateAt = at;
      chat.isUnread = true;
      endTurn(chat, 'completed');
      delete status.activity[chat.id];
      patched(chat, [chat]);
    };
    const steps = [begin, ...plan.map((step) => () => { step(); patched(chat); }), finish];
    steps.forEach((step, i) => {
      turn.timers.push(setTimeout(() => {
        if (turns.get(chat.id) === turn) step();
      }, agent.stepMs * (i + 1)));
    });
  }

  function addMessage(chat, params) {
    const at = now();
    const message = { capturedLocalTime: at, createdAt: at,
                      id: params.clientMessageId || newId('message'), role: 'user',
                      text: params.text || '' };
    chat.messages.push(message);
    touch(chat);
    startTurn(chat, message);
  }

  function send(params) {
    if ('refuseSend' in config) return refusal();
    let chat = chats.get(params.chatId);
    if (!chat) {
      const at = now();
      chat = {
        createdAt: at, engagements: [], entries: [], id: params.chatId || newId('chat'),
        isUnread: false, messages: [], textedAt: [], title: (params.text || 'New chat').slice(0, 60),
        updatedAt: at,
      };
      chats.set(chat.id, chat);
      addMessage(chat, params);
      made();
      return { accepted: true, chatId: chat.id };
    }
    addMessage(chat, params);
    return { accepted: true, chatId: chat.id };
  }

  const methods = {
    'chat.snapshot': () => {
      emit({ type: 'chat.updated', update: { chats: [], snapshot: snapshot() } });
      return null;
    },
    'chat.get': (p) => {
      if (config.failGet && (config.failGet.times === undefined || failedGets < config.failGet.times)) {
        failedGets += 1;
        throw new Refusal(config.failGet.error || 'The chat could not be read.');
      }
      return chats.get(p.chatId) || null;
    },
    'chat.activity': (p) => {
      const activity = status.activity[p.chatId];
      return activity && activity.clientMessageId.toLowerCase() === String(p.messageId).toLowerCase()
        ? activity : null;
    },
    'chat.markRead': (p) => {
      const chat = chatOf(p);
      chat.isUnread = false;
      chat.readThroughAt = p.through || now();
      touch(chat);
      return null;
    },
    'chat.save': (p) => {
      const chat = chatOf(p);
      if (p.saved) chat.savedAt = now(); else delete chat.savedAt;
      touch(chat);
      return null;
    },
    'chat.hide': (p) => {
      const chat = chatOf(p);
      if (p.hidden) chat.hiddenAt = now(); else delete chat.hiddenAt;
      touch(chat);
      return null;
    },
    'chat.send': send,
    'chat.sendWithCurrentScreen': send,
    // The edited message and every message after it give way to the new text.
    'chat.editMessage': (p) => {
      if ('refuseSend' in config) return refusal();
      const chat = chatOf(p);
      const at = chat.messages.findIndex((m) => m.id === p.messageId);
      if (at < 0) throw new Refusal('No message with this id.');
      chat.messages.splice(at);
      addMessage(chat, p);
      return { accepted: true, chatId: chat.id };
    },
    'chat.deleteMessage': (p) => {
      const chat = chatOf(p);
      chat.messages = chat.messages.filter((m) => m.id !== p.messageId);
      touch(chat);
      return null;
    },
    'chat.delete': (p) => {
      if (typeof config.refuseDelete === 'string') throw new Refusal(config.refuseDelete);
      const chat = chats.get(p.chatId);
      if (chat) {
        endTurn(chat, 'cancelled');
        chats.delete(p.chatId);
        delete threads[p.chatId];
        delete status.activity[p.chatId];
        changed([]);
      }
      return null;
    },
    'chat.search': (p) => {
      const query = (p.query || '').toLowerCase();
      return [...chats.values()]
        .filter((c) => c.title.toLowerCase().includes(query) ||
                       c.messages.some((m) => m.text.toLowerCase().includes(query)))
        .map((c) => c.id);
    },
    'chat.stop': (p) => {
      const chat = chats.get(p.chatId);
      const turn = chat && endTurn(chat, 'cancelled');
      if (!turn) return { accepted: false, reason: 'Nothing is running in this chat.' };
      patched(chat);
      return { accepted: true, clientMessageId: turn.clientMessageId };
    },
    'chat.openLink': () => null,
  };

  return {
    methods,
    Refusal,
    has: (id) => chats.has(id),
    // A suggestion's chat (kind "suggestion"), new or replaced: `chat` holds its members and
    // `entries` its revisions; its summary is pushed.
    putSuggestion(chat, entries) {
      const copy = Object.assign({ engagements: [], isUnread: true, messages: [], textedAt: [] }, chat,
                                 { entries });
      chats.set(copy.id, copy);
      revisions.set(copy.id, entries);
      threads[copy.id] = { canStop: false, controls: 'reply', kind: 'suggestion', phase: 'idle' };
      patched(copy, [copy]);
    },
    // Adds an entry to a chat's revisions, or replaces the one with the same execution id, and
    // sets its thread's phase; the summary is pushed.
    putEntry(chatId, entry, phase) {
      const chat = chats.get(chatId);
      if (!chat) return;
      const entries = revisions.get(chatId) || [];
      const at = entries.findIndex((e) => e.executionId && e.executionId === entry.executionId);
      if (at >= 0) entries[at] = entry; else entries.push(entry);
      revisions.set(chatId, entries);
      chat.entries = entries;
      chat.updatedAt = now();
      chat.latestUpdateAt = chat.updatedAt;
      if (threads[chatId]) threads[chatId] = Object.assign({}, threads[chatId], { phase });
      patched(chat, [chat]);
    },
    // Adds the chat of another person's share to the user's chats; its id, or null when no such
    // share was shared.
    importShared: (shareId) => {
      const shared = (config.shared || {})[shareId];
      if (!shared) return null;
      const copy = JSON.parse(JSON.stringify(shared));
      chats.set(copy.id, copy);
      changed([]);
      return copy.id;
    },
    ids: () => [...chats.keys()],
    titles: () => [...chats.values()].map((c) => ({ id: c.id, title: c.title })),
    whenMade: (tell) => { made = tell; },
    // "chat.stop" is scripted to go unanswered.
    holdsStop: () => !!config.holdStop,
    // A run's state in its chat's thread (a question waiting for the user, the run going on,
    // the run done), told with a patch once the app has asked for the chats (`quiet` before).
    setThread: (id, state, quiet) => {
      threads[id] = state;
      const chat = chats.get(id);
      if (!quiet && chat) patched(chat);
    },
    clear: () => {
      for (const chat of chats.values()) endTurn(chat, 'cancelled');
      chats.clear();
      for (const key of Object.keys(threads)) delete threads[key];
      status.activity = {};
      status.failures = {};
      status.progress = {};
      changed([]);
    },
  };
}

module.exports = { createChats, Refusal };
