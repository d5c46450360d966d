// The stand-in host's settings state: the Google Workspace connection, the phone pairing, the
// synced folders with the app folder, and the time-back ideas, with the events that follow each
// change. A scenario may give the state at start and how consents go:
//
//   "workspace": {"snapshot": {...},            the connection at start
//                 "consent": "browser",         connects and write grants wait for the user to
//                                               finish in the browser ("test.workspace.finish"),
//                                               else they are granted at once
//                 "authorizationError": "..."}  what "workspace.authorization" reports once
//                                               nothing is pending
//   "phone":      {"number": "...", "snapshot": {...}}   the number to text and the state
//   "syncedFolders": {"folders": [...], "appFolder": {...}}
//   "timeBack":   {"ideas": [...]}
//
// Test methods: "test.workspace.finish" (the browser consents end: every pending grant is given,
// a whole-account consent connects; with {"refuse": true} they end without a grant),
// "test.phone.text" ({"handle"}: a phone texted the code), "test.phone.set" ({"snapshot",
// "quiet"}: the pairing as the host now has it, pushed unless quiet), "test.syncedFolders.set"
// ({"snapshot"}: the list as the host now has it, pushed).

'use strict';

const os = require('os');
const path = require('path');

function createSettings(emit, scenario, now, newId, Refusal) {
  const config = scenario.workspace || {};
  let workspace = Object.assign(
    { observers: {}, readGrants: [], state: 'disconnected', writeGrants: [] }, config.snapshot || {});
  const consent = { account: false, read: new Set(), write: new Set() };

  const phoneConfig = scenario.phone || {};
  const number = phoneConfig.number === undefined ? '+1 555 0100' : phoneConfig.number;
  let phone = Object.assign({ state: 'off' }, number ? { number } : {}, phoneConfig.snapshot || {});

  const folderConfig = scenario.syncedFolders || {};
  let syncedFolders = {
    appFolder: Object.assign({ files: 0, path: path.join(os.homedir(), 'Torvane') },
                             folderConfig.appFolder || {}),
    folders: folderConfig.folders || [],
  };
  const ideas = (scenario.timeBack && scenario.timeBack.ideas) || [];

  function workspaceChanged() {
    emit({ type: 'workspace.updated', snapshot: workspace });
    return workspace;
  }
  function grant(list, value) {
    return list.includes(value) ? list : list.concat([value]);
  }
  function pending() {
    return consent.account || consent.read.size > 0 || consent.write.size > 0;
  }
  function browser() {
    return config.consent === 'browser';
  }

  function phoneChanged(next) {
    phone = Object.assign(number ? { number } : {}, next);
    emit({ type: 'phone.updated', snapshot: phone });
    return phone;
  }
  function syncedChanged() {
    emit({ type: 'syncedFolders.updated', snapshot: syncedFolders });
    return syncedFolders;
  }
  function syncedFolder(id) {
    const folder = syncedFolders.folders.find((f) => f.id === id);
    if (!folder) throw new Refusal('No synced folder with this id.');
    return folder;
  }

  const methods = {
    'workspace.snapshot': () => workspace,
    'workspace.connect': (p) => {
      if (browser()) {
        if (p.observer) consent.read.add(p.observer); else consent.account = true;
        return { snapshot: workspace, state: 'authorization_started' };
      }
      const readGrants = p.observer ? grant(workspace.readGrants, p.observer)
        : ['gmail', 'drive', 'calendar'];
      workspace = Object.assign({}, workspace, { state: 'connected', readGrants });
      workspaceChanged();
      return { snapshot: workspace, state: 'connected' };
    },
    'workspace.authorizeWrite': (p) => {
      if (browser()) {
        consent.write.add(p.grant);
        return { snapshot: workspace, state: 'authorization_started' };
      }
      workspace = Object.assign({}, workspace, { writeGrants: grant(workspace.writeGrants, p.grant) });
      workspaceChanged();
      return { snapshot: workspace, state: 'connected' };
    },
    'workspace.disconnect': () => {
      workspace = { observers: {}, readGrants: [], state: 'disconnected', writeGrants: [] };
      consent.read.clear();
      consent.write.clear();
      return workspaceChanged();
    },
    'workspace.sync': () => {
      const observers = {};
      for (const o of workspace.readGrants) observers[o] = { lastSyncAt: now() };
      workspace = Object.assign({}, workspace, { observers });
      return workspaceChanged();
    },
    'workspace.authorization': () => {
      const out = { pending: pending() };
      if (!out.pending && config.authorizationError) out.error = config.authorizationError;
      return out;
    },
    'test.workspace.finish': (p) => {
      if (!p.refuse) {
        let readGrants = workspace.readGrants;
        for (const o of consent.read) readGrants = grant(readGrants, o);
        if (consent.account) readGrants = ['gmail', 'drive', 'calendar'];
        let writeGrants = workspace.writeGrants;
        for (const g of consent.write) writeGrants = grant(writeGrants, g);
        const state = consent.account || readGrants.length > 0 ? 'connected' : workspace.state;
        workspace = Object.assign({}, workspace, { readGrants, writeGrants, state });
      }
      consent.account = false;
      consent.read.clear();
      consent.write.clear();
      workspaceChanged();
      return null;
    },

    'phone.snapshot': () => phone,
    'phone.startPairing': () => phoneChanged({
      state: 'pairing', code: '482913', token: newId('pair'),
      expiresAt: new Date(Date.now() + 600000).toISOString(),
    }),
    'test.phone.text': (p) => phoneChanged({ state: 'confirm', handle: p.handle }),
    'test.phone.set': (p) => {
      if (p.quiet) {
        phone = Object.assign(number ? { number } : {}, p.snapshot);
        return phone;
      }
      return phoneChanged(p.snapshot);
    },
    'phone.confirm': (p) => {
      if (phone.state !== 'confirm' && phone.state !== 'connecting') {
        throw new Refusal('No phone is waiting to connect.');
      }
      // Only the phone that texted the code is confirmed.
      if (phone.handle !== undefined && p.handle !== phone.handle) {
        throw new Refusal('This phone did not text the code.');
      }
      return phoneChanged({ state: 'paired', handle: p.handle });
    },
    'phone.cancel': () => phoneChanged({ state: 'off' }),
    'phone.disconnect': () => phoneChanged({ state: 'off' }),

    'syncedFolders.snapshot': () => syncedFolders,
    'syncedFolders.add': (p) => {
      for (const folderPath of p.paths || []) {
        if (syncedFolders.folders.some((f) => f.path === folderPath)) continue;
        syncedFolders.folders.push({
          bytes: 0, completed: 0, files: 0, id: newId('folder'), kind: 'folder',
          name: folderPath.split('/').filter(Boolean).pop() || folderPath, path: folderPath,
          skipped: 0, state: 'synced', syncedAt: now(), total: 0,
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
      const folder = syncedFolder(p.id);
      delete folder.pendingDeletions;
      return syncedChanged();
    },
    'test.syncedFolders.set': (p) => {
      syncedFolders = p.snapshot;
      syncedChanged();
      return null;
    },

    'timeBack.ideas': () => ({ ideas }),
  };

  return { methods };
}

module.exports = { createSettings };
