// The stand-in host's privacy state: the user's excluded apps and websites, what is always
// protected, and today's record of capture decisions, with the "privacy.updated" event that
// follows each change. A scenario may give the state at start:
//
//   "privacy": {"entries": [...], "alwaysProtected": [...], "activity": [...],
//               "captured": n, "blocked": n, "auditError": "...", "incompleteHistory": bool}

'use strict';

class PrivacyRefusal extends Error {}

function createPrivacy(emit, scenario, today) {
  const start = (scenario && scenario.privacy) || {};
  const privacy = Object.assign({
    activity: [], alwaysProtected: [], blocked: 0, captured: 0,
    date: today, entries: [], incompleteHistory: false,
  }, start);

  function changed() {
    emit({ type: 'privacy.updated', snapshot: privacy });
    return privacy;
  }

  function setExcluded(p) {
    const value = typeof p.value === 'string' ? p.value.trim() : '';
    if (!value) throw new PrivacyRefusal('Enter an app or a website.');
    if (p.kind !== 'app' && p.kind !== 'website') throw new PrivacyRefusal('Choose an app or a website.');
    const entry = privacy.entries.find((e) => e.kind === p.kind && e.value === p.value);
    if (entry) {
      entry.excluded = !!p.excluded;
    } else {
      const added = { excluded: !!p.excluded, kind: p.kind, name: p.displayName || p.value,
                      protected: false, value: p.value };
      if (p.applicationPath) added.applicationPath = p.applicationPath;
      privacy.entries.push(added);
    }
    return changed();
  }

  function removeEntry(p) {
    privacy.entries = privacy.entries.filter((e) => !(e.kind === p.kind && e.value === p.value));
    return changed();
  }

  return {
    methods: {
      'privacy.snapshot': () => privacy,
      'privacy.setExcluded': setExcluded,
      'privacy.removeEntry': removeEntry,
    },
    Refusal: PrivacyRefusal,
  };
}

module.exports = { createPrivacy };
