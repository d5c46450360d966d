#!/usr/bin/env node
// Stand-in for the local runtime host.
//
// Speaks the runtime protocol on standard input and output: one JSON object a line. It answers
// the runtime methods from memory (memory.js: folders, suggestions and the rest; chats.js: the
// chats and an agent that answers each message with a short streamed turn; runs.js: agent runs
// and the browser; sharing.js: the share links of chats, messages and artifact revisions;
// versions.js: the versions of the host's own behaviour and the switch between them; all
// empty at each start but the recorder's state, kept in the host's state folder as memory.js
// says) and pushes the events that follow each change; any
// other method is answered with success and no result. A scenario, a JSON file named by
// TORVANE_RUNTIME_SCENARIO, scripts what it does instead for the methods it names:
//
//   {
//     "start":              [actions],   run once at start
//     "methods":            { "<method>": [actions] },   run for each request of that method
//     "sequence":           { "<method>": [[actions], ...] },   the n-th list for the n-th
//                           request of that method; later requests are answered as usual
//     "onPlatformResponse": [actions],   run for each "platform.response" received
//     "onInputEnd":         [actions],   default [{"exit": 0}]
//     "onTerm":             [actions]    on SIGTERM; default: end by the signal
//     "dataApi":            { "<path>": [actions] },   run for each "dataApi.call" of that path
//     "invites":  {"codes": [...], "access": bool, "remaining": n},   the backend's invites
//     "vault":    {"pairingRequired": bool, "joinCode": "...", "recoveryCode": "...",
//                  "contributed": bool},   the workspace's keys on this machine
//     "research": {consent},  "rotationReads": n    the consent at start, and how many reads
//                                                   a key rotation lasts after a turn-off
//     "recorder": {"state": "...", "captures": [...]},   the recorder and its captures
//     "roruz":    {"tree": [...], "pages": {"<path>": page}}   the knowledge wiki
//     "chat":     {"agent", "refuseSend", "failGet", "holdStop", "refuseDelete", "shared",
//                  "chats"}   see chats.js
//     "runs":     {"executions", "questions", "refuseAnswer", "failOpen", "failAccess",
//                  "browser", "connected", "stepMs", "artifacts"}   see runs.js
//     "privacy":  {privacy snapshot}   the exclusions and today's record (privacy.js)
//     "homeFolders": {"snapshot", "refuseAct", "holdAct", "failSnapshot", "chats",
//                     "proposals", "failSort", "stepMs"}   see folders.js
//     "workspace", "phone", "syncedFolders", "timeBack"   the settings' state (settings.js)
//     "meetings": {"snapshot", "lines", "notes", "refuseTranscribe", "hold"}   see meetings.js
//     "versions": {status parts, "checks", "restartReads", "failingRead"}   see versions.js
//     "page":     {"texts", "holdText", "marks", "holdMarks"}   Chrome's page (page.js)
//   }
//
// Actions run in order; "$id" in any string is the request's id, "$params" its parameters:
//   {"respond": {...}}        a response to the request: {"kind":"response","id":$id,"ok":true,...}
//   {"line": {...}}           any JSON object as one line
//   {"raw": "text"}           text exactly as given (no line feed added)
//   {"fill": {"prefix": "", "byte": "a", "count": n, "suffix": ""}}   a long run of one byte
//   {"event": {...}}          an "event" line carrying the given event object
//   {"platformRequest": {"id": "...", "method": "...", "params": ...}}
//   {"wait": ms}              real time
//   {"spin": ms}              hang: neither read input nor handle signals for that long
//   {"stay": true}            keep running after the input has ended
//   {"hold": true}            keep the request unanswered until "test.release"
//   {"holdOutput": "fifo"}    leave a helper holding standard output open until every writer
//                             of the named pipe "fifo" has closed it (then "exit")
//   {"closeOutput": true}     close standard output
//   {"exit": code}            exit with a status
//   {"signal": "SIGSEGV"}     end by a signal
//   {"journal": "text"}       append a line to the file named by TORVANE_RUNTIME_JOURNAL
//   {"journalMessage": true}  append the message being answered (a request, or the app's
//                             "platform.response") to the journal as one JSON line
//   {"report": true}          print a line about a "platform.response" to standard error: the
//                             window a "window.read" got back (its app, title and pieces), or
//                             that it got none
//   {"every": ms, "actions": [...]}   run the actions every ms milliseconds from now on
//
// Methods always available unless the scenario names them: "test.echo" (result = params),
// "test.environment" (result = the host's environment), "test.journal" (result =
// {"received": [every message received]}), "test.release" (answers held requests with
// params.result, or refuses them with params.error, {"late": true} without either, then itself),
// "test.run" (runs params.actions for this request), "test.recorder.setCaptures" (the
// recorder's captures from now on: params.captures),
// "bench.event" (an event line of params.bytes bytes, then the response), "bench.events"
// (params.count lines each carrying params.event, then the response).

