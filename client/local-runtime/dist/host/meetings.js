// The stand-in host's meetings: the recordings the app sends for transcription, their
// transcripts, and the recorded meetings with their notes, with the "meeting.updated" and
// "meetings.updated" events that follow. A scenario may give:
//
//   "meetings": {
//     "snapshot": {"meetings": [...]},   the recorded meetings at start
//     "lines": {"<sequence>": ["[hh:mm:ss] mic: ...", ...]},   the transcript lines a
//              request of that sequence adds (else one line for each stream it carries)
//     "notes": {"summary": "...", "topic": "...", "actionItems": [...], ...}   what
//              "meeting.notes.make" makes; {"failed": "why"} makes them fail
//     "refuseTranscribe": n,   the first n "meeting.transcribe" requests are refused
//     "hold": ["meeting.transcribe", ...]   requests of these methods are taken, but
//              answered only at "test.release"
//   }
//
// Every "meeting.transcribe" request is checked: its recording id, a chunk id, a sequence that
// runs on without gaps per recording (a request sent again, or the report of a gap, repeats
// its own), and audio that is MPEG-4 ("M4A ") with AAC at 48 kHz and one channel. A request
// that fails a check is refused with the reason. What each request carried (its audio as read,
// never the audio itself) is kept for "test.meetings" and written to the journal file.

'use strict';

class MeetingRefusal extends Error {}

// The boxes of an MPEG-4 file: {type, start, end} of the children of [from, to).
function boxes(buffer, from, to) {
  const out = [];
  let at = from;
  while (at + 8 <= to) {
    let size = buffer.readUInt32BE(at);
    const type = buffer.toString('latin1', at + 4, at + 8);
    let header = 8;
    if (size === 1 && at + 16 <= to) {
      size = Number(buffer.readBigUInt64BE(at + 8));
      header = 16;
    } else if (size === 0) {
      size = to - at;
    }
    if (size < header || at + size > to) break;
    out.push({ type, start: at + header, end: at + size });
    at += size;
  }
  return out;
}

function child(buffer, box, type) {
  return boxes(buffer, box.start, box.end).find((b) => b.type === type);
}

// A descriptor's length: up to four bytes of seven bits each.
function descriptorLength(buffer, at) {
  let length = 0;
  let read = 0;
  for (; read < 4; read += 1) {
    const b = buffer[at + read];
    length = (length << 7) | (b & 0x7f);
    if (!(b & 0x80)) return { length, size: read + 1 };
  }
  return { length, size: read };
}

// What an audio chunk is: {brand, codec, sampleRate, channels, bytes}, or a problem's text.
function readAudio(base64) {
  if (typeof base64 !== 'string' || base64.length === 0) return { problem: 'no audio' };
  const buffer = Buffer.from(base64, 'base64');
  if (buffer.toString('base64') !== base64) return { problem: 'not standard Base64' };
  const top = boxes(buffer, 0, buffer.length);
  const ftyp = top.find((b) => b.type === 'ftyp');
  if (!ftyp) return { problem: 'not an MPEG-4 file' };
  const brand = buffer.toString('latin1', ftyp.start, ftyp.start + 4);
  const moov = top.find((b) => b.type === 'moov');
  const trak = moov && child(buffer, moov, 'trak');
  const mdia = trak && child(buffer, trak, 'mdia');
  const minf = mdia && child(buffer, mdia, 'minf');
  const stbl = minf && child(buffer, minf, 'stbl');
  const stsd = stbl && child(buffer, stbl, 'stsd');
  if (!stsd) return { problem: 'no audio track' };
  const entry = boxes(buffer, stsd.start + 8, stsd.end)[0];
  if (!entry || entry.type !== 'mp4a') return { problem: 'no AAC audio' };
  // The sample entry's own channel count is a fixed 2 in MPEG-4 files: the decoder's
  // configuration (the AudioSpecificConfig in the esds box) tells the real one and the rate.
  let channels = buffer.readUInt16BE(entry.start + 16);
  let sampleRate = buffer.readUInt32BE(entry.start + 24) >>> 16;
  let codec = 'mp4a';
  const esds = boxes(buffer, entry.start + 28, entry.end).find((b) => b.type === 'esds');
  if (esds) {
    let at = esds.start + 4;
    if (buffer[at] === 0x03) {
      at += 1 + descriptorLength(buffer, at + 1).size + 3;
      if (buffer[at] === 0x04) {
        at += 1 + descriptorLength(buffer, at + 1).size;
        codec = buffer[at] === 0x40 ? 'aac' : 'mp4a/' + buffer[at].toString(16);
        at += 13;
        if (buffer[at] === 0x05) {
          at += 1 + descriptorLength(buffer, at + 1).size;
          const rates = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000,
            11025, 8000, 7350];
          const index = ((buffer[at] & 0x07) << 1) | (buffer[at + 1] >> 7);
          if (index < rates.length) sampleRate = rates[index];
          channels = (buffer[at + 1] >> 3) & 0x0f;
        }
      }
    }
  }
  return { brand, codec, sampleRate, channels, bytes: buffer.length };
}

