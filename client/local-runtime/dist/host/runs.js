// The stand-in host's agent runs and browser: "executions.*" (but "executions.execute", which
// suggestions.js answers) and "browser.*" answered from memory, with the "executions.updated"
// and "browser.updated" events that follow each change, so that a person running the app can
// answer a run's question, open and rate its result, and install the browser extension.
//
// The scenario's "runs" section (all optional):
//   "executions":   [Execution, ...]: runs held at start.
//   "questions":    [{"id", "chatId", "question", "options", "access"}, ...]: questions waiting
//                   for an answer, each shown in its chat's thread (which waits for input) when
//                   it has a "question" text; an answer to one is accepted and the chat's run
//                   goes on (running, then succeeded; the thread executing, then idle).
//   "refuseAnswer": a reason: every answer is refused with it; "" refuses without a reason.
//   "failOpen":     a text: every "executions.openResult" fails with it.
//   "failAccess":   a text: every "operationPointAccess.request" fails with it (suggestions.js
//                   answers the access methods).
//   "browser":      BrowserSnapshot at start (the extension not installed when absent).
//   "connected":    BrowserSnapshot that the extension's arrival leads to (ready, one profile,
//                   when absent).
//   "awaitsExtension": false: "browser.connect" leads to "connected" at once, as for a user
//                   who has the extension already. By default (true), as a real host does,
//                   "browser.connect" enables the connection but leaves the extension missing
//                   ("needs_extension") while the user has yet to add it in the browser, until
//                   the test method "test.browser.installExtension" installs it (the snapshot
//                   becomes "connected", with its "browser.updated").
//   "stepMs":       the time between a run's steps (default 300).
//   "artifacts":    {"<chatId>": {"<revision>": {"path", "title", "delayMs"}}}: the file of each
//                   artifact revision that "executions.artifactPath" gives; "delayMs" holds the
//                   reply back that long (real time), so a later request can overtake it. A
//                   revision not listed is refused.
// Leaving a request unanswered, or answering it once in a scripted way, is the main host's
// "methods" and "sequence" sections.

'use strict';

const { Refusal } = require('./chats');

// A reply held back for a while, then given as usual.
class Delayed {
  constructor(ms, result) {
    this.ms = ms;
    this.result = result;
  }
}

const notInstalled = { connection: { enabled: false, profiles: [], state: 'needs_extension' }, tasks: [] };
const awaitingExtension = { connection: { enabled: true, profiles: [], state: 'needs_extension' }, tasks: [] };
const connectedBrowser = {
  connection: { enabled: true, profile: 'Default', profiles: [{ id: 'Default', name: 'Person 1' }], state: 'ready' },
  tasks: [],
};

function copy(value) {
  return JSON.parse(JSON.stringify(value));
}

function createRuns(emit, now, config, chats) {
  config = config || {};
  chats = chats || { setThread: () => {} };
  const stepMs = config.stepMs === undefined ? 300 : config.stepMs;
  let executions = copy(config.executions || []);
  const questions = new Map((config.questions || []).map((q) => [q.id, q]));
  let browser = copy(config.browser || notInstalled);
  const askedAt = now();

  // A run's chat thread: waiting for the answer to its question, working, or done.
  function thread(phase, question) {
    const state = { canStop: phase !== 'idle', controls: question ? 'answerInput' : 'reply',
                    kind: 'execution', phase };
    if (question) {
      const request = { askedAt, id: question.id, question: question.question };
      for (const key of ['options', 'access']) {
        if (question[key] !== undefined) request[key] = question[key];
      }
      state.inputRequest = request;
    }
    return state;
  }
  // The chats whose thread shows a question of theirs.
  const asked = new Set();
  for (const q of questions.values()) {
    if (q.question) {
      asked.add(q.chatId);
      chats.setThread(q.chatId, thread('needsInput', q), true);
    }
  }

  function executionsChanged() {
    emit({ type: 'executions.updated', snapshot: { executions } });
  }
  function browserChanged() {
    emit({ type: 'browser.updated', snapshot: browser });
  }
  function runOf(chatId) {
    return executions.find((e) => e.chatId === chatId);
  }
  function setStatus(run, status) {
    run.status = status;
    run.updatedAt = now();
    if (status === 'succeeded') run.completedAt = run.updatedAt;
    executionsChanged();
  }
  // The chat's run goes on after its question was answered.
  function resume(chatId) {
    const run = runOf(chatId);
    const done = () => {
      if (asked.has(chatId)) chats.setThread(chatId, thread('idle'));
    };
    if (!run) {
      done();
      return;
    }
    setStatus(run, 'running');
    setTimeout(() => {
      setStatus(run, 'succeeded');
      done();
    }, stepMs);
  }

  const methods = {
    'executions.snapshot': () => ({ executions }),
    'executions.answerInput': (p) => {
      if (config.refuseAnswer !== undefined) {
        return config.refuseAnswer ? { accepted: false, reason: config.refuseAnswer } : { accepted: false };
      }
      const question = questions.get(p.requestId);
      if (!question || question.chatId !== p.chatId) {
        return { accepted: false, reason: 'No run is waiting for an answer.' };
      }
      questions.delete(p.requestId);
      if (asked.has(p.chatId)) chats.setThread(p.chatId, thread('executing'));
      setTimeout(() => resume(p.chatId), stepMs);
      return { accepted: true };
    },
    'executions.openResult': (p) => {
      if (config.failOpen) throw new Refusal(config.failOpen);
      const run = runOf(p.chatId);
      if (!run) throw new Refusal('No run in this chat.');
      run.openedAt = now();
      executionsChanged();
      return null;
    },
    'executions.feedback': (p) => {
      const run = executions.find((e) => e.chatId === p.chatId && e.id === p.executionId);
      if (!run) throw new Refusal('No run with this id.');
      if (p.useful === undefined) delete run.useful; else run.useful = p.useful;
      executionsChanged();
      return null;
    },
    'executions.artifactPath': (p) => {
      const revisions = (config.artifacts || {})[p.chatId] || {};
      const artifact = revisions[String(p.revision)];
      if (!artifact) throw new Refusal('No artifact with this revision.');
      const result = { chatId: p.chatId, revision: p.revision, title: artifact.title || '', path: artifact.path };
      return artifact.delayMs ? new Delayed(artifact.delayMs, result) : result;
    },
    'browser.snapshot': () => browser,
    'browser.connect': () => {
      browser = config.awaitsExtension === false ? copy(config.connected || connectedBrowser) : copy(awaitingExtension);
      browserChanged();
      return browser;
    },
    'test.browser.installExtension': () => {
      browser = copy(config.connected || connectedBrowser);
      browserChanged();
      return browser;
    },
    'browser.showTask': (p) => {
      if (!browser.tasks.some((t) => t.id === p.taskId)) throw new Refusal('No browser task with this id.');
      return null;
    },
  };

  return {
    methods,
    // A run new or changed (by id), with the "executions.updated" that follows.
    putExecution(execution) {
      const at = executions.findIndex((e) => e.id === execution.id);
      if (at >= 0) executions[at] = execution; else executions.push(execution);
      executionsChanged();
    },
    clear() {
      executions = [];
      questions.clear();
    },
  };
}

module.exports = { createRuns, Refusal, Delayed };
