// The stand-in host's chat folders: "homeFolders.snapshot" and "homeFolders.act" answered from
// memory, every change raising the state's revision by one and followed by a
// "homeFolders.updated" event with the whole state, and sort runs that step through their
// progress (starting, proposing, filing) on a timer, so that a person running the app sees a
// run move. The state is pushed when a session is set, since the folders are the user's.
//
// The scenario's "homeFolders" section (all optional):
//   "snapshot":     the folder state at start (a HomeFoldersSnapshot; "revision" from 0).
//   "refuseAct":    a reason: every "homeFolders.act" is refused with it and changes nothing.
//   "holdAct":      true: every "homeFolders.act" is left unanswered and changes nothing.
//   "failSnapshot": a reason: every "homeFolders.snapshot" is refused with it.
//   "chats":        [chat id, ...]: the chats a sort run files (the host's chats when absent).
//   "proposals":    [folder name, ...]: the folders a whole-book run proposes (Work, Personal).
//   "failSort":     {"failure": "noChats" | ..., "message": "...", "runs": [n, ...]}: every
//                   run (or only the runs of those numbers, counted from 1, so that a retry
//                   goes through) fails so after its first step.
//   "stepMs":       the time between a run's steps (default 300).
//   "suggest":      {"rule": "titleWord", "sure": "all" | "none" | [chat id, ...]}: whenever a
//                   chat is made or the folders change, each chat in no folder of the book in
//                   force gets the first folder whose name is a word of its title as its
//                   proposal (none when no name is), "sure" for the chats the scenario says,
//                   and the book's "classifiedFor" becomes its folders' signature. Without a
//                   scenario the host does so with "sure": "none"; with one only when asked.
// "test.homeFolders.announce" pushes the current state.

'use strict';

const { Refusal } = require('./chats');

function copy(value) {
  return JSON.parse(JSON.stringify(value));
}

function emptyBook() {
  return { autoFiled: [], classified: {}, classifiedFor: '', declinedFolders: {}, folderOf: {},
           folders: [], sure: [] };
}

// Whole seconds with "Z", as the host writes a run's time.
function stamp() {
  return new Date().toISOString().replace(/\.\d+Z$/, 'Z');
}

// The folder set's signature as the app forms it: each folder as id "=" name "=" description,
// sorted by code point (UTF-8 bytes sort so) and joined with "|".
function signature(folders) {
  return folders.map((f) => `${f.id}=${f.name}=${f.description === undefined ? '' : f.description}`)
    .sort((a, b) => Buffer.compare(Buffer.from(a, 'utf8'), Buffer.from(b, 'utf8')))
    .join('|');
}

// The words of a title, in lower case.
function words(title) {
  return String(title || '').toLowerCase().split(/[^\p{L}\p{N}]+/u).filter((w) => w !== '');
}

