// document.h: `Document`, the annotations of one overlay session in drawing order, with undo and redo as
// whole-list snapshots. Every editing action is one begin-edit and one commit, so one undo step restores
// the list exactly as it was before the action.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "editor/annotation.h"

namespace velmora {

// A full copy of an object list. Copies share the immutable parts of their annotations, and freehand
// points are copied on write, so a snapshot stays exactly as it was taken.
using DocumentSnapshot = std::vector<Annotation>;

inline constexpr std::size_t kMaxUndoSnapshots = 100;

// Owned and edited by one thread (the overlay's).
struct Document {
    std::vector<Annotation> objects;          // index 0 is drawn first; the last is on top and hit first
    std::vector<DocumentSnapshot> undo;       // oldest first; at most kMaxUndoSnapshots after any commit
    std::vector<DocumentSnapshot> redo;       // oldest first
    std::optional<DocumentSnapshot> pending;  // the state when the current edit began
};

// Appends on top.
void document_push(Document& doc, Annotation annotation);
// Remembers the objects as they are now; a snapshot left from an earlier begin is dropped.
void document_begin_edit(Document& doc);
// Ends the edit: without a begin nothing happens; unchanged drops the snapshot; changed pushes it onto
// undo (dropping the oldest beyond 100) and empties redo.
void document_commit(Document& doc, bool changed);
// Swap whole lists; false (and nothing happens) when the stack is empty. Redo pushes onto undo uncapped.
bool document_undo(Document& doc);
bool document_redo(Document& doc);
// Removes and returns the annotation at `index`. An index at or past the end is a caller error that ends
// the program with a message.
Annotation document_remove(Document& doc, std::size_t index);
// Moves every annotation by whole pixels; (0, 0) does nothing.
void document_translate_all(Document& doc, std::int32_t dx, std::int32_t dy);
std::optional<Annotation> clone_optional_annotation(const Document& doc, std::size_t index);

}  // namespace velmora
