// The stand-in host's suggestion feed: "suggestions.*" (the just-in-time asks among them),
// "operationPointAccess.*" and "executions.execute" answered from memory, with the
// "suggestions.updated", "chat.updated" and "executions.updated" events that follow each change.
// Every suggestion has a chat of kind "suggestion" under its id, whose first revision is the
// suggestion itself; running it adds the run to that chat.
//
// The scenario's "suggestions" section (all optional):
//   "snapshot":      members of the feed at start beside its suggestions ("eventThreshold",
//                    "pendingEventCount", "nextQueryAt", "reasoning", "slow", "latestPrefill", ...)
//   "suggestions":   [Suggestion, ...] at start; "createdAt", "updatedAt", "shortLabel",
//                    "operationPoint" and "state" (an offer that can run and be rejected) may be
//                    left out.
//   "refuse":        {"<method>": "reason"}: every request of that method is refused with it.
//   "access":        {"<operation point>": {"granted", "kind", "required"}}: what
//                    "operationPointAccess.snapshot" answers for the point (granted, kind "none",
//                    not required when it is absent); "operationPointAccess.request" answers the
//                    same, granted.
//   "refuseExecute": a reason ("" for none): every "executions.execute" is answered not accepted.
//   "stepMs":        the time from a run's start to its end (default 300).
//   "justInTime":    the asks about the window in front:
//     "answers":      [JustInTimeResult, ...]: answered in turn to "suggestions.justInTime" (with
//                     "suggestions", "skipped" and "debug"), the last one again once they run out;
//                     none: every ask finds no suggestion.
//                     A suggestion's annotation may give "match": text in place of an element
//                     index: the element becomes the first sent element whose text holds it
//                     (-1 for none), and the quote the match when none is given.
//                     Without a scenario, an ask is answered with one suggestion on the longest
//                     sent element, quoting its first five words.
//                     Every ask's parameters go to the journal as {"justInTime": params}, the
//                     picture as its width, height and size in bytes.
//     "refuse":       a reason: every ask is refused with it.
//     "refuseAccept": a reason ("" for the host's own words): every accept is refused.
//   An accepted just-in-time suggestion becomes a suggestion of the feed, with its chat.
//   "firstSuggestion": what each "session.set" brings, "firstSuggestionMs" (default 3000) later:
//                    "live" a suggestion announced at the pointer, "none" no suggestion and the
//                    first-suggestion checkpoint -1 (the app stops waiting for one). Without a
//                    scenario the host is "live", or "none" when TORVANE_RUNTIME_FIRST_SUGGESTION
//                    is "none"; with one, neither unless the scenario says.
//
// Reactions: a negative reaction, or a close, of a suggestion whose close rejects rejects it
// under a newer "updatedAt"; "restored" brings it back as it was. A close that records marks it
// accepted. "plant" and "generate" add a suggestion each (generate also a reasoning entry and a
// prefill); "generateSlow" stamps the slow pass's "lastRunAt" and adds an auto run;
// "startMorningBrief" adds the day's brief; "clear" empties the feed. "test.suggestions.show"
// adds a suggestion and announces it ("suggestion.shown"), as a suggestion made a few seconds
// after each "session.set" on a person's own machine (no scenario) is announced.

'use strict';

const { Refusal } = require('./chats');

function copy(value) {
  return JSON.parse(JSON.stringify(value));
}

// What "generate" makes, in turn.
const ideas = [
  { title: 'Draft the weekly update', shortLabel: 'Weekly update', operationPoint: 'google_docs',
    message: 'You took notes in three meetings this week. Draft the team update from them?' },
  { title: 'Book the room for Thursday', shortLabel: 'Book room', operationPoint: 'google_calendar',
    message: 'The Thursday review has no room yet. Book the big room for it?' },
  { title: 'Compare the three quotes', shortLabel: 'Compare quotes', operationPoint: 'browser_use',
    message: 'You opened three supplier quotes today. Put their prices side by side?' },
  { title: 'Tidy the downloads folder', shortLabel: 'Tidy downloads', operationPoint: 'local_filesystem',
    message: 'Forty files in Downloads are older than a month. Sort them into folders?' },
];

const planted = {
  referral: (link) => ({
    title: 'Invite a colleague', shortLabel: 'Invite', operationPoint: 'torvane',
    message: `Know someone who would like Torvane? Share your invite link: ${link || ''}`.trim(),
    state: { canRun: false, close: 'record', kind: 'note', phase: 'shown' },
  }),
  time_saved: () => ({
    title: 'Time saved this week', shortLabel: 'Time saved', operationPoint: 'torvane',
    message: 'Torvane saved you about 40 minutes this week.',
    state: { canRun: false, close: 'record', kind: 'note', phase: 'shown' },
  }),
  full_disk_access: () => ({
    title: 'Let Torvane read your files', shortLabel: 'File access', operationPoint: 'local_filesystem',
    message: 'Grant access to your files so that Torvane can work with your documents.',
  }),
};