function createFolders(emit, newId, chatIds, config, chatTitles) {
  config = config || {};
  const stepMs = config.stepMs === undefined ? 300 : config.stepMs;
  let state = Object.assign({ assignment: 'auto', folderMode: 'manual', manual: emptyBook() },
                            copy(config.snapshot || {}));
  state.revision = state.revision || 0;
  propose();
  let run = null; // {timers, before} of the sort under way
  let runs = 0;

  function changed() {
    propose();
    state.revision += 1;
    emit({ type: 'homeFolders.updated', snapshot: copy(state) });
  }

  // The proposals for the chats in no folder, made afresh for the present folders.
  function propose() {
    const rule = config.suggest;
    if (!rule || !chatTitles) return;
    const b = book();
    const sureOf = (id) => rule.sure === 'all' || (Array.isArray(rule.sure) && rule.sure.includes(id));
    b.classified = {};
    b.sure = [];
    for (const { id, title } of chatTitles()) {
      if (id in b.folderOf) continue;
      const said = words(title);
      const folder = b.folders.find((f) => words(f.name).some((w) => said.includes(w)));
      if (!folder) continue;
      b.classified[id] = folder.id;
      if (sureOf(id)) b.sure.push(id);
    }
    b.classifiedFor = signature(b.folders);
  }
  function bookKey() {
    return state.folderMode === 'auto' ? 'auto' : 'manual';
  }
  function book() {
    const key = bookKey();
    if (!state[key]) state[key] = emptyBook();
    return state[key];
  }
  function folderOf(b, id) {
    return b.folders.find((f) => f.id === id);
  }

  // The local effect of each action, as the app applies it.
  const apply = {
    createFolder(a) {
      const b = book();
      if (folderOf(b, a.folder.id)) return;
      const same = b.folders.find((f) => f.name.toLowerCase() === a.folder.name.toLowerCase());
      if (same) {
        if (a.chatId) b.folderOf[a.chatId] = same.id;
        return;
      }
      b.folders.push(copy(a.folder));
      if (a.chatId) b.folderOf[a.chatId] = a.folder.id;
    },
    renameFolder(a) {
      const f = folderOf(book(), a.folderId);
      if (f) f.name = a.name;
    },
    describeFolder(a) {
      const f = folderOf(book(), a.folderId);
      if (!f) return;
      if (a.description === undefined) delete f.description;
      else f.description = a.description;
    },
    recolorFolder(a) {
      const f = folderOf(book(), a.folderId);
      if (f) f.color = a.color;
    },
    removeFolder(a) {
      const b = book();
      b.folders = b.folders.filter((f) => f.id !== a.folderId);
      for (const map of [b.folderOf, b.declinedFolders]) {
        for (const [chat, id] of Object.entries(map)) if (id === a.folderId) delete map[chat];
      }
    },
    orderFolders(a) {
      const b = book();
      const at = new Map();
      a.folderIds.forEach((id, i) => { if (!at.has(id)) at.set(id, i); });
      const listed = b.folders.filter((f) => at.has(f.id)).sort((x, y) => at.get(x.id) - at.get(y.id));
      b.folders = listed.concat(b.folders.filter((f) => !at.has(f.id)));
    },
    fileChat(a) {
      const b = book();
      if (a.folderId === undefined) delete b.folderOf[a.chatId];
      else if (folderOf(b, a.folderId)) b.folderOf[a.chatId] = a.folderId;
    },
    declineFolder(a) {
      book().declinedFolders[a.chatId] = a.folderId;
    },
    setEnabled(a) { state.enabled = !!a.enabled; },
    setAssignment(a) { state.assignment = a.assignment; },
    setFolderMode(a) { state.folderMode = a.folderMode; },
    startSort(a) { startSort(a.kind); },
    undoSort() {
      if (run) {
        stopRun();
        state.manual = run.before.manual;
        if (run.before.auto) state.auto = run.before.auto; else delete state.auto;
        state.folderMode = run.before.folderMode;
        run = null;
      }
      delete state.sort;
    },
    dismissSort() {
      stopRun();
      run = null;
      delete state.sort;
    },
  };

  function stopRun() {
    if (run) for (const t of run.timers) clearTimeout(t);
  }

  // The steps of a run, one per tick: starting, proposing (whole-book runs, one folder a tick),
  // filing each chat,
  // then done with its summary, or failed after the first step when the scenario says so.
  function startSort(kind) {
    if (state.enabled === false) return;
    if (state.sort && state.sort.phase === 'running') return;
    runs += 1;
    if (kind === 'firstRun') state.assignment = 'auto';
    const whole = kind !== 'unfiled';
    const before = copy({ manual: state.manual, auto: state.auto, folderMode: state.folderMode });
    const source = whole ? null : book();
    const all = config.chats || chatIds();
    const chats = whole ? all : all.filter((c) => !(c in source.folderOf));
    const names = config.proposals || ['Work', 'Personal'];
    const sort = { done: 0, found: [], id: newId('sort'), kind, phase: 'running', progress: 0.03,
                   step: 'starting', total: 0 };
    state.sort = sort;
    const steps = [];
    const fails = config.failSort &&
      (!config.failSort.runs || config.failSort.runs.includes(runs));
    if (fails) {
      steps.push(() => {
        sort.phase = 'failed';
        sort.failure = config.failSort.failure || 'failed';
        if (config.failSort.message) sort.message = config.failSort.message;
      });
    } else if (whole) {
      const target = emptyBook();
      const proposed = names.map((name, i) => ({ color: [5, 3, 1, 6][i % 4], id: newId('folder'), name }));
      // The folders come one at a time while the progress stays in the proposing band (from
      // 0.12 to below 0.6), so the app's chips come in one by one and its bar creeps.
      proposed.forEach((folder, i) => steps.push(() => {
        sort.step = 'proposing';
        sort.total = chats.length;
        sort.progress = 0.2 + 0.35 * (i / Math.max(proposed.length, 1));
        target.folders.push(folder);
        sort.found = copy(target.folders);
      }));
      chats.forEach((chat, i) => steps.push(() => {
        sort.step = 'filing';
        sort.done = i + 1;
        sort.progress = 0.6 + 0.4 * ((i + 1) / Math.max(chats.length, 1));
        target.folderOf[chat] = target.folders[i % target.folders.length].id;
        target.autoFiled.push(chat);
      }));
      steps.push(() => {
        target.ranAt = stamp();
        state.auto = target;
        state.folderMode = 'auto';
        sort.phase = 'done';
        sort.progress = 1;
        sort.summary = { chats: chats.length, folders: Math.min(names.length, chats.length), unfiled: 0 };
      });
    } else {
      steps.push(() => {
        if (source.folders.length === 0) {
          sort.phase = 'failed';
          sort.failure = 'noFolders';
        }
      });
      chats.forEach((chat, i) => steps.push(() => {
        if (sort.phase !== 'running') return;
        sort.step = 'filingUnfiled';
        sort.total = chats.length;
        sort.done = i + 1;
        sort.progress = (i + 1) / chats.length;
        source.folderOf[chat] = source.folders[0].id;
      }));
      steps.push(() => {
        if (sort.phase !== 'running') return;
        sort.phase = 'done';
        sort.progress = 1;
        sort.summary = { chats: chats.length, folders: chats.length ? 1 : 0, unfiled: 0 };
      });
    }
    const timers = [];
    run = { timers, before };
    steps.forEach((step, i) => timers.push(setTimeout(() => {
      if (state.sort !== sort || (sort.phase !== 'running')) return;
      step();
      changed();
    }, stepMs * (i + 1))));
  }

  const methods = {
    'homeFolders.snapshot': () => {
      if (config.failSnapshot !== undefined) throw new Refusal(config.failSnapshot);
      return copy(state);
    },
    'homeFolders.act': (p) => {
      if (config.refuseAct !== undefined) throw new Refusal(config.refuseAct);
      for (const a of (p && p.actions) || []) {
        const handler = apply[a && a.type];
        if (!handler) throw new Refusal(`Unknown folder action: ${a && a.type}`);
      }
      for (const a of p.actions) apply[a.type](a);
      changed();
      return copy(state);
    },
    'test.homeFolders.announce': () => {
      emit({ type: 'homeFolders.updated', snapshot: copy(state) });
      return null;
    },
  };

  return {
    methods,
    // "homeFolders.act" is scripted to go unanswered.
    holdsAct: () => !!config.holdAct,
    announce: () => emit({ type: 'homeFolders.updated', snapshot: copy(state) }),
    // A chat was made: the proposals are made again and the state is pushed.
    chatMade: () => { if (config.suggest) changed(); },
    runs: () => runs,
  };
}

module.exports = { createFolders, signature };
