// The stand-in host's versions of its own behaviour: which workers of its three modules run with
// which settings, which data they start from and which app flags they set, with the data states
// and the switch that restarts the host's work. Every method but "versions.check" answers the
// whole status. A scenario may give any part of it under "versions":
//
//   "versions": {
//     "version": "default", "source": "default", "arm": "b",   what runs now and who chose it
//     "assigned": {"version", "syncedAt"},                      the analytics service's assignment
//     "versions": [...], "modules": {...}, "parts": [...], "ownFiles": [...], "flagInfo": [...],
//     "state": {...}, "work": [...], "pick": {...}, "removable": [...], "file": "...",
//     "problems": [...],
//     "checks": [{"module", "worker", "flag", "value", "problem"}],   "versions.check" answers
//                        the problem of every rule the draft meets: it runs the worker of the
//                        module, or sets the flag to the value (each given part must hold)
//     "restartReads": 2,    how many reads after a switch to other data still say restarting
//                           (the version that ran is named until the host is back);
//     "failingRead": 1      which of them fails instead (0: none)
//   }
//
// Without a section the host shows a person's own machine with a bit of everything: built-in and
// saved versions, a version that cannot run, a saved version to remove, workers with settings,
// a data part and other files, a flag, saved snapshots and work that a switch stops.

'use strict';

const namePattern = /^[A-Za-z0-9][A-Za-z0-9_-]{0,40}$/;

function defaults(now) {
  return {
    version: 'default',
    source: 'posthog',
    assigned: { version: 'default', syncedAt: now() },
    versions: [
      {
        name: 'default', description: 'What runs unless someone picks another version.',
        roruz: { planner: {}, gardener: {} }, suggestions: { spotter: {}, brief: {} },
        meetings: { notes: {} }, mine: false, problems: [],
      },
      {
        name: 'eager', description: 'Suggests more often, from its own copy of the data.',
        roruz: { planner: { depth: '3' } }, suggestions: { spotter: { pace: 'eager' } },
        meetings: { notes: { style: 'full' } }, state: 'current',
        flags: { justInTimeShows: 'window' }, mine: false, problems: [],
      },
      {
        name: 'monday-try', description: 'Starts from Monday\u2019s snapshot.',
        roruz: { planner: { wiki: 'write' } }, suggestions: { spotter: {} }, meetings: {},
        state: 'saved:monday', flags: {}, mine: true, problems: [],
      },
      {
        name: 'legacy', description: 'The planner of the first release.',
        roruz: { 'old-planner': {} }, suggestions: {}, meetings: {}, mine: false,
        problems: ['Its worker \u201cold-planner\u201d is no longer in this build.'],
      },
    ],
    modules: {
      roruz: {
        summary: 'Keeps the wiki of what you work on.',
        workers: [
          {
            name: 'planner', description: 'Plans which pages to write next.',
            settings: [
              { name: 'depth', description: 'How many steps ahead it plans.', values: ['2', '1', '3'] },
              { name: 'wiki', description: 'How it uses the wiki.', values: ['read', 'write'] },
            ],
          },
          {
            name: 'gardener', description: 'Tidies pages that grew long.',
            settings: [{ name: 'wiki', description: 'How it uses the wiki.', values: ['write'] }],
          },
        ],
      },
      suggestions: {
        summary: 'Offers help where you work.',
        workers: [
          {
            name: 'spotter', description: 'Notices moments to help.',
            settings: [{ name: 'pace', description: 'How often it speaks up.', values: ['normal', 'eager', 'calm'] }],
          },
          {
            name: 'brief', description: 'Writes the morning brief.',
            settings: [{ name: 'wiki', description: 'How it uses the wiki.', values: ['read'] }],
          },
        ],
      },
      meetings: {
        summary: 'Writes notes of your meetings.',
        workers: [
          {
            name: 'notes', description: 'Writes the notes.',
            settings: [{ name: 'style', description: 'How long the notes are.', values: ['short', 'full'] }],
          },
          { name: 'transcript', description: 'Keeps the whole transcript.', settings: [] },
        ],
      },
    },
    parts: [
      { name: 'wiki', about: 'The wiki\u2019s pages.', files: ['wiki/'], writers: 'one at a time' },
    ],
    ownFiles: [{ about: 'Caches any version rebuilds.', paths: ['cache/', 'index.db'] }],
    flagInfo: [
      { name: 'justInTimeShows', description: 'Where a just-in-time suggestion shows.', values: ['list', 'window'] },
    ],
    state: { active: 'main', saved: ['monday'], holds: [], owned: ['monday-try'] },
    work: [{ chatId: 'chat_sorting', token: 'work_sort_1', label: 'Sorting your folders' }],
    removable: [{ name: 'old-try', problem: 'It was saved by an older build and can\u2019t be read.' }],
    problems: [],
  };
}