'use strict';

const fs = require('fs');
const { createMemory } = require('./memory');

const scenarioPath = process.env.TORVANE_RUNTIME_SCENARIO;
const journalPath = process.env.TORVANE_RUNTIME_JOURNAL;
const scenario = scenarioPath ? JSON.parse(fs.readFileSync(scenarioPath, 'utf8')) : {};
const methods = scenario.methods || {};

const received = [];
const held = [];
let outputOpen = true;

function journal(text) {
  if (journalPath) {
    fs.appendFileSync(journalPath, text + '\n');
  }
}

function write(data) {
  if (!outputOpen) {
    return;
  }
  // Pipes are written synchronously by Node on Linux, so lines go out in order before an exit.
  process.stdout.write(data);
}

function writeLine(object) {
  write(JSON.stringify(object) + '\n');
}

function substitute(value, request) {
  if (typeof value === 'string') {
    if (value === '$params') {
      return request && request.params !== undefined ? request.params : null;
    }
    return request && request.id !== undefined ? value.split('$id').join(request.id) : value;
  }
  if (Array.isArray(value)) {
    return value.map((v) => substitute(v, request));
  }
  if (value && typeof value === 'object') {
    const out = {};
    for (const [k, v] of Object.entries(value)) {
      out[k] = substitute(v, request);
    }
    return out;
  }
  return value;
}

function respond(request, fields) {
  writeLine(Object.assign({ kind: 'response', id: request.id, ok: true }, fields || {}));
}

// Without a scenario the host plays a person's own machine: its feed makes a first suggestion
// once the signed-in session has come (suggestions.js).
const answerFromMemory = createMemory((event) => writeLine({ kind: 'event', event }), scenario,
                                      { standalone: !scenarioPath, journal });

const bigEvents = new Map();
function bigEventLine(bytes) {
  if (!bigEvents.has(bytes)) {
    const head = '{"kind":"event","event":{"type":"agent.acting","acting":true,"pad":"';
    const tail = '"}}\n';
    const pad = Math.max(0, bytes - head.length - tail.length);
    bigEvents.set(bytes, Buffer.concat([Buffer.from(head), Buffer.alloc(pad, 'a'), Buffer.from(tail)]));
  }
  return bigEvents.get(bytes);
}

async function run(actions, request) {
  for (const raw of actions || []) {
    const action = substitute(raw, request);
    if ('respond' in action) {
      respond(request, action.respond);
    } else if ('line' in action) {
      writeLine(action.line);
    } else if ('raw' in action) {
      write(action.raw);
    } else if ('fill' in action) {
      const f = action.fill;
      write(Buffer.concat([
        Buffer.from(f.prefix || ''),
        Buffer.alloc(f.count, f.byte || 'a'),
        Buffer.from(f.suffix || ''),
      ]));
    } else if ('event' in action) {
      writeLine({ kind: 'event', event: action.event });
    } else if ('platformRequest' in action) {
      writeLine(Object.assign({ kind: 'platform.request' }, action.platformRequest));
    } else if ('wait' in action) {
      await new Promise((resolve) => setTimeout(resolve, action.wait));
    } else if ('spin' in action) {
      const until = Date.now() + action.spin;
      while (Date.now() < until) {
        // busy: the event loop, and with it reading and signal handling, is stuck
      }
    } else if ('stay' in action) {
      setInterval(() => {}, 1 << 30); // keeps the host alive without input
    } else if ('hold' in action) {
      held.push(request);
    } else if ('holdOutput' in action) {
      // A helper that keeps standard output open after this host has gone, until whoever holds
      // the pipe's write end lets it go: it reads the pipe, its standard input, to the end. The
      // pipe is opened here, so the helper holds it before this host can exit.
      const release = fs.openSync(action.holdOutput, 'r');
      require('child_process').spawn(process.execPath, ['-e', 'require("fs").readFileSync(0)'], {
        stdio: [release, 'inherit', 'inherit'],
      });
      fs.closeSync(release);
    } else if ('closeOutput' in action) {
      outputOpen = false;
      fs.closeSync(1);
    } else if ('exit' in action) {
      process.exit(action.exit);
    } else if ('signal' in action) {
      process.removeAllListeners(action.signal);
      process.kill(process.pid, action.signal);
      await new Promise(() => {}); // the signal ends the process
    } else if ('journal' in action) {
      journal(action.journal);
    } else if ('journalMessage' in action) {
      journal(JSON.stringify(request));
    } else if ('report' in action) {
      report(request);
    } else if ('every' in action) {
      const repeated = action.actions || [];
      setInterval(() => {
        run(repeated, request).catch((e) => journal('failed: ' + e.message));
      }, action.every);
    }
  }
}

