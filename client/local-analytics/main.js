#!/usr/bin/env node
// Stand-in for the product-analytics service, on this machine only: where the run command points
// a build without an analytics key of its own, so that the app's feedback (which leaves the app
// only as analytics events) can be sent and seen. It serves, on 127.0.0.1, what the app's
// analytics client calls:
//
//   POST /batch/        a batch of events: {"api_key", "batch": [{"event", "properties"}, ...]}
//   POST /decide/       the feature flags: none
//
//   node main.js --address FILE [--port N]
//
// --address  where the service's base address (http://127.0.0.1:PORT) is written once it
//            listens; removed at the end
// --port     the port to listen on (default: any free one)
//
// It answers only the app that the run command started with it: the run command gives it the
// run's token in the environment (TORVANE_LOCAL_ANALYTICS_TOKEN, at least 32 characters; never
// on the command line, which every local user can read) and gives the app the same token as its
// analytics key, which the app sends as "api_key" with every request. A request without it, or
// one that carries an Origin (a web page the user opened, posting to this machine), is refused.
//
// Events are kept nowhere. Each one's name is printed, a feedback report's with its trigger and
// category; never the properties themselves (what the user wrote, what was on screen). What is
// printed came from the request, so it is printed as quoted JSON text: a line break or a
// terminal's control character in it shows escaped and cannot make a line of its own.

'use strict';

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');

const TOKEN_VARIABLE = 'TORVANE_LOCAL_ANALYTICS_TOKEN';
const BODY_LIMIT = 16 * 1024 * 1024;

function options(argv) {
  const out = { port: '0' };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i];
    const value = argv[i + 1];
    if (!['--address', '--port'].includes(name) || value === undefined) {
      throw new Error(`unknown or incomplete option ${JSON.stringify(name)}`);
    }
    out[name.slice(2)] = value;
  }
  if (!out.address) throw new Error('--address is required');
  return out;
}

// The run's token, taken out of the environment so that nothing started from here inherits it.
function runToken() {
  const token = process.env[TOKEN_VARIABLE] || '';
  delete process.env[TOKEN_VARIABLE];
  if (token.length < 32) throw new Error(`${TOKEN_VARIABLE} must hold the run's token (at least 32 characters)`);
  return token;
}

function sameText(a, b) {
  const x = Buffer.from(String(a));
  const y = Buffer.from(String(b));
  return x.length === y.length && crypto.timingSafeEqual(x, y);
}

// Text from a request as it is printed: quoted, with every quote, backslash, line break and
// control character escaped (also the ones JSON leaves as they are: DEL and the C1 range).
function quoted(value) {
  return JSON.stringify(String(value)).replace(/[\u007f-\u009f\u2028\u2029]/g,
    (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
}

const reports = new Set(['feedback_submitted', 'survey sent']);

function describe(event) {
  const name = event && typeof event.event === 'string' ? quoted(event.event) : '(unnamed)';
  const p = (event && event.properties) || {};
  const field = (value) => (value === undefined || value === null ? 'none' : quoted(value));
  const report = event && reports.has(event.event);
  return report ? `${name} (trigger ${field(p.trigger)}, category ${field(p.category)})` : name;
}

function serve(token, request, response, body) {
  const answer = (status, value) => {
    response.writeHead(status, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    response.end(JSON.stringify(value));
  };
  // A browser says where a page's request comes from; the app never sends an Origin.
  if (request.headers.origin !== undefined) return answer(403, { error: 'requests from web pages are refused' });
  if (request.method !== 'POST') return answer(405, { error: 'POST only' });
  let parsed;
  try {
    parsed = JSON.parse(body || '{}');
  } catch (e) {
    return answer(400, { error: 'not JSON' });
  }
  if (!parsed || typeof parsed !== 'object' || !sameText(parsed.api_key || '', token)) {
    return answer(401, { error: 'this service answers only the app that was started with it' });
  }
  const path = request.url.split('?')[0];
  if (path === '/batch/' || path === '/batch') {
    for (const event of Array.isArray(parsed.batch) ? parsed.batch : []) {
      process.stdout.write(`[local-analytics] ${describe(event)}\n`);
    }
    return answer(200, { status: 1 });
  }
  if (path === '/decide/' || path === '/decide') return answer(200, { featureFlags: {} });
  return answer(404, { error: 'not found' });
}

function main() {
  let opts;
  let token;
  try {
    opts = options(process.argv.slice(2));
    token = runToken();
  } catch (e) {
    process.stderr.write(`local-analytics: ${e.message}\n`);
    process.exit(2);
  }
  const server = http.createServer((request, response) => {
    const chunks = [];
    let size = 0;
    request.on('data', (c) => {
      size += c.length;
      // A batch is at most a few megabytes (a report carries at most half a megabyte of JSON).
      if (size > BODY_LIMIT) request.destroy();
      else chunks.push(c);
    });
    request.on('end', () => serve(token, request, response, Buffer.concat(chunks).toString('utf8')));
  });
  server.listen(Number(opts.port), '127.0.0.1', () => {
    const address = `http://127.0.0.1:${server.address().port}`;
    // Written whole and then put in place, so that whoever waits for the file reads all of it.
    fs.writeFileSync(`${opts.address}.part`, address + '\n');
    fs.renameSync(`${opts.address}.part`, opts.address);
    process.stdout.write(`[local-analytics] listening on ${address}\n`);
  });
  const end = () => {
    try { fs.unlinkSync(opts.address); } catch (e) { /* gone already */ }
    process.exit(0);
  };
  process.on('SIGTERM', end);
  process.on('SIGINT', end);
}

main();