function clock(ms) {
  const d = new Date(ms);
  const two = (n) => String(n).padStart(2, '0');
  return `[${two(d.getUTCHours())}:${two(d.getUTCMinutes())}:${two(d.getUTCSeconds())}]`;
}

// The meetings a person's own machine has recorded, when no scenario names any: one in each
// state of its notes, with their transcripts, so every state of the meeting page can be seen.
function sampleMeetings(now) {
  const minute = 60 * 1000;
  const at = (minutesAgo, length) => ({
    startedAtMs: now - minutesAgo * minute,
    endedAtMs: now - minutesAgo * minute + length * minute,
  });
  const meetings = [
    Object.assign({ recordingId: 'SAMPLE-DONE', topic: 'Design review', notes: 'done',
      summary: 'We agreed on the new onboarding flow and the order of its screens.',
      decisions: ['Ship the three-step flow', 'Keep the skip button on every step'],
      actionItems: ['Ana writes the copy for step two (draft at https://docs.example.com/copy)',
        'Ben checks the contrast of the new buttons'],
      openQuestions: ['Do we need a fourth step for teams?'],
      related: ['The research notes at https://research.example.com/onboarding',
        'Also mentioned: example.org and ana@example.com'],
      transcriptIncomplete: true, micMissing: true }, at(240, 32)),
    Object.assign({ recordingId: 'SAMPLE-WAITING', topic: 'Weekly sync', notes: 'waiting' }, at(200, 18)),
    Object.assign({ recordingId: 'SAMPLE-MISSING', topic: 'Customer call', notes: 'waiting',
      transcriptIncomplete: true }, at(170, 25)),
    Object.assign({ recordingId: 'SAMPLE-DUE', topic: 'Planning', notes: 'due' }, at(140, 41)),
    Object.assign({ recordingId: 'SAMPLE-DUE-ERROR', topic: 'Retro', notes: 'due',
      notesError: 'The notes service timed out.' }, at(110, 12)),
    Object.assign({ recordingId: 'SAMPLE-FAILED', topic: 'Interview', notes: 'failed' }, at(80, 50)),
    Object.assign({ recordingId: 'SAMPLE-OFF', topic: 'Stand-up', notes: 'off' }, at(50, 9)),
    Object.assign({ recordingId: 'SAMPLE-NONE', topic: 'Quick chat', notes: 'none' }, at(30, 1)),
    Object.assign({ recordingId: 'SAMPLE-NONE-WHY', topic: 'Silent call', notes: 'none',
      notesError: 'Nothing was said in this recording.' }, at(20, 2)),
  ];
  const clock = (ms) => {
    const d = new Date(ms);
    const two = (n) => String(n).padStart(2, '0');
    return `[${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}]`;
  };
  const said = [
    ['mic', 'Shall we start with the onboarding screens?'],
    ['sys audio', 'Yes. I looked at the three-step version again this morning.'],
    ['sys audio', 'The skip button should stay on every step.'],
    ['mic', 'Agreed. Who takes the copy for step two?'],
    ['room', 'Ana can, she wrote the first draft.'],
  ];
  const transcripts = {};
  for (const m of meetings) {
    if (m.recordingId === 'SAMPLE-NONE-WHY') continue;
    transcripts[m.recordingId] = said.map(([source, text], i) =>
      `${clock(m.startedAtMs + i * 20 * 1000)} ${source}: ${text}`);
  }
  return { meetings, transcripts };
}

