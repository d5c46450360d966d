#!/usr/bin/env node
// Stand-in for the identity provider, on this machine only: what the app's sign-in talks to when
// its build has no identity provider of its own. It serves, on 127.0.0.1, the four services a
// Google sign-in turned into a provider sign-in goes through, for one local account:
//
//   GET  /o/oauth2/v2/auth           the authorization page: checks the request (client id,
//                                    a loopback redirect, response type "code", the "openid"
//                                    scope, a state, a nonce and a PKCE S256 challenge) and
//                                    answers at once with the redirect that carries the code
//   POST /token                      redeems a code once, within a minute, for the same client
//                                    and redirect, with the verifier of its challenge: an ID
//                                    token (with the request's nonce) and an access token
//   POST /v1/accounts:signInWithIdp  the provider's sign-in with those two tokens
//   POST /v1/accounts:lookup         the account's creation date
//   POST /v1/token                   a refresh token for a new ID token
//   GET  /legal/terms, /legal/privacy  two static pages standing for the maker's terms of
//                                    service and privacy policy, served without the secret; they
//                                    hold nothing of any user
//
// The provider's ID tokens carry "access": true, so the account may use the product; with
// --access-file they carry it only once that file exists (the stand-in host makes it when the
// account redeems an invite code), so an account without access can be tried.
//
// It answers only the app that the run command started with it: the run command gives it a
// secret in the environment (TORVANE_LOCAL_IDENTITY_SECRET, at least 32 characters; never on
// the command line, which every local user can read), which it writes into the settings file
// (readable by its owner alone) and nowhere else. Every request must carry that secret in the
// X-Torvane-Identity-Secret header, but for two kinds:
//
//   GET  /identity?challenge=C       the proof that this is the provider the settings name:
//                                    {"proof": base64url(HMAC-SHA256(secret,
//                                    "torvane-local-identity:" + C))}; the app asks for it on
//                                    each start before it sends the secret anywhere
//   GET  a static page               pages that hold nothing of a user (staticPages below)
//
// A request that carries an Origin is refused, whatever it asks: the app never sends one, and a
// browser sends one with what a web page the user opened asks of this machine.
//
//   node main.js --settings FILE --key FILE --app-info FILE [--port N] [--access-file FILE]
//
// --settings  where the provider settings the app reads are written (the keys of the app's
//             GoogleService-Info.json, with this service's addresses); removed at the end
// --key       the signing key: made (readable by the user alone) when the file does not exist,
//             so that tokens outlive a restart; refused when others may read it
// --app-info  the app's AppInfo.json, whose "CFBundleIdentifier" the settings name
// --port      the port to listen on (default: any free one)
// --access-file  the account has access only while this file exists
//
// Nothing here is logged but the service's address and what went wrong; never a code or token.
// What came from a request is printed as quoted JSON text, so that it cannot make lines of its
// own.

'use strict';

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');

const CLIENT_ID = 'local-account.apps.torvane.invalid';
const PROJECT_ID = 'torvane-local';
const CODE_LIFETIME_MS = 60 * 1000;
const TOKEN_LIFETIME_S = 3600;
const BODY_LIMIT = 64 * 1024;
const SECRET_HEADER = 'x-torvane-identity-secret';
const SECRET_VARIABLE = 'TORVANE_LOCAL_IDENTITY_SECRET';
const PROOF_CONTEXT = 'torvane-local-identity:';
// Pages served without the secret, by path: only pages that hold nothing of a user (the documents the
// first-run flow shows). Each entry: {type: "text/html; charset=utf-8", body: "..."}.
const staticPages = new Map();
// The stand-ins for the maker's terms of service and privacy policy: the same page for
// everyone, with nothing on it that could run or load.
for (const [pagePath, title] of [['/legal/terms', 'Terms of Service'], ['/legal/privacy', 'Privacy Policy']]) {
  staticPages.set(pagePath, {
    type: 'text/html; charset=utf-8',
    headers: {
      'Content-Security-Policy': "default-src 'none'; style-src 'unsafe-inline'",
      'X-Content-Type-Options': 'nosniff',
      'Cache-Control': 'no-store',
    },
    body: `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>${title}</title>
<style>body{font-family:sans-serif;max-width:40em;margin:3em auto;padding:0 1em;line-height:1.5;color:#222;background:#fff}h1{font-size:1.6em}</style>
</head><body><h1>${title}</h1>
<p>This is the stand-in for the maker's ${title.toLowerCase()}, served by the local identity
provider of a development checkout. A real build names the maker's own page.</p>
<p>Version 2026-09-25.</p></body></html>
`,
  });
}
// Codes and access tokens kept at once; the oldest go first.
const KEPT_LIMIT = 100;

