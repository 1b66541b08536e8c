// The document's undo and redo: scripted edit sequences against the expected lists and stack depths, the
// 100-snapshot cap, and snapshots that stay as they were taken.
#include "editor/document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// A vertical line from y 0 to 10 whose x serves as its identity, which lets xs() tell objects
// apart and check their order.
Annotation line_at(float x) {
    Annotation a;
    a.data = LineData{{x, 0}, {x, 10}};
    return a;
}

// The objects as their start x, for compact expectations.
std::vector<float> xs(const std::vector<Annotation>& objects) {
    std::vector<float> out;
    for (const Annotation& a : objects) out.push_back(a.as<LineData>()->start.x);
    return out;
}

// One step of a script: 'p' push (begin, push x, commit changed), 'b' begin, 'a' push x without framing,
// 'c' commit changed, 'n' commit unchanged, 'u' undo, 'r' redo.
struct Step {
    char op;
    float x = 0;
};

// The results of undo and redo are dropped here, so scripts may call them on empty stacks. The
// reported values have a test of their own.
void run(Document& doc, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        switch (s.op) {
            case 'p':
                document_begin_edit(doc);
                document_push(doc, line_at(s.x));
                document_commit(doc, true);
                break;
            case 'b':
                document_begin_edit(doc);
                break;
            case 'a':
                document_push(doc, line_at(s.x));
                break;
            case 'c':
                document_commit(doc, true);
                break;
            case 'n':
                document_commit(doc, false);
                break;
            case 'u':
                document_undo(doc);
                break;
            case 'r':
                document_redo(doc);
                break;
        }
    }
}

TEST(Document, UndoRedoScripts) {
    struct Case {
        std::string what;
        std::vector<Step> steps;
        std::vector<float> objects;
        // The expected depths of the two stacks once the script has ended.
        std::size_t undo, redo;
    };
    const Case cases[] = {
        {"two pushes", {{'p', 1}, {'p', 2}}, {1, 2}, 2, 0},
        {"undo twice", {{'p', 1}, {'p', 2}, {'u'}, {'u'}}, {}, 0, 2},
        {"undo then redo", {{'p', 1}, {'p', 2}, {'u'}, {'u'}, {'r'}}, {1}, 1, 1},
        {"unchanged commit after undos keeps redo",
         {{'p', 1}, {'p', 2}, {'u'}, {'u'}, {'b'}, {'n'}},
         {},
         0,
         2},
        {"changed commit after undo empties redo", {{'p', 1}, {'p', 2}, {'u'}, {'p', 3}}, {1, 3}, 2, 0},
        {"undo and redo on empty stacks", {{'u'}, {'r'}}, {}, 0, 0},
        {"two begins: the second snapshot counts",
         {{'p', 1}, {'b'}, {'a', 2}, {'b'}, {'a', 3}, {'c'}, {'u'}},
         {1, 2},
         1,
         1},
        {"commit without begin does nothing", {{'a', 1}, {'c'}}, {1}, 0, 0},
        {"redo pushes onto undo", {{'p', 1}, {'u'}, {'r'}, {'u'}}, {}, 0, 1},
    };
    for (const Case& c : cases) {
        Document doc;
        // Every case starts from a fresh document. In the case with two begins, the second begin
        // replaces the pending snapshot {1} with {1, 2}, so the commit stores {1, 2} and the undo
        // returns to it, leaving 3 on the redo side.
        run(doc, c.steps);
        EXPECT_EQ(xs(doc.objects), c.objects) << c.what;
        EXPECT_EQ(doc.undo.size(), c.undo) << c.what;
        EXPECT_EQ(doc.redo.size(), c.redo) << c.what;
        // A commit clears the pending snapshot whether or not it reports a change, so no script
        // may leave one behind.
        EXPECT_FALSE(doc.pending) << c.what;
    }
}

TEST(Document, UndoAndRedoReportWhetherAnythingChanged) {
    Document doc;
    EXPECT_FALSE(document_undo(doc));
    EXPECT_FALSE(document_redo(doc));
    run(doc, {{'p', 1}});
    EXPECT_TRUE(document_undo(doc));
    EXPECT_TRUE(document_redo(doc));
    EXPECT_FALSE(document_redo(doc));
}

TEST(Document, KeepsAtMostOneHundredSnapshots) {
    Document doc;
    // Push i stores the state before it, so the 101 snapshots would run from the empty list to
    // {0..99}. The cap drops the oldest, which is the empty list.
    for (int i = 0; i < 101; ++i) run(doc, {{'p', float(i)}});
    EXPECT_EQ(doc.undo.size(), kMaxUndoSnapshots);
    // Undoes until nothing is left. Each step moves one state to redo, hence the 100 entries
    // expected below.
    while (document_undo(doc)) {
    }
    EXPECT_EQ(xs(doc.objects), std::vector<float>{0}) << "the state before the first push is gone";
    EXPECT_EQ(doc.redo.size(), 100u);
}

TEST(Document, SnapshotsStayAsTaken) {
    Document doc;
    Annotation stroke;
    stroke.data = FreehandData{FreehandPoints({{0, 0}, {5, 5}})};
    document_begin_edit(doc);
    document_push(doc, stroke);
    document_commit(doc, true);

    document_begin_edit(doc);
    // Changes the points in place through edit(). The snapshot taken by the begin above must not
    // see this, or the undo would bring back the altered stroke.
    doc.objects[0].as<FreehandData>()->points.edit().push_back({9, 9});
    // The move also applies to the point just added, so (9, 9) ends as (10, 10). Both changes lie
    // in one edit, and a single undo reverts them together.
    translate_annotation(doc.objects[0], 1, 1);
    document_commit(doc, true);

    ASSERT_TRUE(document_undo(doc));
    EXPECT_EQ(doc.objects[0].as<FreehandData>()->points.view(), (std::vector<PointF>{{0, 0}, {5, 5}}));
    ASSERT_TRUE(document_redo(doc));
    EXPECT_EQ(doc.objects[0].as<FreehandData>()->points.view(),
              (std::vector<PointF>{{1, 1}, {6, 6}, {10, 10}}));
}

TEST(Document, RemoveTranslateAndClone) {
    Document doc;
    // Pushing without begin and commit changes the objects but records no undo step.
    for (float x : {1.0f, 2.0f, 3.0f}) document_push(doc, line_at(x));
    // Removing hands back the object taken out, and the later ones move up by one index.
    EXPECT_EQ(document_remove(doc, 1).as<LineData>()->start.x, 2);
    EXPECT_EQ(xs(doc.objects), (std::vector<float>{1, 3}));
    document_translate_all(doc, 0, 0);
    EXPECT_EQ(xs(doc.objects), (std::vector<float>{1, 3}));
    // Both ends of each line move: the start x values 1 and 3 become -4 and -2, and the end y goes
    // from 10 to 12.
    document_translate_all(doc, -5, 2);
    EXPECT_EQ(xs(doc.objects), (std::vector<float>{-4, -2}));
    EXPECT_EQ(doc.objects[0].as<LineData>()->end.y, 12);
    EXPECT_TRUE(clone_optional_annotation(doc, 1));
    // Two objects remain, so index 2 is one past the end and gives an empty optional.
    EXPECT_FALSE(clone_optional_annotation(doc, 2));
    // Unlike the clone, removing at a bad index ends the process. The statement runs in a child
    // process, so this document is untouched.
    EXPECT_DEATH(document_remove(doc, 2), "out of range");
}

}  // namespace
}  // namespace velmora