function createMeetings(emit, scenario, journal, options = {}) {
  const start = (scenario && scenario.meetings) ||
    (options.standalone ? { sample: sampleMeetings(Date.now()) } : {});
  let recorded = ((start.snapshot && start.snapshot.meetings) ||
    (start.sample && start.sample.meetings) || []).map((m) => Object.assign({}, m));
  const scriptedLines = start.lines || {};
  const notes = start.notes || {};
  const hold = new Set(start.hold || []);
  let refusals = start.refuseTranscribe || 0;
  const transcripts = new Map(Object.entries((start.sample && start.sample.transcripts) || {})); // recordingId -> lines
  const expected = new Map(); // recordingId -> next sequence
  const spans = new Map(); // recordingId -> {startedAtMs, endedAtMs}
  const requests = [];

  function snapshotChanged() {
    emit({ type: 'meetings.updated', snapshot: { meetings: recorded } });
  }

  function check(p) {
    if (typeof p.recordingId !== 'string' || !p.recordingId) throw new MeetingRefusal('A request names no recording.');
    if (typeof p.chunkId !== 'string' || !p.chunkId) throw new MeetingRefusal('A request has no chunk id.');
    if (!Number.isInteger(p.sequence)) throw new MeetingRefusal('A request has no sequence number.');
    const next = expected.get(p.recordingId) || 0;
    if (p.sequence !== next && p.sequence !== next - 1) {
      throw new MeetingRefusal(`Request ${p.sequence} of recording ${p.recordingId} does not follow ${next - 1}.`);
    }
    const audio = {};
    for (const stream of ['mic', 'system']) {
      if (!p[stream]) continue;
      const read = readAudio(p[stream].audio);
      if (read.problem) throw new MeetingRefusal(`The ${stream} audio is ${read.problem}.`);
      if (read.brand !== 'M4A ' || read.codec !== 'aac' || read.sampleRate !== 48000 || read.channels !== 1) {
        throw new MeetingRefusal(`The ${stream} audio is not AAC at 48 kHz with one channel in an M4A file (${read.brand}, ${read.codec}, ${read.sampleRate} Hz, ${read.channels} channels).`);
      }
      audio[stream] = Object.assign(read, { durationMs: p[stream].durationMs, startedAtMs: p[stream].startedAtMs });
    }
    return audio;
  }

  function transcribe(p) {
    let entry;
    try {
      const audio = check(p);
      entry = {
        recordingId: p.recordingId, sequence: p.sequence, chunkId: p.chunkId, audio,
        ends: !!p.ends, inPerson: !!p.inPerson, partial: !!p.partial, micUnreadable: !!p.micUnreadable,
        missingStartedAtMs: p.missingStartedAtMs, missingEndedAtMs: p.missingEndedAtMs,
      };
    } catch (e) {
      requests.push({ recordingId: p.recordingId, sequence: p.sequence, problem: e.message });
      journal('meeting.transcribe refused: ' + e.message);
      throw e;
    }
    if (refusals > 0) {
      refusals -= 1;
      entry.refused = true;
      requests.push(entry);
      journal('meeting.transcribe ' + JSON.stringify(entry));
      throw new MeetingRefusal('The transcription service is not available.');
    }
    requests.push(entry);
    journal('meeting.transcribe ' + JSON.stringify(entry));
    const next = expected.get(p.recordingId) || 0;
    const repeated = p.sequence === next - 1;
    expected.set(p.recordingId, Math.max(next, p.sequence + 1));
    const span = spans.get(p.recordingId) || {};
    for (const a of Object.values(entry.audio)) {
      span.startedAtMs = Math.min(span.startedAtMs || a.startedAtMs, a.startedAtMs);
      span.endedAtMs = Math.max(span.endedAtMs || 0, a.startedAtMs + a.durationMs);
    }
    spans.set(p.recordingId, span);
    if (!repeated && Object.keys(entry.audio).length > 0) {
      const lines = scriptedLines[String(p.sequence)] || Object.entries(entry.audio).map(
        ([stream, a]) => `${clock(a.startedAtMs)} ${stream === 'mic' ? 'mic' : 'sys audio'}: (${Math.round(a.durationMs / 1000)} s of audio)`);
      const transcript = (transcripts.get(p.recordingId) || []).concat(lines);
      transcripts.set(p.recordingId, transcript);
      emit({ type: 'meeting.updated', update: { recordingId: p.recordingId, transcript } });
    }
    if (p.ends) {
      const now = Date.now();
      const meeting = {
        recordingId: p.recordingId,
        startedAtMs: span.startedAtMs || now,
        endedAtMs: span.endedAtMs || now,
        notes: 'waiting',
      };
      if (p.partial || p.missingStartedAtMs !== undefined) meeting.transcriptIncomplete = true;
      recorded = recorded.filter((m) => m.recordingId !== p.recordingId).concat([meeting]);
      snapshotChanged();
    }
    return null;
  }

  function makeNotes(p) {
    const meeting = recorded.find((m) => m.recordingId === p.recordingId);
    if (!meeting) throw new MeetingRefusal('No meeting with this recording id.');
    const { failed, ...made } = notes;
    if (failed) {
      Object.assign(meeting, { notes: 'failed', notesError: failed });
    } else {
      Object.assign(meeting, { summary: 'Notes of the meeting.' }, made, { notes: 'done' });
      delete meeting.notesError;
    }
    snapshotChanged();
    return null;
  }

  return {
    methods: {
      'meeting.transcribe': transcribe,
      'meeting.notes.make': makeNotes,
      'meeting.get': (p) => {
        const transcript = transcripts.get(p.recordingId);
        return transcript ? { recordingId: p.recordingId, transcript } : null;
      },
      // What the requests carried, for the tests.
      'test.meetings': () => ({ requests }),
    },
    holds: (method) => hold.has(method),
    announce: () => {
      if (recorded.length > 0) snapshotChanged();
    },
    Refusal: MeetingRefusal,
  };
}

module.exports = { createMeetings, readAudio };
