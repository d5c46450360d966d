// The stand-in host's share links: "chatShares.*" for chats and messages and "shares.*" for
// artifact revisions, answered from memory. A link's URL carries its key in the fragment
// (https://share.invalid/<id>#<key>), and opening a shared chat ("chatShares.import") needs that
// key; a link that no one here made opens one of the chats other people shared (the chat
// section's "shared", by share id). Making a link again for the same target (the chat, or the
// same message through the same later message; the same artifact revision) renews it: the same
// id and key, a new time.
//
// Artifact links are made only for the revisions that the scenario's "runs" section lists under
// "artifacts" (see runs.js). Refusing or holding a request is the main host's "methods" and
// "sequence" sections.

'use strict';

const crypto = require('crypto');
const { Refusal } = require('./chats');

function newKey() {
  return crypto.randomBytes(16).toString('base64url');
}

function createSharing(now, newId, chats, runsConfig) {
  const chatShares = new Map(); // shareId -> {share, key, throughMessageId}
  const artifactShares = new Map(); // shareId -> {share, key}
  const artifacts = (runsConfig && runsConfig.artifacts) || {};

  function sameTarget(entry, p) {
    return entry.share.chatId === p.chatId &&
      (entry.share.messageId || null) === (p.messageId || null) &&
      (entry.throughMessageId || null) === (p.throughMessageId || null);
  }

  const methods = {
    'chatShares.create': (p) => {
      if (!chats.has(p.chatId)) throw new Refusal('No chat with this id.');
      if (p.throughMessageId && !p.messageId) throw new Refusal('A range of messages needs its first message.');
      const existing = [...chatShares.values()].find((e) => sameTarget(e, p));
      if (existing) {
        existing.share = Object.assign({}, existing.share, { createdAt: now() });
        return existing.share;
      }
      const shareId = newId('share');
      const key = newKey();
      const share = { chatId: p.chatId, createdAt: now(), shareId, url: `https://share.invalid/${shareId}#${key}` };
      if (p.messageId) share.messageId = p.messageId;
      chatShares.set(shareId, { share, key, throughMessageId: p.throughMessageId || null });
      return share;
    },
    'chatShares.list': (p) => [...chatShares.values()].filter((e) => e.share.chatId === p.chatId).map((e) => e.share),
    'chatShares.revoke': (p) => {
      chatShares.delete(p.shareId);
      return null;
    },
    'chatShares.import': (p) => {
      const entry = chatShares.get(p.shareId);
      if (entry) {
        if (entry.key !== p.key) throw new Refusal('This chat link is not valid.');
        return { chatId: entry.share.chatId };
      }
      // A chat that someone else shared: the scenario's "shared" chats.
      const imported = chats.importShared(p.shareId);
      if (!imported) throw new Refusal('This chat link is not valid.');
      return { chatId: imported };
    },

    'shares.create': (p) => {
      const revisions = artifacts[p.chatId] || {};
      if (!revisions[String(p.revision)]) throw new Refusal('No artifact with this revision.');
      const existing = [...artifactShares.values()].find((e) => e.share.chatId === p.chatId && e.share.revision === p.revision);
      if (existing) return existing.share;
      const shareId = newId('artifact');
      const key = newKey();
      const share = { chatId: p.chatId, revision: p.revision, shareId, url: `https://share.invalid/a/${shareId}#${key}` };
      artifactShares.set(shareId, { share, key });
      return share;
    },
    'shares.list': (p) => [...artifactShares.values()].filter((e) => e.share.chatId === p.chatId).map((e) => e.share),
    'shares.revoke': (p) => {
      artifactShares.delete(p.shareId);
      return null;
    },
  };

  return {
    methods,
    clear() {
      chatShares.clear();
      artifactShares.clear();
    },
  };
}

module.exports = { createSharing };
