// The stand-in host's browser page: what the extension would answer about the page Chrome shows
// and the marks it draws there. A scenario gives them:
//
//   "page": {
//     "texts": [BrowserPageText or null, ...]   answered in turn to "browser.pageText", the last
//                                               one again once they run out; none: no page
//     "holdText": true                          "browser.pageText" is never answered (until
//                                               "test.release")
//     "marks": [BrowserPageMarkResult or null, ...]   answered in turn to "browser.pageMark", the
//                                               last one again; none: {"done": true}
//     "holdMarks": true                         "browser.pageMark" is never answered
//   }
//
// Both calls go to the journal as {"pageText": n} (the n-th ask, from 1) and {"pageMark": params}.
// The page's own events ("browser.page") are pushed by a test through "test.run"'s "event"
// action, or by "test.page" with the event as its parameters.

'use strict';

function createPage(emit, scenario, journal) {
  const config = (scenario && scenario.page) || {};
  let texts = 0;
  let marks = 0;

  function inTurn(list, n, otherwise) {
    if (!Array.isArray(list) || !list.length) return otherwise;
    return list[Math.min(n, list.length - 1)];
  }

  return {
    methods: {
      'browser.pageText': () => {
        texts += 1;
        journal(JSON.stringify({ pageText: texts }));
        return inTurn(config.texts, texts - 1, null);
      },
      'browser.pageMark': (p) => {
        marks += 1;
        journal(JSON.stringify({ pageMark: p === undefined ? null : p }));
        return inTurn(config.marks, marks - 1, { done: true });
      },
      'test.page': (p) => {
        emit({ type: 'browser.page', event: p });
        return null;
      },
    },
    holds(method) {
      return (method === 'browser.pageText' && config.holdText === true) ||
        (method === 'browser.pageMark' && config.holdMarks === true);
    },
  };
}

module.exports = { createPage };
