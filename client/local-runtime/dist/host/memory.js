// The stand-in host's own state: the runtime methods answered from memory, empty at first, and
// the events that follow each change. Only the recorder's state outlives the host, as a real
// host keeps it (whether the user turned Torvane on or off is theirs, not the process's): in
// recorder.json of the host's state folder, TORVANE_RUNTIME_STATE_DIR or
// $XDG_STATE_HOME/Torvane/runtime. Without either nothing is kept, so that a host started
// outside a home of its own (a test's) leaves nothing in the user's. Everything else begins
// afresh at every start.

'use strict';

const { createPrivacy } = require('./privacy');
const { createPage } = require('./page');

function now() {
  return new Date().toISOString();
}

const recorderStates = ['recording', 'paused', 'stopped'];

function stateFolder() {
  if (process.env.TORVANE_RUNTIME_STATE_DIR) return process.env.TORVANE_RUNTIME_STATE_DIR;
  if (process.env.XDG_STATE_HOME) return path.join(process.env.XDG_STATE_HOME, 'Torvane', 'runtime');
  return null;
}

// The recorder's state the last host left, when there is one and it is one of the states.
function savedRecorderState() {
  const folder = stateFolder();
  if (!folder) return null;
  try {
    const saved = JSON.parse(fs.readFileSync(path.join(folder, 'recorder.json'), 'utf8'));
    return saved && recorderStates.includes(saved.state) ? saved.state : null;
  } catch (error) {
    return null;
  }
}

// Written whole beside the file and renamed over it, so that a host ended mid-write leaves the
// last state, never half of one.
function saveRecorderState(state) {
  const folder = stateFolder();
  if (!folder) return;
  try {
    fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
    const file = path.join(folder, 'recorder.json');
    const temporary = `${file}.${process.pid}.tmp`;
    fs.writeFileSync(temporary, JSON.stringify({ state }) + '\n', { mode: 0o600 });
    fs.renameSync(temporary, file);
  } catch (error) {
    process.stderr.write(`local-runtime: the recorder's state could not be kept: ${error.message}\n`);
  }
}

let counter = 0;
function newId(prefix) {
  counter += 1;
  return `${prefix}_${Date.now().toString(36)}_${counter}`;
}

const fs = require('fs');
const os = require('os');
const path = require('path');
const { createChats, Refusal } = require('./chats');
const { createRuns, Delayed } = require('./runs');
const { createFolders } = require('./folders');
const { createSettings } = require('./settings');
const { createSuggestions } = require('./suggestions');
const { createMeetings } = require('./meetings');
const { createSharing } = require('./sharing');
const { createVersions } = require('./versions');

// "appFolder.add": a copy of the local file in the app folder (~/Torvane), in a folder of its own
// under attachments/, answered with the copy's path inside the app folder. Only an absolute path
// of a regular file is taken; the copy's name is kept to one line and never hidden, so that the
// path always reads back from the message's attachment line.
function addToAppFolder(params) {
  const source = params && params.path;
  if (typeof source !== 'string' || !path.isAbsolute(source)) {
    throw new Refusal('The file path must be absolute.');
  }
  let stat;
  try {
    stat = fs.statSync(source);
  } catch (e) {
    throw new Refusal('No file at this path.');
  }
  if (!stat.isFile()) throw new Refusal('Only files can be attached.');
  const name = path.basename(source).replace(/[\u0000-\u001f\u007f/]/g, '_').replace(/^\.+/, '_') || 'file';
  const relative = `attachments/${newId('file')}/${name}`;
  const target = path.join(os.homedir(), 'Torvane', relative);
  try {
    fs.mkdirSync(path.dirname(target), { recursive: true });
    fs.copyFileSync(source, target);
  } catch (e) {
    throw new Refusal(`The file could not be copied: ${e.message}`);
  }
  return { path: relative };
}

// Eight random digits, as pairing codes are.
function pairingDigits() {
  let out = '';
  for (let i = 0; i < 8; i += 1) out += String(Math.floor(Math.random() * 10));
  return out;
}

// A backend reply of "dataApi.call".
function reply(status, body) {
  if (body === undefined) {
    return { status, contentType: 'text/plain', server: 'local-runtime', body: '' };
  }
  return { status, contentType: 'application/json', server: 'local-runtime', body: JSON.stringify(body) };
}

