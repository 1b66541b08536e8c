// document.cpp: the annotation list with its undo and redo snapshots.
#include "editor/document.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace velmora {

void document_push(Document& doc, Annotation annotation) { doc.objects.push_back(std::move(annotation)); }

// Must run before the objects change, since the copy taken here is what undo later restores.
void document_begin_edit(Document& doc) { doc.pending = doc.objects; }

void document_commit(Document& doc, bool changed) {
    // The exchange empties pending on every path, so a second commit without a new begin does
    // nothing.
    std::optional<DocumentSnapshot> before = std::exchange(doc.pending, std::nullopt);
    if (!before || !changed) return;
    doc.undo.push_back(std::move(*before));
    // One erase is enough: undo and redo only move snapshots between the stacks, so their combined
    // size never exceeds 100 before this push.
    if (doc.undo.size() > kMaxUndoSnapshots) doc.undo.erase(doc.undo.begin());
    doc.redo.clear();
}

bool document_undo(Document& doc) {
    if (doc.undo.empty()) return false;
    // The current list goes to redo as the last undo snapshot replaces it; pop_back then drops the
    // moved-from slot.
    doc.redo.push_back(std::exchange(doc.objects, std::move(doc.undo.back())));
    doc.undo.pop_back();
    return true;
}

bool document_redo(Document& doc) {
    if (doc.redo.empty()) return false;
    doc.undo.push_back(std::exchange(doc.objects, std::move(doc.redo.back())));
    doc.redo.pop_back();
    return true;
}

Annotation document_remove(Document& doc, std::size_t index) {
    if (index >= doc.objects.size()) {
        std::fprintf(stderr, "document_remove: index %zu out of range for %zu objects\n", index,
                     doc.objects.size());
        std::abort();
    }
    Annotation a = std::move(doc.objects[index]);
    doc.objects.erase(doc.objects.begin() + std::ptrdiff_t(index));
    return a;
}

void document_translate_all(Document& doc, std::int32_t dx, std::int32_t dy) {
    if (dx == 0 && dy == 0) return;
    // Snapshots in undo, redo and pending keep their old coordinates.
    for (Annotation& a : doc.objects) translate_annotation(a, float(dx), float(dy));
}

std::optional<Annotation> clone_optional_annotation(const Document& doc, std::size_t index) {
    // Unlike document_remove, an index past the end gives nullopt instead of aborting.
    if (index >= doc.objects.size()) return std::nullopt;
    return clone_annotation(doc.objects[index]);
}

}  // namespace velmora