// Text from a request as it is printed: quoted, with every quote, backslash, line break and
// control character escaped (also the ones JSON leaves as they are: DEL and the C1 range).
function quoted(value) {
  return JSON.stringify(String(value)).replace(/[\u007f-\u009f\u2028\u2029]/g,
    (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
}

function fail(text) {
  process.stderr.write(`local-identity: ${text}\n`);
  process.exit(2);
}

function options(argv) {
  const out = {};
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i];
    const value = argv[i + 1];
    if (!['--settings', '--key', '--app-info', '--port', '--access-file'].includes(name) ||
        value === undefined) {
      fail(`unknown or incomplete option ${JSON.stringify(name)}`);
    }
    out[name.slice(2)] = value;
  }
  for (const required of ['settings', 'key', 'app-info']) {
    if (!out[required]) fail(`--${required} is required`);
  }
  return out;
}

// The signing key, made on first use.
function signingKey(file) {
  fs.mkdirSync(path.dirname(file), { recursive: true, mode: 0o700 });
  try {
    const made = { key: crypto.randomBytes(32).toString('base64'), createdAt: Date.now() };
    fs.writeFileSync(file, JSON.stringify(made) + '\n', { flag: 'wx', mode: 0o600 });
  } catch (e) {
    if (e.code !== 'EEXIST') fail(`cannot make the key file ${file}: ${e.message}`);
  }
  const stat = fs.statSync(file);
  if ((stat.mode & 0o077) !== 0) fail(`the key file ${file} may be read by others; allow its owner alone`);
  let stored;
  try {
    stored = JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (e) {
    fail(`the key file ${file} is not readable: ${e.message}`);
  }
  const key = Buffer.from(String(stored.key || ''), 'base64');
  if (key.length < 32) fail(`the key file ${file} holds no key of 32 bytes`);
  return { key, createdAt: Number(stored.createdAt) || stat.mtimeMs };
}

function appID(file) {
  try {
    const info = JSON.parse(fs.readFileSync(file, 'utf8'));
    if (typeof info.CFBundleIdentifier === 'string' && info.CFBundleIdentifier) {
      return info.CFBundleIdentifier;
    }
  } catch (e) {
    fail(`cannot read ${file}: ${e.message}`);
  }
  fail(`${file} names no CFBundleIdentifier`);
}

const b64url = (buffer) => Buffer.from(buffer).toString('base64url');
const random = (bytes) => b64url(crypto.randomBytes(bytes));

function sameText(a, b) {
  const x = Buffer.from(String(a));
  const y = Buffer.from(String(b));
  return x.length === y.length && crypto.timingSafeEqual(x, y);
}

function makeTokens(key) {
  const mac = (text) => b64url(crypto.createHmac('sha256', key).update(text).digest());
  return {
    mac,
    sign(claims) {
      const head = b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
      const body = b64url(JSON.stringify(claims));
      return `${head}.${body}.${mac(`${head}.${body}`)}`;
    },
    // The claims of a token this service signed and that has not expired; else none.
    verify(token) {
      const parts = String(token || '').split('.');
      if (parts.length !== 3 || !sameText(mac(`${parts[0]}.${parts[1]}`), parts[2])) return null;
      let claims;
      try {
        claims = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
      } catch (e) {
        return null;
      }
      if (!claims || typeof claims !== 'object') return null;
      if (typeof claims.exp === 'number' && claims.exp * 1000 <= Date.now()) return null;
      return claims;
    },
  };
}

// A bounded map: the oldest entry goes when it is full.
function keptMap() {
  const map = new Map();
  return {
    set(k, v) {
      if (map.size >= KEPT_LIMIT) map.delete(map.keys().next().value);
      map.set(k, v);
    },
    take(k) {
      const v = map.get(k);
      map.delete(k);
      return v;
    },
    has: (k) => map.has(k),
  };
}

// A redirect the codes may go to: plain HTTP to this machine, with a port and no user.
function loopbackRedirect(text) {
  let url;
  try {
    url = new URL(text);
  } catch (e) {
    return null;
  }
  const loopback = ['127.0.0.1', '[::1]', 'localhost'].includes(url.hostname);
  if (url.protocol !== 'http:' || !loopback || !url.port || url.username || url.password || url.hash) {
    return null;
  }
  return url;
}

// The run command's secret, taken out of the environment so that nothing started from here
// inherits it.
function runSecret() {
  const secret = process.env[SECRET_VARIABLE] || '';
  delete process.env[SECRET_VARIABLE];
  if (secret.length < 32) fail(`${SECRET_VARIABLE} must hold the run's secret (at least 32 characters)`);
  return secret;
}

function main() {
  const opts = options(process.argv.slice(2));
  const secret = runSecret();
  const { key, createdAt } = signingKey(opts.key);
  const bundleID = appID(opts['app-info']);
  const tokens = makeTokens(key);
  const apiKey = random(24);
  // The one account, named after the key: a new key is a new account.
  const account = {
    localId: `local-${tokens.mac('account').slice(0, 20)}`,
    googleSub: tokens.mac('google').slice(0, 21).replace(/[^A-Za-z0-9]/g, '0'),
    email: 'local@torvane.invalid',
    displayName: 'Local Account',
  };
  const codes = keptMap();
  const accessTokens = keptMap();
  let base = '';

  const now = () => Math.floor(Date.now() / 1000);

  const accessFile = opts['access-file'] ? path.resolve(opts['access-file']) : null;
  function hasAccess() {
    return !accessFile || fs.existsSync(accessFile);
  }

  function providerToken() {
    const t = now();
    return tokens.sign({
      iss: `${base}/${PROJECT_ID}`, aud: PROJECT_ID, auth_time: t, iat: t, exp: t + TOKEN_LIFETIME_S,
      sub: account.localId, user_id: account.localId, email: account.email, email_verified: true,
      name: account.displayName, access: hasAccess(),
      firebase: { identities: { 'google.com': [account.googleSub] }, sign_in_provider: 'google.com' },
    });
  }

  function refreshToken() {
    return tokens.sign({ kind: 'refresh', sub: account.localId, iat: now() });
  }

  function send(res, status, body, headers) {
    const text = typeof body === 'string' ? body : JSON.stringify(body);
    res.writeHead(status, Object.assign({
      'Content-Type': typeof body === 'string' ? 'text/plain; charset=utf-8' : 'application/json',
      'Cache-Control': 'no-store',
      'Content-Length': Buffer.byteLength(text),
    }, headers || {}));
    res.end(text);
  }

  const providerError = (res, status, message) => send(res, status, { error: { code: status, message } });
  const oauthError = (res, error, description) => send(res, 400, { error, error_description: description });

  function authorize(res, query) {
    if (query.get('client_id') !== CLIENT_ID) {
      return send(res, 400, 'The sign-in request names another client.');
    }
    const redirect = loopbackRedirect(query.get('redirect_uri') || '');
    if (!redirect) {
      return send(res, 400, 'The sign-in request must redirect to this machine (http://127.0.0.1:<port>/...).');
    }
    const state = query.get('state') || '';
    const answer = (fields) => {
      const to = new URL(redirect.href);
      for (const [k, v] of Object.entries(fields)) to.searchParams.append(k, v);
      if (state) to.searchParams.append('state', state);
      send(res, 302, 'Signed in to the local account.', { Location: to.href });
    };
    const refuse = (description) => answer({ error: 'invalid_request', error_description: description });
    if (query.get('response_type') !== 'code') return refuse('response_type must be "code"');
    if (!(query.get('scope') || '').split(' ').includes('openid')) return refuse('the "openid" scope is required');
    if (!state) return refuse('a state is required');
    const nonce = query.get('nonce') || '';
    if (!nonce) return refuse('a nonce is required');
    const challenge = query.get('code_challenge') || '';
    if (query.get('code_challenge_method') !== 'S256' || !/^[A-Za-z0-9_-]{43}$/.test(challenge)) {
      return refuse('a PKCE S256 code challenge is required');
    }
    const code = random(32);
    codes.set(code, { redirect: redirect.href, challenge, nonce, expires: Date.now() + CODE_LIFETIME_MS });
    answer({ code });
  }

  function redeem(res, form) {
    if (form.get('grant_type') !== 'authorization_code') {
      return oauthError(res, 'unsupported_grant_type', 'only authorization codes are redeemed here');
    }
    if (form.get('client_id') !== CLIENT_ID) return oauthError(res, 'invalid_client', 'unknown client');
    // A code is taken at its first use, whatever the outcome.
    const grant = codes.take(form.get('code') || '');
    if (!grant || grant.expires <= Date.now()) return oauthError(res, 'invalid_grant', 'unknown, used or expired code');
    if (form.get('redirect_uri') !== grant.redirect) return oauthError(res, 'invalid_grant', 'the redirect differs');
    const verifier = form.get('code_verifier') || '';
    const derived = b64url(crypto.createHash('sha256').update(verifier).digest());
    if (!/^[A-Za-z0-9._~-]{43,128}$/.test(verifier) || !sameText(derived, grant.challenge)) {
      return oauthError(res, 'invalid_grant', 'the code verifier does not match the challenge');
    }
    const accessToken = random(32);
    accessTokens.set(accessToken, Date.now() + TOKEN_LIFETIME_S * 1000);
    const t = now();
    send(res, 200, {
      access_token: accessToken,
      expires_in: TOKEN_LIFETIME_S,
      token_type: 'Bearer',
      scope: 'openid email profile',
      id_token: tokens.sign({
        iss: base, aud: CLIENT_ID, sub: account.googleSub, email: account.email, email_verified: true,
        name: account.displayName, nonce: grant.nonce, iat: t, exp: t + TOKEN_LIFETIME_S,
      }),
    });
  }

  function signInWithIdp(res, body) {
    const form = new URLSearchParams(String((body && body.postBody) || ''));
    const google = tokens.verify(form.get('id_token'));
    if (form.get('providerId') !== 'google.com' || !google || google.aud !== CLIENT_ID ||
        google.sub !== account.googleSub) {
      return providerError(res, 400, 'INVALID_IDP_RESPONSE');
    }
    // The access token that came with that ID token is taken at its first use.
    const accessExpiry = accessTokens.take(form.get('access_token') || '');
    if (!accessExpiry || accessExpiry <= Date.now()) return providerError(res, 400, 'INVALID_IDP_RESPONSE');
    send(res, 200, {
      kind: 'identitytoolkit#VerifyAssertionResponse',
      providerId: 'google.com', federatedId: `https://accounts.google.com/${account.googleSub}`,
      localId: account.localId, email: account.email, emailVerified: true,
      displayName: account.displayName, idToken: providerToken(), refreshToken: refreshToken(),
      expiresIn: String(TOKEN_LIFETIME_S),
    });
  }

  function lookup(res, body) {
    const claims = tokens.verify(body && body.idToken);
    if (!claims || claims.sub !== account.localId) return providerError(res, 400, 'INVALID_ID_TOKEN');
    send(res, 200, {
      kind: 'identitytoolkit#GetAccountInfoResponse',
      users: [{ localId: account.localId, email: account.email, displayName: account.displayName,
                emailVerified: true, createdAt: String(Math.floor(createdAt)) }],
    });
  }

  function refresh(res, fields) {
    const claims = tokens.verify(fields.refresh_token);
    if (fields.grant_type !== 'refresh_token' || !claims || claims.kind !== 'refresh' ||
        claims.sub !== account.localId) {
      return providerError(res, 400, 'INVALID_REFRESH_TOKEN');
    }
    const idToken = providerToken();
    send(res, 200, {
      access_token: idToken, expires_in: String(TOKEN_LIFETIME_S), token_type: 'Bearer',
      refresh_token: fields.refresh_token, id_token: idToken, user_id: account.localId,
      project_id: PROJECT_ID,
    });
  }

  // The body as the request's type says: JSON, or a form (as a map).
  function parseBody(req, text) {
    const type = String(req.headers['content-type'] || '');
    if (type.includes('application/x-www-form-urlencoded')) return new URLSearchParams(text);
    try {
      return JSON.parse(text);
    } catch (e) {
      return null;
    }
  }

  // Whether a proof of this provider's identity was asked for: answered without the secret,
  // since it tells nothing of the secret.
  function prove(res, query) {
    const challenge = query.get('challenge') || '';
    if (!/^[A-Za-z0-9_-]{16,256}$/.test(challenge)) return send(res, 400, 'A challenge is required.');
    const proof = b64url(crypto.createHmac('sha256', secret).update(PROOF_CONTEXT + challenge).digest());
    send(res, 200, { proof });
  }

  function handle(req, res, text) {
    if (req.headers.origin !== undefined) return send(res, 403, 'Requests from web pages are refused.');
    const url = new URL(req.url, base);
    const route = `${req.method} ${url.pathname}`;
    if (route === 'GET /identity') return prove(res, url.searchParams);
    if (req.method === 'GET' && staticPages.has(url.pathname)) {
      const page = staticPages.get(url.pathname);
      return send(res, 200, page.body, Object.assign({ 'Content-Type': page.type }, page.headers));
    }
    // Everything else only for the app that holds the run's secret, the unknown included.
    if (!sameText(req.headers[SECRET_HEADER] || '', secret)) {
      return send(res, 401, 'This provider answers only the app that was started with it.');
    }
    if (route === 'GET /o/oauth2/v2/auth') return authorize(res, url.searchParams);
    if (route === 'POST /token') return redeem(res, new URLSearchParams(text));
    if (req.method !== 'POST' || !url.pathname.startsWith('/v1/')) return send(res, 404, 'Not found.');
    if (url.searchParams.get('key') !== apiKey) return providerError(res, 400, 'API_KEY_INVALID');
    const body = parseBody(req, text);
    if (!body) return providerError(res, 400, 'INVALID_JSON');
    const fields = body instanceof URLSearchParams ? Object.fromEntries(body) : body;
    if (url.pathname === '/v1/accounts:signInWithIdp') return signInWithIdp(res, fields);
    if (url.pathname === '/v1/accounts:lookup') return lookup(res, fields);
    if (url.pathname === '/v1/token') return refresh(res, fields);
    return send(res, 404, 'Not found.');
  }

  const server = http.createServer((req, res) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > BODY_LIMIT) {
        send(res, 413, 'The request is too large.');
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => {
      if (res.headersSent) return;
      try {
        handle(req, res, Buffer.concat(chunks).toString('utf8'));
      } catch (e) {
        process.stderr.write(`local-identity: ${quoted(req.method)} ${quoted(req.url.split('?')[0])} failed: ${quoted(e.message)}\n`);
        if (!res.headersSent) send(res, 500, 'The stand-in failed.');
      }
    });
  });

  const settingsFile = path.resolve(opts.settings);
  function stop() {
    try {
      fs.unlinkSync(settingsFile);
    } catch (e) {
      // already gone
    }
    server.close();
    process.exit(0);
  }
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);

  server.on('error', (e) => fail(`cannot listen: ${e.message}`));
  server.listen(Number(opts.port || 0), '127.0.0.1', () => {
    base = `http://127.0.0.1:${server.address().port}`;
    const settings = {
      API_KEY: apiKey, PROJECT_ID, GOOGLE_APP_ID: `1:0:linux:${PROJECT_ID}`, CLIENT_ID,
      BUNDLE_ID: bundleID, AUTH_URI: `${base}/o/oauth2/v2/auth`, TOKEN_URI: `${base}/token`,
      IDENTITY_TOOLKIT_URI: base, SECURE_TOKEN_URI: base, AUTHORIZE_WITHOUT_BROWSER: true,
      LOCAL_SECRET: secret,
    };
    // Whole or not at all: whoever waits for the file never reads half of it.
    fs.mkdirSync(path.dirname(settingsFile), { recursive: true, mode: 0o700 });
    const partial = `${settingsFile}.${process.pid}.tmp`;
    // Made afresh (never one another user put there), readable by its owner alone: it holds the
    // secret.
    fs.writeFileSync(partial, JSON.stringify(settings, null, 2) + '\n', { mode: 0o600, flag: 'wx' });
    fs.renameSync(partial, settingsFile);
    process.stderr.write(`local-identity: the local account signs in at ${base}\n`);
  });
}

main();