// One line about the app's answer to a platform request, for a person watching the run.
function report(message) {
  if (!message || message.kind !== 'platform.response') {
    return;
  }
  const window = message.result && message.result.input && message.result.input.window;
  if (!message.ok) {
    process.stderr.write(`stand-in: ${message.id}: failed: ${message.error}\n`);
  } else if (!window) {
    process.stderr.write(`stand-in: ${message.id}: no window\n`);
  } else {
    const pieces = message.result.input.elements || [];
    const title = window.title ? ` "${window.title}"` : '';
    const first = pieces.length ? `, the first: "${pieces[0].text}"` : '';
    process.stderr.write(`stand-in: ${message.id}: ${window.app}${title}, ` +
                         `${pieces.length} pieces of text${first}\n`);
  }
}

const sequenced = new Map(); // method -> requests seen
function handleRequest(request) {
  const sequence = (scenario.sequence || {})[request.method];
  if (sequence) {
    const n = sequenced.get(request.method) || 0;
    sequenced.set(request.method, n + 1);
    if (n < sequence.length) {
      return run(sequence[n], request);
    }
  }
  const scripted = methods[request.method];
  if (scripted) {
    return run(scripted, request);
  }
  const backend = scenario.dataApi || {};
  if (request.method === 'dataApi.call' && request.params && backend[request.params.path]) {
    return run(backend[request.params.path], request);
  }
  switch (request.method) {
    case 'test.echo':
      return respond(request, { result: request.params === undefined ? null : request.params });
    case 'test.journal':
      return respond(request, { result: { received: received.filter((m) => m !== request) } });
    case 'test.release': {
      const p = request.params || {};
      const answer = 'error' in p ? { ok: false, error: p.error }
        : { result: 'result' in p ? p.result : { late: true } };
      for (const r of held.splice(0)) {
        respond(r, answer);
      }
      return respond(request);
    }
    case 'test.environment':
      return respond(request, { result: Object.assign({}, process.env) });
    case 'test.run':
      return run((request.params && request.params.actions) || [], request);
    case 'bench.event':
      write(bigEventLine(request.params.bytes));
      return respond(request);
    case 'bench.events': {
      const line = JSON.stringify({ kind: 'event', event: request.params.event }) + '\n';
      write(line.repeat(request.params.count));
      return respond(request);
    }
    default: {
      const answer = answerFromMemory(request.method, request.params);
      if (answer && answer.hold) {
        held.push(request);
        return undefined;
      }
      if (answer && answer.delayMs !== undefined) {
        const { delayMs, ...fields } = answer;
        setTimeout(() => respond(request, fields), delayMs);
        return undefined;
      }
      return answer === null ? undefined : respond(request, answer);
    }
  }
}

function handleLine(line) {
  let message;
  try {
    message = JSON.parse(line);
  } catch (e) {
    journal('bad line');
    return;
  }
  received.push(message);
  if (message.kind === 'request') {
    Promise.resolve(handleRequest(message)).catch((e) => journal('failed: ' + e.message));
  } else if (message.kind === 'platform.response') {
    run(scenario.onPlatformResponse, message).catch((e) => journal('failed: ' + e.message));
  }
}

process.on('SIGTERM', () => {
  journal('sigterm');
  if (scenario.onTerm) {
    run(scenario.onTerm).catch(() => {});
  } else {
    process.removeAllListeners('SIGTERM');
    process.kill(process.pid, 'SIGTERM');
  }
});
process.stdout.on('error', () => {}); // the app has gone: nothing is left to tell

let pending = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => {
  pending += chunk;
  let feed;
  while ((feed = pending.indexOf('\n')) >= 0) {
    const line = pending.slice(0, feed);
    pending = pending.slice(feed + 1);
    handleLine(line);
  }
});
process.stdin.on('end', () => {
  journal('input ended');
  run(scenario.onInputEnd || [{ exit: 0 }]).catch(() => {});
});

run(scenario.start).catch((e) => journal('failed: ' + e.message));