function createMemory(emit, scenario, options) {
  scenario = scenario || {};
  options = options || {};
  const chats = createChats(emit, now, newId, scenario.chat);
  const sharing = createSharing(now, newId, chats, scenario.runs);
  // The recorder, its background captures and the knowledge wiki ({tree, pages by path}) may
  // start from the scenario.
  const recorderAtStart = scenario.recorder || {};
  let recorder = { state: recorderAtStart.state || savedRecorderState() || 'stopped' };
  let captures = recorderAtStart.captures || [];
  const runs = createRuns(emit, now, scenario.runs, { setThread: chats.setThread });
  const suggestions = createSuggestions(emit, now, newId, chats, runs, scenario, options);
  // A person's own machine proposes folders for the chats in Other by the words of their titles.
  const folderConfig = Object.assign(
    options.standalone ? { suggest: { rule: 'titleWord', sure: 'none' } } : {},
    scenario.homeFolders || {});
  const folders = createFolders(emit, newId, () => chats.ids(), folderConfig, () => chats.titles());
  chats.whenMade(() => folders.chatMade());
  const wiki = scenario.roruz || {};
  const pages = wiki.pages || {};
  const roruz = {
    status: { backend: 'codex', pageCount: Object.keys(pages).length, running: false },
    tree: wiki.tree || [],
  };
  const privacy = createPrivacy(emit, scenario, now().slice(0, 10));
  const page = createPage(emit, scenario, options.journal || (() => {}));
  const settings = createSettings(emit, scenario, now, newId, Refusal);
  const meetings = createMeetings(emit, scenario, options.journal || (() => {}),
                                  { standalone: options.standalone });
  const versions = createVersions(emit, scenario, now, Refusal);
  // The consent, and how many more reads the key rotation that a turn-off starts lasts.
  const { rotating: rotatingAtStart, ...consentAtStart } = scenario.research || {};
  let research = Object.assign({ enabled: false, revision: '1', cloud: false }, consentAtStart);
  const rotationReads = scenario.rotationReads === undefined ? 1 : scenario.rotationReads;
  let rotating = rotatingAtStart ? rotationReads : 0;
  // The workspace on this machine: locked until it is joined or recovered.
  const vault = Object.assign({ pairingRequired: false, joinCode: '24681357', recoveryCode: null,
                                contributed: false }, scenario.vault || {});
  let locked = !!vault.pairingRequired;
  let pairing = null;
  let recoveryCode = vault.recoveryCode;
  // The backend's invites: codes that may be redeemed (each once) and the account's access.
  const invites = Object.assign({ codes: ['TORVANE-INVITE'], access: false, remaining: 3 }, scenario.invites || {});
  const redeemed = new Set();
  let access = !!invites.access;

  // With the stand-in identity provider's access file, a redemption is what lets its tokens
  // carry the access claim (the run command names the file; nobody else writes it).
  function grantAccess() {
    const file = process.env.TORVANE_STANDIN_ACCESS_FILE;
    if (file) {
      fs.writeFileSync(file, 'granted\n', { mode: 0o600 });
    }
  }

  const backend = {
    'invites/claim': () => reply(200, { access }),
    'invites/redeem': (body) => {
      const code = (body && body.code) || '';
      if (!code) return reply(400, { detail: 'Enter an invite code.' });
      if (redeemed.has(code)) return reply(409, { detail: 'This invite code has already been used.' });
      if (!invites.codes.includes(code)) return reply(403, { detail: 'This invite code is not valid.' });
      redeemed.add(code);
      access = true;
      grantAccess();
      return reply(200, {});
    },
    'invites/heard-from': (body) => (body && body.answer ? reply(204) : reply(400, { detail: 'Choose an answer.' })),
    'invites': () => reply(200, { remaining: invites.remaining, url: 'https://torvane.invalid/i/stand-in' }),
    'auth/sign-out': () => reply(204),
  };

  function setRecorder(state) {
    recorder = { state };
    saveRecorderState(state);
    emit({ type: 'recorder.updated', snapshot: recorder });
    return recorder;
  }

  const methods = {
    'app.configure': () => ({ protocolVersion: 1 }),
    'analytics.track': () => null,
    'appFolder.add': addToAppFolder,
    'network.changed': (p) => {
      emit({ type: 'runtime.connection', connected: !!p.online });
      return null;
    },
    'dataApi.call': (p) => {
      if (!p.token || !p.deviceId) return reply(401, { detail: 'Sign in again to continue.' });
      const handler = backend[p.path];
      return handler ? handler(p.body) : reply(404, { detail: 'Not found.' });
    },

    ...meetings.methods,

    'roruz.snapshot': () => roruz,
    'roruz.getPage': (p) => pages[p.path] || null,
    'roruz.runNow': () => {
      emit({ type: 'roruz.updated', snapshot: roruz });
      return roruz;
    },

    ...settings.methods,

    ...privacy.methods,
    ...page.methods,

    'recorder.snapshot': () => recorder,
    'recorder.listCaptures': () => captures,
    // The captures the recorder has from now on, as when it takes new ones ({captures: [...]}).
    'test.recorder.setCaptures': (p) => {
      captures = p.captures || [];
    },
    'recorder.start': () => setRecorder('recording'),
    'recorder.pause': () => setRecorder('paused'),
    'recorder.stop': () => setRecorder('stopped'),

    'research': (p) => {
      if (p.action === 'set' && typeof p.enabled === 'boolean') {
        // Turning contribution off re-encrypts the workspace under new keys.
        rotating = p.enabled ? 0 : rotationReads;
        research = { enabled: p.enabled, revision: String(Number(research.revision) + 1), cloud: research.cloud };
      } else if (rotating > 0) {
        rotating -= 1;
      }
      const out = Object.assign({}, research);
      if (rotating > 0) out.rotating = true;
      return out;
    },
    'session.set': () => {
      suggestions.sessionSet();
      folders.announce();
      meetings.announce();
      return null;
    },
    'session.clear': () => {
      suggestions.clear();
      runs.clear();
      chats.clear();
      sharing.clear();
      return null;
    },

    'suggestions.setOnboarding': () => null,

    'vault.prepare': () => ({ pairingRequired: locked }),
    'vault.pairing.start': () => {
      pairing = { code: pairingDigits(), expiresAt: Date.now() / 1000 + 300, done: false, expired: false };
      return pairing;
    },
    'vault.pairing.status': () => pairing,
    'vault.pairing.cancel': () => {
      pairing = null;
      return null;
    },
    // Joined with the code another machine shows: one offered here (the other side of the
    // pairing), or the scenario's code of a machine elsewhere.
    'vault.pairing.join': (p) => {
      if (pairing && !pairing.done && p.code === pairing.code) {
        pairing = Object.assign({}, pairing, { done: true });
      } else if (p.code !== vault.joinCode) {
        throw new Refusal('This pairing code is not valid.');
      }
      locked = false;
      return null;
    },
    'vault.recovery.status': () => ({ set: !!recoveryCode }),
    'vault.recovery.create': () => {
      recoveryCode = 'RC-' + pairingDigits() + '-' + pairingDigits();
      return { code: recoveryCode };
    },
    'vault.recovery.use': (p) => {
      if (!recoveryCode || p.code !== recoveryCode) throw new Refusal('This recovery code is not valid.');
      locked = false;
      return { contributed: !!vault.contributed };
    },

    ...versions.methods,

  };

  Object.assign(methods, chats.methods, runs.methods, folders.methods, suggestions.methods,
                sharing.methods);

  // The answer to a request: {result} or {error}, with {delayMs} when it is held back that
  // long; undefined for a method it does not know, null for a request left unanswered.
  return function answer(method, params) {
    if (method === 'chat.stop' && chats.holdsStop()) return null;
    if (method === 'homeFolders.act' && folders.holdsAct()) return null;
    const handler = methods[method];
    if (!handler) return undefined;
    try {
      const result = handler(params || {});
      // Held: done, but answered only at "test.release".
      if (meetings.holds(method) || page.holds(method)) return { hold: true };
      if (result instanceof Delayed) return { result: result.result, delayMs: result.ms };
      return result === null || result === undefined ? {} : { result };
    } catch (e) {
      if (e instanceof Refusal || e instanceof privacy.Refusal || e instanceof meetings.Refusal) {
        return { ok: false, error: e.message };
      }
      throw e;
    }
  };
}

module.exports = { createMemory };
