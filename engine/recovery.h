#pragma once
// Getting a site folder out of any half state. Every command that opens a
// site folder runs recoverSite first, holding the site lock: it finishes the
// work of every transaction record whose commit point was reached and undoes
// the rest, then sweeps what a crash can leave (temporary files, a tile
// folder without its guard page) and the half states that earlier versions
// could leave. Afterwards every picture of the site is either whole in the
// site folder or fully locked.

#include "engine/engine.h"
#include "engine/journal.h"

#include <string>

namespace tavrel {

// Finishes or undoes one entry of a record, as its commit point says: a lock
// is committed once its whole protected page is on disk beside a page script
// with the recorded KEY2; a relock once the page script carries the recorded
// KEY2; an unlock once its page, script or a tile is gone (its backup stays,
// so it can always be finished). Returns a sentence for the
// user saying what was done. Throws Failure when a file operation fails.
Message settleEntry(const EngineContext& context, const JournalEntry& entry);

// settleEntry for a picture that is failing already: its own failure is the
// one told. False when it could not be settled now; the record then leads
// the next recovery to it.
bool settleEntryQuietly(const EngineContext& context, const JournalEntry& entry) noexcept;

// Settles every entry of record, then removes the record. Throws Failure
// when that cannot be done; the record then stays for the next recovery.
void settleRecord(const EngineContext& context, const JournalRecord& record, bool tellUser);

// The recovery of the context's site folder. What it does is told through
// context.messages, one sentence per picture; what it cannot do is told
// too and left for the next time. Never throws a Failure.
void recoverSite(const EngineContext& context);

}  // namespace tavrel
