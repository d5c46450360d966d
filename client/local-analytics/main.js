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
// Events are kept nowhere. Each one's name is printed, a feedback report's with its trigger and
// category; never the properties themselves (what the user wrote, what was on screen).

'use strict';

const fs = require('fs');
const http = require('http');

function options(argv) {
  const out = { port: '0' };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i];
    const value = argv[i + 1];
    if (!['--address', '--port'].includes(name) || value === undefined) {
      throw new Error(`unknown or incomplete option ${name}`);
    }
    out[name.slice(2)] = value;
  }
  if (!out.address) throw new Error('--address is required');
  return out;
}

const reports = new Set(['feedback_submitted', 'survey sent']);

function describe(event) {
  const name = event && typeof event.event === 'string' ? event.event : '(unnamed)';
  const p = (event && event.properties) || {};
  return reports.has(name) ? `${name} (trigger ${p.trigger}, category ${p.category})` : name;
}

function serve(request, response, body) {
  const answer = (status, value) => {
    response.writeHead(status, { 'Content-Type': 'application/json' });
    response.end(JSON.stringify(value));
  };
  if (request.method !== 'POST') return answer(405, { error: 'POST only' });
  let parsed;
  try {
    parsed = JSON.parse(body || '{}');
  } catch (e) {
    return answer(400, { error: 'not JSON' });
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
  const opts = options(process.argv.slice(2));
  const server = http.createServer((request, response) => {
    const chunks = [];
    let size = 0;
    request.on('data', (c) => {
      size += c.length;
      // A batch is at most a few megabytes (a report carries at most half a megabyte of JSON).
      if (size > 16 * 1024 * 1024) request.destroy();
      else chunks.push(c);
    });
    request.on('end', () => serve(request, response, Buffer.concat(chunks).toString('utf8')));
  });
  server.listen(Number(opts.port), '127.0.0.1', () => {
    const address = `http://127.0.0.1:${server.address().port}`;
    fs.writeFileSync(opts.address, address + '\n');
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