function createSuggestions(emit, now, newId, chats, runs, scenario, options) {
  options = options || {};
  const config = scenario.suggestions || {};
  const refuse = config.refuse || {};
  const access = config.access || {};
  const failAccess = (scenario.runs || {}).failAccess;
  const stepMs = config.stepMs === undefined ? 300 : config.stepMs;
  let feed = Object.assign({
    backend: 'openai', eventThreshold: 20, maxIntervalMs: 90000, pendingEventCount: 0,
    reasoning: [],
  }, copy(config.snapshot || {}), { suggestions: [] });
  // The suggestions as they were before a dismissal, for "restored".
  const beforeDismissal = new Map();
  let made = 0;
  let asked = 0;

  // Every ask's parameters go to the journal, the window's picture as its size only.
  function journalAsk(p) {
    if (!options.journal) return;
    const sent = copy(p || {});
    const shot = sent.keep && sent.keep.screenshot;
    if (shot) {
      sent.keep.screenshot = { width: shot.width, height: shot.height,
                               jpegBytes: Math.floor((shot.jpeg || '').length * 3 / 4) };
    }
    options.journal(JSON.stringify({ justInTime: sent }));
  }

  // An annotation's "match": the first sent element whose text holds it, quoted when no quote
  // is given.
  function matchAnnotation(s, elements) {
    const a = s.annotation;
    if (!a || typeof a.match !== 'string') return;
    const at = elements.findIndex((e) => typeof e.text === 'string' && e.text.includes(a.match));
    a.element = at;
    if (typeof a.quote !== 'string') a.quote = a.match;
    delete a.match;
  }

  // A person's own machine: one suggestion on the longest sent element, quoting its first five
  // words, so that a mark shows on the window in front.
  function standaloneAnswer(elements) {
    let longest = -1;
    elements.forEach((e, i) => {
      if (typeof e.text === 'string' && e.text.trim() &&
          (longest < 0 || e.text.length > elements[longest].text.length)) longest = i;
    });
    if (longest < 0) return { suggestions: [] };
    asked += 1;
    const quote = elements[longest].text.trim().split(/\s+/).slice(0, 5).join(' ');
    return { suggestions: [{
      annotation: { element: longest, quote }, id: 'jit_' + asked,
      message: 'These words could be worked on. Want a hand with them?',
      operationPoint: 'torvane', shortLabel: 'Take a look', title: 'Work on this text',
    }] };
  }

  // A time later than every "updatedAt" so far, so that each change is a newer version.
  let lastStamp = '';
  function stamp() {
    let at = now();
    if (at <= lastStamp) at = new Date(Date.parse(lastStamp) + 1).toISOString();
    lastStamp = at;
    return at;
  }

  function changed() {
    emit({ type: 'suggestions.updated', snapshot: feed });
    return feed;
  }
  function find(id) {
    return feed.suggestions.find((s) => s.id === id);
  }
  function refused(method) {
    if (typeof refuse[method] === 'string') throw new Refusal(refuse[method]);
  }

  // A suggestion with its chat; `fields` may leave out what has a default.
  function add(fields) {
    const at = fields.createdAt || stamp();
    const s = Object.assign({
      createdAt: at, id: newId('suggestion'), message: '', operationPoint: 'torvane', shortLabel: '',
      state: { canRun: true, close: 'reject', kind: 'offer', phase: 'shown' }, title: 'Suggestion',
      updatedAt: fields.updatedAt || at,
    }, fields);
    s.shortLabel = s.shortLabel || s.title;
    feed.suggestions = feed.suggestions.filter((x) => x.id !== s.id).concat([s]);
    const chat = {
      createdAt: s.createdAt, id: s.id, shortLabel: s.shortLabel, title: s.title, updatedAt: s.updatedAt,
      suggestionUpdatedAt: s.updatedAt,
    };
    for (const key of ['grounding', 'groundedAt']) {
      if (s[key]) chat['suggestion' + key[0].toUpperCase() + key.slice(1)] = s[key];
    }
    if (s.morningBrief) chat.suggestionMorningBrief = true;
    chats.putSuggestion(chat, [{
      createdAt: s.createdAt, kind: 'suggestion', message: s.message, operationPoint: s.operationPoint,
      revision: 1, shortLabel: s.shortLabel, title: s.title,
    }]);
    return s;
  }
  for (const s of config.suggestions || []) add(copy(s));

  // Tells the app a suggestion is live now, for the pointer.
  function announce(s) {
    emit({ type: 'suggestion.shown', suggestion: s });
  }

  // The suggestion under a new version and state.
  function restate(s, state) {
    Object.assign(s, { state: Object.assign({}, s.state, state), updatedAt: stamp() });
  }
  function dismiss(s) {
    if (s.state.close !== 'reject') return;
    beforeDismissal.set(s.id, copy(s));
    restate(s, { canRun: false, close: undefined, phase: 'rejected' });
    delete s.state.close;
  }

  function accessOf(point, requested) {
    const entry = Object.assign({ granted: true, kind: 'none', required: false }, access[point] || {});
    return { granted: requested ? true : !!entry.granted, kind: entry.kind, operationPoint: point,
             required: !!entry.required };
  }

  // A run of a suggestion: the run in the runs, its entry in the suggestion's chat, then its end.
  function run(s, requestId) {
    const id = `execution_${requestId}`;
    const at = now();
    const execution = {
      canOpen: false, chatId: s.id, createdAt: at, id, operationPoint: s.operationPoint, revision: 2,
      shortLabel: s.shortLabel, status: 'running', suggestionTitle: s.title, updatedAt: at,
    };
    const entry = { createdAt: at, executionId: id, kind: 'execution', operationPoint: s.operationPoint,
                    revision: 2, shortLabel: s.shortLabel, status: 'running', title: s.title };
    runs.putExecution(execution);
    chats.putEntry(s.id, entry, 'executing');
    restate(s, { canRun: false, phase: 'accepted' });
    changed();
    setTimeout(() => {
      const done = now();
      const result = { kind: 'text', label: s.title, text: `Done: ${s.title}.` };
      runs.putExecution(Object.assign({}, execution, { canOpen: true, completedAt: done, result,
                                                       status: 'succeeded', updatedAt: done }));
      chats.putEntry(s.id, Object.assign({}, entry, { completedAt: done, resultKind: 'text',
                                                      status: 'succeeded' }), 'idle');
      restate(s, { phase: 'ran' });
      changed();
    }, stepMs);
  }

  const methods = {
    'suggestions.snapshot': () => {
      refused('suggestions.snapshot');
      return feed;
    },
    'suggestions.respond': (p) => {
      refused('suggestions.respond');
      const s = find(p.chatId);
      if (!s) return null;
      if (p.reaction === 'negative' || p.reaction === 'closed') {
        dismiss(s);
      } else if (p.reaction === 'restored' && beforeDismissal.has(s.id)) {
        Object.assign(s, beforeDismissal.get(s.id), { updatedAt: stamp() });
        beforeDismissal.delete(s.id);
      }
      changed();
      return null;
    },
    'suggestions.close': (p) => {
      refused('suggestions.close');
      const s = find(p.chatId);
      if (!s) return null;
      if (s.state.close === 'reject') dismiss(s);
      else if (s.state.close === 'record') {
        restate(s, { phase: 'accepted' });
        delete s.state.close;
      }
      changed();
      return null;
    },
    'suggestions.showOnPhone': () => {
      refused('suggestions.showOnPhone');
      return null;
    },
    'suggestions.plant': (p) => {
      refused('suggestions.plant');
      const make = planted[p.suggestion];
      if (!make) throw new Refusal('No such suggestion to plant.');
      add(make(p.link));
      changed();
      return null;
    },
    'suggestions.generate': () => {
      refused('suggestions.generate');
      const idea = ideas[made % ideas.length];
      made += 1;
      const s = add(copy(idea));
      const at = s.createdAt;
      feed.reasoning = [{ createdAt: at, id: newId('reasoning'),
                          text: `The person's recent work suggests: ${idea.title.toLowerCase()}.` }]
        .concat(feed.reasoning);
      feed.latestPrefill = { createdAt: at, text: `Task: ${idea.title}\n\n${idea.message}` };
      feed.pendingEventCount = 0;
      feed.nextQueryAt = new Date(Date.parse(at) + feed.maxIntervalMs).toISOString();
      return changed();
    },
    'suggestions.generateSlow': () => {
      refused('suggestions.generateSlow');
      const at = stamp();
      const slow = Object.assign({ autoRuns: [], running: false }, feed.slow || {});
      slow.lastRunAt = at;
      slow.nextRunAt = new Date(Date.parse(at) + 3600 * 1000).toISOString();
      slow.autoRuns = [{ createdAt: at, id: newId('autorun'), title: 'Summarise the unread mail' }]
        .concat(slow.autoRuns);
      feed.slow = slow;
      return changed();
    },
    // A fresh first slow run, as a replay of setup asks for; the feed keeps what it has.
    'suggestions.replayFirstRun': () => {
      refused('suggestions.replayFirstRun');
      return null;
    },
    'suggestions.startMorningBrief': () => {
      refused('suggestions.startMorningBrief');
      add({ title: 'Your day', shortLabel: 'Morning brief', morningBrief: true, operationPoint: 'note',
            message: 'Three meetings today, the first at ten. Two replies are waiting for you.',
            state: { canRun: false, close: 'record', kind: 'note', phase: 'shown' } });
      return changed();
    },
    'suggestions.clear': () => {
      refused('suggestions.clear');
      feed = Object.assign({}, feed, { suggestions: [], reasoning: [] });
      return changed();
    },
    // A live suggestion: put into the feed (fields as for the scenario's suggestions) and
    // announced to the app for the pointer; answers the suggestion.
    'test.suggestions.show': (p) => {
      const s = add(copy(p.suggestion || {}));
      changed();
      announce(s);
      return s;
    },

    'operationPointAccess.snapshot': (p) => {
      refused('operationPointAccess.snapshot');
      return accessOf(p.operationPoint, false);
    },
    'operationPointAccess.request': (p) => {
      if (failAccess) throw new Refusal(failAccess);
      refused('operationPointAccess.request');
      access[p.operationPoint] = Object.assign({}, access[p.operationPoint] || {}, { granted: true });
      return accessOf(p.operationPoint, true);
    },

    'suggestions.justInTime': (p) => {
      journalAsk(p);
      const config = scenario.suggestions && scenario.suggestions.justInTime || {};
      if (typeof config.refuse === 'string') throw new Refusal(config.refuse);
      const elements = (p && p.input && p.input.elements) || [];
      if (options.standalone) return standaloneAnswer(elements);
      const answers = config.answers || [];
      if (!answers.length) return { suggestions: [] };
      const answer = copy(answers[Math.min(asked, answers.length - 1)]);
      asked += 1;
      for (const s of answer.suggestions || []) matchAnnotation(s, elements);
      return answer;
    },
    'suggestions.acceptJustInTime': (p) => {
      const config = scenario.suggestions && scenario.suggestions.justInTime || {};
      if (typeof config.refuseAccept === 'string') {
        throw new Refusal(config.refuseAccept || 'This suggestion is no longer available.');
      }
      const offered = (p && p.suggestion) || {};
      const s = add({ title: offered.title || 'Suggestion', shortLabel: offered.shortLabel || '',
                      message: offered.message || '', operationPoint: offered.operationPoint || 'torvane' });
      changed();
      return s;
    },
    'suggestions.closeJustInTime': () => null,

    'executions.execute': (p) => {
      if (typeof config.refuseExecute === 'string') {
        return config.refuseExecute ? { accepted: false, reason: config.refuseExecute } : { accepted: false };
      }
      const s = find(p.chatId);
      if (!s) return { accepted: false, reason: 'The stand-in host runs only suggestions.' };
      if (!s.state.canRun) return { accepted: false, reason: 'This suggestion cannot run now.' };
      run(s, p.requestId);
      return { accepted: true };
    },
  };

  const first = config.firstSuggestion ||
    (options.standalone ? (process.env.TORVANE_RUNTIME_FIRST_SUGGESTION === 'none' ? 'none' : 'live')
      : '');
  const firstMs = config.firstSuggestionMs === undefined ? 3000 : config.firstSuggestionMs;
  let live = null;
  return {
    methods,
    // A session came: on a person's own machine the host finds something to offer a few seconds
    // later, as the real host does once it has seen some work, and shows it live at the pointer.
    // Each session (at sign-in, and again once setup is complete) brings one. A host that finds
    // nothing says so through the first-suggestion checkpoint.
    sessionSet() {
      if (first !== 'live' && first !== 'none') return;
      clearTimeout(live);
      live = setTimeout(() => {
        live = null;
        if (first === 'none') {
          emit({ type: 'firstSuggestion.checkpoint', checkpoint: -1 });
          return;
        }
        methods['suggestions.generate']();
        announce(feed.suggestions[feed.suggestions.length - 1]);
      }, firstMs);
    },
    clear() {
      clearTimeout(live);
      live = null;
      feed = Object.assign({}, feed, { suggestions: [], reasoning: [] });
      beforeDismissal.clear();
    },
  };
}

module.exports = { createSuggestions };