function createVersions(emit, scenario, now, Refusal) {
  const config = scenario.versions || {};
  const state = Object.assign(defaults(now), config);
  delete state.checks;
  delete state.restartReads;
  delete state.failingRead;
  const checks = config.checks || [];
  const restartReads = config.restartReads === undefined ? 2 : config.restartReads;
  const failingRead = config.failingRead === undefined ? 1 : config.failingRead;
  let revision = 1;
  // Reads after a switch that still find the host restarting, counted down; the read numbered
  // `failingRead` of them fails.
  let restart = null;

  function find(name) {
    return state.versions.find((v) => v.name === name);
  }
  function running() {
    return find(state.version);
  }
  function states() {
    return state.state || { active: 'main', saved: [], holds: [], owned: [] };
  }
  // The typed flags of the running version: its value of each flag the app knows, else the
  // flag's default.
  function flags() {
    const version = running();
    const info = (state.flagInfo || []).find((f) => f.name === 'justInTimeShows');
    const value = (version && version.flags && version.flags.justInTimeShows) ||
      (info && info.values[0]) || 'list';
    return { justInTimeShows: value === 'window' ? 'window' : 'list' };
  }
  function status() {
    const out = Object.assign({}, state, { revision, flags: flags() });
    if (restart) {
      out.state = Object.assign({}, states(), { restarting: true });
    }
    return out;
  }
  function changed() {
    revision += 1;
    emit({ type: 'versions.changed', version: state.version, source: state.source,
           revision, flags: flags() });
    return status();
  }
  function finishRestart() {
    const { apply } = restart;
    restart = null;
    apply();
    changed();
  }
  function checkName(name, what) {
    if (typeof name !== 'string' || !namePattern.test(name)) {
      throw new Refusal(`A ${what} name is a letter or digit, then up to 40 letters, digits, dashes or underscores.`);
    }
  }

  // The data a version uses: its own when it starts from a state of its own, else the main data.
  function dataOf(name) {
    const version = find(name);
    return version && version.state !== undefined ? `version/${name}` : 'main';
  }

  const methods = {
    'versions.status': () => {
      if (!restart) return status();
      restart.reads += 1;
      const read = restart.reads;
      if (read === failingRead) {
        if (read >= restart.until) finishRestart();
        throw new Refusal('The local runtime is restarting.');
      }
      const answer = status();
      if (read >= restart.until) finishRestart();
      return answer;
    },
    'versions.resync': () => {
      state.assigned = Object.assign({}, state.assigned, { syncedAt: now() });
      return changed();
    },
    'versions.check': (p) => {
      const draft = (p && p.version) || {};
      const problems = [];
      for (const rule of checks) {
        const runs = !rule.worker || ((draft[rule.module] || {})[rule.worker] !== undefined);
        const sets = !rule.flag || ((draft.flags || {})[rule.flag] === rule.value);
        if (runs && sets) problems.push(rule.problem);
      }
      return { problems };
    },
    'versions.save': (p) => {
      checkName(p.name, 'version');
      const existing = find(p.name);
      if (existing && !existing.mine) {
        throw new Refusal(`\u201c${p.name}\u201d is built in; save under another name.`);
      }
      const draft = p.version || {};
      const saved = {
        name: p.name, description: draft.description || '', roruz: draft.roruz || {},
        suggestions: draft.suggestions || {}, meetings: draft.meetings || {},
        flags: draft.flags || {}, mine: true, problems: [],
      };
      if (draft.state !== undefined) saved.state = draft.state;
      state.versions = existing ? state.versions.map((v) => (v.name === p.name ? saved : v))
        : state.versions.concat([saved]);
      return changed();
    },
    'versions.saveState': (p) => {
      checkName(p.name, 'snapshot');
      const s = states();
      state.state = Object.assign({}, s, { saved: s.saved.filter((n) => n !== p.name).concat([p.name]) });
      return changed();
    },
    'versions.deleteState': (p) => {
      const s = states();
      if (!s.saved.includes(p.name)) throw new Refusal(`No snapshot is named \u201c${p.name}\u201d.`);
      state.state = Object.assign({}, s, { saved: s.saved.filter((n) => n !== p.name) });
      return changed();
    },
    'versions.delete': (p) => {
      const removable = (state.removable || []).some((r) => r.name === p.name);
      const version = find(p.name);
      if (!removable && !(version && version.mine)) {
        throw new Refusal(`\u201c${p.name}\u201d is not a saved version.`);
      }
      if (p.name === state.version) throw new Refusal('The version that runs can\u2019t be deleted.');
      state.removable = (state.removable || []).filter((r) => r.name !== p.name);
      state.versions = state.versions.filter((v) => v.name !== p.name || !v.mine);
      return changed();
    },
    'versions.choose': (p) => {
      const target = p.version !== undefined ? p.version
        : (state.assigned && state.assigned.version) || 'default';
      const version = find(target);
      if (!version) throw new Refusal(`No version is named \u201c${target}\u201d.`);
      if (version.problems.length > 0) throw new Refusal(version.problems[0]);
      const s = states();
      const data = dataOf(target);
      const switching = data !== s.active;
      if (switching && state.work && state.work.length > 0) {
        const allowed = new Set(p.stopWork || []);
        const left = state.work.filter((w) => !allowed.has(w.token));
        if (left.length > 0) {
          throw new Refusal(`Unfinished work would stop: ${left.map((w) => w.label).join(', ')}.`);
        }
        delete state.work;
      }
      const source = p.version !== undefined ? 'developer'
        : (state.assigned && state.assigned.version ? 'posthog' : 'default');
      delete state.pick;
      const apply = () => {
        state.version = target;
        state.source = source;
        if (switching) {
          const owned = data === 'main' || s.owned.includes(target) ? s.owned : s.owned.concat([target]);
          state.state = Object.assign({}, states(), { active: data, owned });
        }
      };
      if (switching && restartReads > 0) {
        // The version that ran goes on answering until the host is back on the new data.
        restart = { reads: 0, until: restartReads, apply };
        return status();
      }
      apply();
      return changed();
    },
  };

  return { methods };
}

module.exports = { createVersions };
