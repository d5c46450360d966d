// The stand-in host's own state: the runtime methods answered from memory, empty at first, and
// the events that follow each change. Nothing is kept on disk; every start begins afresh.

'use strict';

function now() {
  return new Date().toISOString();
}

let counter = 0;
function newId(prefix) {
  counter += 1;
  return `${prefix}_${Date.now().toString(36)}_${counter}`;
}

class Refusal extends Error {}

function createMemory(emit) {
  const chats = new Map(); // id -> Chat
  const shares = new Map(); // shareId -> ChatShare
  let recorder = { state: 'stopped' };
  let suggestions = {
    backend: 'openai', eventThreshold: 20, maxIntervalMs: 90000, pendingEventCount: 0,
    reasoning: [], suggestions: [],
  };
  const executions = { executions: [] };
  let homeFolders = {
    assignment: 'auto', folderMode: 'auto', revision: 0,
    manual: {
      autoFiled: [], classified: {}, classifiedFor: '', declinedFolders: {}, folderOf: {},
      folders: [], sure: [],
    },
  };
  const roruz = { status: { backend: 'codex', pageCount: 0, running: false }, tree: [] };
  const privacy = {
    activity: [], alwaysProtected: [], blocked: 0, captured: 0,
    date: now().slice(0, 10), entries: [], incompleteHistory: false,
  };
  const syncedFolders = { appFolder: { files: 0, path: '' }, folders: [] };
  let workspace = { observers: {}, readGrants: [], state: 'disconnected', writeGrants: [] };
  let phone = { state: 'off' };
  let versions = { version: 'local', source: 'bundled', revision: 1, assigned: {} };
  let research = { enabled: false, revision: '1', cloud: false };
  let pairing = null;
  let recoveryCode = null;

  function summary(chat) {
    const out = {
      createdAt: chat.createdAt, engagements: [], entries: [], id: chat.id,
      isUnread: chat.isUnread, messageCount: chat.messages.length, textedAt: [],
      title: chat.title, updatedAt: chat.updatedAt,
    };
    if (chat.savedAt) out.savedAt = chat.savedAt;
    if (chat.hiddenAt) out.hiddenAt = chat.hiddenAt;
    return out;
  }
  function chatSnapshot() {
    return {
      chats: [...chats.values()].map(summary),
      status: { activity: {}, failures: {}, progress: {} },
      threads: {},
    };
  }
  function chatsChanged(changed) {
    emit({ type: 'chat.updated', update: { chats: changed, snapshot: chatSnapshot() } });
  }
  function chatOf(params) {
    const chat = chats.get(params && params.chatId);
    if (!chat) throw new Refusal('No chat with this id.');
    return chat;
  }
  function touch(chat) {
    chat.updatedAt = now();
    chatsChanged([chat]);
  }
  function send(params) {
    let chat = chats.get(params.chatId);
    if (!chat) {
      const at = now();
      chat = {
        createdAt: at, engagements: [], entries: [], id: params.chatId || newId('chat'),
        isUnread: false, messages: [], textedAt: [], title: (params.text || 'New chat').slice(0, 60),
        updatedAt: at,
      };
      chats.set(chat.id, chat);
    }
    const at = now();
    chat.messages.push({
      capturedLocalTime: at, createdAt: at, id: params.clientMessageId || newId('message'),
      role: 'user', text: params.text || '',
    });
    touch(chat);
    return { accepted: true, chatId: chat.id };
  }

  function setRecorder(state) {
    recorder = { state };
    emit({ type: 'recorder.updated', snapshot: recorder });
    return recorder;
  }
  function suggestionsChanged() {
    emit({ type: 'suggestions.updated', snapshot: suggestions });
    return suggestions;
  }
  function privacyChanged() {
    emit({ type: 'privacy.updated', snapshot: privacy });
    return privacy;
  }
  function syncedChanged() {
    emit({ type: 'syncedFolders.updated', snapshot: syncedFolders });
    return syncedFolders;
  }
  function workspaceChanged() {
    emit({ type: 'workspace.updated', snapshot: workspace });
    return workspace;
  }
  function phoneChanged(next) {
    phone = next;
    emit({ type: 'phone.updated', snapshot: phone });
    return phone;
  }
  function versionsChanged(next) {
    versions = Object.assign({}, next, { revision: versions.revision + 1 });
    emit({ type: 'versions.changed', version: versions.version, source: versions.source,
           revision: versions.revision });
    return versions;
  }
  function syncedFolder(id) {
    const folder = syncedFolders.folders.find((f) => f.id === id);
    if (!folder) throw new Refusal('No synced folder with this id.');
    return folder;
  }

  const methods = {
    'app.configure': () => ({ protocolVersion: 1 }),
    'analytics.track': () => null,
    'appFolder.add': (p) => ({ path: p.path }),
    'network.changed': (p) => {
      emit({ type: 'runtime.connection', connected: !!p.online });
      return null;
    },
    'dataApi.call': () => ({
      status: 503, contentType: 'text/plain', server: 'local-runtime',
      body: 'The stand-in host has no backend.',
    }),

    'browser.snapshot': () => ({ connection: { enabled: false, profiles: [], state: 'disabled' }, tasks: [] }),
    'browser.connect': () => ({ connection: { enabled: false, profiles: [], state: 'disabled' }, tasks: [] }),
    'browser.showTask': () => null,
    'browser.pageText': () => null,
    'browser.pageMark': () => null,

    'chat.snapshot': () => {
      emit({ type: 'chat.updated', update: { chats: [], snapshot: chatSnapshot() } });
      return null;
    },
    'chat.get': (p) => chats.get(p.chatId) || null,
    'chat.activity': () => null,
    'chat.markRead': (p) => {
      const chat = chatOf(p);
      chat.isUnread = false;
      chat.readThroughAt = now();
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
    'chat.editMessage': (p) => {
      const chat = chatOf(p);
      const message = chat.messages.find((m) => m.id === p.messageId);
      if (!message) throw new Refusal('No message with this id.');
      message.text = p.text;
      touch(chat);
      return { accepted: true, chatId: chat.id };
    },
    'chat.deleteMessage': (p) => {
      const chat = chatOf(p);
      chat.messages = chat.messages.filter((m) => m.id !== p.messageId);
      touch(chat);
      return null;
    },
    'chat.delete': (p) => {
      if (chats.delete(p.chatId)) chatsChanged([]);
      return null;
    },
    'chat.search': (p) => {
      const query = (p.query || '').toLowerCase();
      return [...chats.values()]
        .filter((c) => c.title.toLowerCase().includes(query) ||
                       c.messages.some((m) => m.text.toLowerCase().includes(query)))
        .map((c) => c.id);
    },
    'chat.stop': () => ({ accepted: false, reason: 'Nothing is running in this chat.' }),
    'chat.openLink': () => null,

    'chatShares.create': (p) => {
      chatOf(p);
      const shareId = newId('share');
      const share = { chatId: p.chatId, createdAt: now(), shareId, url: `https://share.invalid/${shareId}` };
      shares.set(shareId, share);
      return share;
    },
    'chatShares.list': (p) => [...shares.values()].filter((s) => s.chatId === p.chatId),
    'chatShares.revoke': (p) => {
      shares.delete(p.shareId);
      return null;
    },
    'chatShares.import': (p) => {
      const share = shares.get(p.shareId);
      if (!share) throw new Refusal('This chat link is not valid.');
      return { chatId: share.chatId };
    },
    'shares.create': () => {
      throw new Refusal('No artifact with this revision.');
    },
    'shares.list': () => [],
    'shares.revoke': () => null,

    'executions.snapshot': () => executions,
    'executions.feedback': () => null,
    'executions.execute': () => ({ accepted: false, reason: 'The stand-in host runs no agents.' }),
    'executions.openResult': () => null,
    'executions.answerInput': () => ({ accepted: false, reason: 'No run is waiting for an answer.' }),
    'executions.artifactPath': () => {
      throw new Refusal('No artifact with this revision.');
    },

    'homeFolders.snapshot': () => homeFolders,
    'homeFolders.act': () => {
      homeFolders = Object.assign({}, homeFolders, { revision: homeFolders.revision + 1 });
      emit({ type: 'homeFolders.updated', snapshot: homeFolders });
      return homeFolders;
    },

    'meeting.transcribe': () => null,
    'meeting.get': () => null,
    'meeting.notes.make': () => null,

    'roruz.snapshot': () => roruz,
    'roruz.getPage': () => null,
    'roruz.runNow': () => {
      emit({ type: 'roruz.updated', snapshot: roruz });
      return roruz;
    },

    'operationPointAccess.snapshot': (p) => ({
      granted: true, kind: 'none', operationPoint: p.operationPoint, required: false,
    }),
    'operationPointAccess.request': (p) => ({
      granted: true, kind: 'none', operationPoint: p.operationPoint, required: false,
    }),

    'phone.snapshot': () => phone,
    'phone.startPairing': () => phoneChanged({ state: 'pairing', code: '000000' }),
    'phone.confirm': (p) => phoneChanged({ state: 'paired', handle: p.handle }),
    'phone.cancel': () => phoneChanged({ state: 'off' }),
    'phone.disconnect': () => phoneChanged({ state: 'off' }),

    'privacy.snapshot': () => privacy,
    'privacy.setExcluded': (p) => {
      const entry = privacy.entries.find((e) => e.kind === p.kind && e.value === p.value);
      if (entry) {
        entry.excluded = p.excluded;
      } else {
        const added = { excluded: p.excluded, kind: p.kind, name: p.displayName || p.value, protected: false, value: p.value };
        if (p.applicationPath) added.applicationPath = p.applicationPath;
        privacy.entries.push(added);
      }
      return privacyChanged();
    },
    'privacy.removeEntry': (p) => {
      privacy.entries = privacy.entries.filter((e) => !(e.kind === p.kind && e.value === p.value));
      return privacyChanged();
    },

    'recorder.snapshot': () => recorder,
    'recorder.listCaptures': () => [],
    'recorder.start': () => setRecorder('recording'),
    'recorder.pause': () => setRecorder('paused'),
    'recorder.stop': () => setRecorder('stopped'),

    'research': (p) => {
      if (p.action === 'set' && typeof p.enabled === 'boolean') {
        research = { enabled: p.enabled, revision: String(Number(research.revision) + 1), cloud: p.enabled };
      }
      return research;
    },
    'session.set': () => null,
    'session.clear': () => {
      chats.clear();
      shares.clear();
      chatsChanged([]);
      return null;
    },

    'suggestions.snapshot': () => suggestions,
    'suggestions.generate': () => suggestionsChanged(),
    'suggestions.generateSlow': () => suggestionsChanged(),
    'suggestions.startMorningBrief': () => suggestionsChanged(),
    'suggestions.clear': () => {
      suggestions = Object.assign({}, suggestions, { suggestions: [], reasoning: [] });
      return suggestionsChanged();
    },
    'suggestions.justInTime': () => ({ suggestions: [] }),
    'suggestions.acceptJustInTime': () => {
      throw new Refusal('This suggestion is no longer available.');
    },
    'suggestions.closeJustInTime': () => null,
    'suggestions.setOnboarding': () => null,
    'suggestions.replayFirstRun': () => null,
    'suggestions.plant': () => null,
    'suggestions.showOnPhone': () => null,
    'suggestions.respond': () => null,
    'suggestions.close': () => null,

    'syncedFolders.snapshot': () => syncedFolders,
    'syncedFolders.add': (p) => {
      for (const path of p.paths || []) {
        if (syncedFolders.folders.some((f) => f.path === path)) continue;
        syncedFolders.folders.push({
          bytes: 0, completed: 0, files: 0, id: newId('folder'), kind: 'folder',
          name: path.split('/').filter(Boolean).pop() || path, path, pendingDeletions: 0,
          skipped: 0, state: 'synced', total: 0,
        });
      }
      return syncedChanged();
    },
    'syncedFolders.remove': (p) => {
      syncedFolder(p.id);
      syncedFolders.folders = syncedFolders.folders.filter((f) => f.id !== p.id);
      return syncedChanged();
    },
    'syncedFolders.confirmDeletions': (p) => {
      syncedFolder(p.id).pendingDeletions = 0;
      return syncedChanged();
    },

    'timeBack.ideas': () => ({ ideas: [] }),

    'vault.prepare': () => ({ pairingRequired: false }),
    'vault.pairing.start': () => {
      pairing = { code: '123456', expiresAt: Date.now() / 1000 + 600, done: false, expired: false };
      return pairing;
    },
    'vault.pairing.status': () => pairing,
    'vault.pairing.cancel': () => {
      pairing = null;
      return null;
    },
    'vault.pairing.join': () => null,
    'vault.recovery.status': () => ({ set: recoveryCode !== null }),
    'vault.recovery.create': () => {
      recoveryCode = 'RECOVERY-' + newId('code').toUpperCase();
      return { code: recoveryCode };
    },
    'vault.recovery.use': (p) => {
      if (recoveryCode === null || p.code !== recoveryCode) throw new Refusal('This recovery code is not valid.');
      return { contributed: false };
    },

    'versions.status': () => versions,
    'versions.resync': () => versions,
    'versions.check': () => ({ problems: [] }),
    'versions.choose': (p) => versionsChanged(Object.assign({}, versions, { version: p.version || 'local', source: 'chosen' })),
    'versions.save': () => versions,
    'versions.delete': () => versions,
    'versions.saveState': () => versions,
    'versions.deleteState': () => versions,

    'workspace.snapshot': () => workspace,
    'workspace.connect': () => {
      workspace = Object.assign({}, workspace, { state: 'connected', readGrants: ['calendar', 'drive', 'gmail'] });
      workspaceChanged();
      return { snapshot: workspace, state: 'connected' };
    },
    'workspace.authorizeWrite': (p) => {
      if (!workspace.writeGrants.includes(p.grant)) workspace.writeGrants.push(p.grant);
      workspaceChanged();
      return { snapshot: workspace, state: 'connected' };
    },
    'workspace.disconnect': () => {
      workspace = { observers: {}, readGrants: [], state: 'disconnected', writeGrants: [] };
      return workspaceChanged();
    },
    'workspace.sync': () => workspace,
    'workspace.authorization': () => ({ pending: false }),
  };

  // The answer to a request: {result} or {error}; undefined for a method it does not know.
  return function answer(method, params) {
    const handler = methods[method];
    if (!handler) return undefined;
    try {
      const result = handler(params || {});
      return result === null || result === undefined ? {} : { result };
    } catch (e) {
      if (e instanceof Refusal) return { ok: false, error: e.message };
      throw e;
    }
  };
}

module.exports = { createMemory };
