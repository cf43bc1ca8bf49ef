// The link walk against the links that the rebuild writes: whatever tree the links were written from,
// the walk places every record back where it stood and the rebuild would rewrite nothing; one link
// changed either moves a record, and the walk names it, or moves none, and the rebuild writes that
// link alone back.
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>

#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Pointers_Walk.h"
#include "pointers_fixture.h"

namespace {

using fixture::F;
using fixture::G;
using fixture::Node;

class PointersWalkTest : public DesignTest {
  protected:
    // The placement as text: key(children), as the tree's shape below.
    static QString placed(const DesignPlacement& p, int32_t n) {
        const int32_t r = p.recordOf(n);
        QString text = (p.isFieldNode(n) ? QStringLiteral("f_") : QStringLiteral("g_")) + QString::number(r);
        QStringList children;
        for (int32_t c = p.firstChild(n); c != DesignPlacement::kNone; c = p.next(c))
            children << placed(p, c);
        return children.isEmpty() ? text : text + "(" + children.join(",") + ")";
    }
    QString shape(DesignNode node) const {
        QStringList children;
        for (int i = 0; i < tree.childCount(node); ++i) children << shape(tree.child(node, i));
        return children.isEmpty() ? tree.key(node) : tree.key(node) + "(" + children.join(",") + ")";
    }
    // The tree's links written, and taken as the load takes them: stored, as they stand.
    void writeAndStore(const Node& root) {
        fixture::build(tree, root, 60);
        gPTR_RebuildPointers();
        for (GroupDefinition& g : gaGroups)
            if (g.Grpi > 0) {
                g.bInDatabase = true;
                gCALV_KeepStoredCopies(g);
            }
        for (int f = 1; f <= giNrOfFields; ++f)
            if (FieldDefinition& field = gaFields[size_t(f)]; field.lFieldId > 0) {
                field.bInDatabase = true;
                gCALV_KeepStoredCopies(field);
            }
    }
    // A change of one link as the load would read it: the stored copy too.
    static void setGroupLink(int g, int16_t GroupDefinition::*link, int16_t GroupDefinition::*stored,
                             int value) {
        gaGroups[size_t(g)].*link = int16_t(value);
        gaGroups[size_t(g)].*stored = int16_t(value);
    }
    static void setFieldLink(int f, int16_t FieldDefinition::*link, int16_t FieldDefinition::*stored,
                             int value) {
        gaFields[size_t(f)].*link = int16_t(value);
        gaFields[size_t(f)].*stored = int16_t(value);
    }
    // Order numbers moved, every link that names one made to agree, as the load reads a design stored
    // so: the stored copies too, and the field order by number.
    static void moveOrderNumbers(const std::map<int, int>& to) {
        const auto moved = [&](int16_t& value, int16_t& stored) {
            const auto at = to.find(value);
            if (at != to.end()) value = stored = int16_t(at->second);
        };
        for (GroupDefinition& g : gaGroups)
            if (g.Grpi > 0) moved(g.lFirstField, g.iStoredFirstField);
        std::vector<FieldOrderEntry> order;
        for (int f = 1; f <= giNrOfFields; ++f) {
            FieldDefinition& field = gaFields[size_t(f)];
            if (field.lFieldId <= 0) continue;
            moved(field.nOmod, field.iStoredOmod);
            moved(field.lParentField, field.iStoredParentField);
            moved(field.lNextField, field.iStoredNextField);
            moved(field.lChildField, field.iStoredChildField);
            order.push_back({field.nOmod, f, 0});
        }
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.nOmod < b.nOmod; });
        gaFieldOrder.assign(1, FieldOrderEntry{});
        gaFieldOrder.insert(gaFieldOrder.end(), order.begin(), order.end());
    }
    // The columns the save changed of the rows stored as `groups` and `fields` hold them, in the words
    // and the order of the load's list.
    static QStringList changedSince(const std::vector<GroupDefinition>& groups,
                                    const std::vector<FieldDefinition>& fields) {
        QStringList changed;
        const auto column = [&](const QString& row, const char* name, int stored, int now) {
            if (stored != now)
                changed << QStringLiteral("%1 %2 = %3 becomes %4").arg(row).arg(name).arg(stored).arg(now);
        };
        for (size_t s = 0; s < groups.size(); ++s) {
            const GroupDefinition& stored = groups[s];
            if (!stored.bInDatabase || stored.Grpi <= 0) continue;
            const GroupDefinition& now = gaGroups[s];
            const QString row = QStringLiteral("qxlmd315 grpi %1").arg(stored.Grpi);
            if (now.Grpi != stored.Grpi) {
                changed << row + QStringLiteral(" is removed");
                continue;
            }
            column(row, "pare", stored.iStoredParentGroup, now.lParentGroup);
            column(row, "prev", stored.iStoredPreviousGroup, now.lPreviousGroup);
            column(row, "next", stored.iStoredNextGroup, now.lNextGroup);
            column(row, "chld", stored.iStoredChildGroup, now.lChildGroup);
            column(row, "fld1", stored.iStoredFirstField, now.lFirstField);
        }
        for (size_t s = groups.size(); s < gaGroups.size(); ++s)
            if (gaGroups[s].Grpi > 0)
                changed << QStringLiteral("qxlmd315 grpi %1 is added").arg(gaGroups[s].Grpi);
        for (int f = 1; f <= giNrOfFields; ++f) {
            const FieldDefinition& stored = fields[size_t(f)];
            if (!stored.bInDatabase || stored.lFieldId <= 0) continue;
            const FieldDefinition& now = gaFields[size_t(f)];
            column(QStringLiteral("qxlmd301 sequ %1").arg(f), "omod", stored.iStoredOmod, now.nOmod);
            const QString row = QStringLiteral("qxlmd308 sequ %1").arg(f);
            column(row, "grpi", stored.iStoredGrpi, now.Grpi);
            column(row, "pare", stored.iStoredParentField, now.lParentField);
            column(row, "next", stored.iStoredNextField, now.lNextField);
            column(row, "chld", stored.iStoredChildField, now.lChildField);
        }
        return changed;
    }
};

// Random designs: groups holding fields, sub-groups or both (the rebuild gives the fields beside
// sub-groups virtual groups of their own), fields with follow-ups two deep.
struct RandomDesign {
    explicit RandomDesign(quint32 seed) : rng(seed) {}
    Node field(int depth) {
        ++fields;
        Node f = F(fields, 10 * fields);
        if (depth < 2 && rng.bounded(4) == 0)
            for (int k = rng.bounded(1, 3); k > 0; --k) f.kids.push_back(field(depth + 1));
        return f;
    }
    Node group(int index, int depth) {
        Node g = G(index);
        for (int k = rng.bounded(0, 5); k > 0; --k)
            g.kids.push_back(depth < 3 && rng.bounded(3) == 0 ? group(++groups, depth + 1) : field(0));
        return g;
    }
    QRandomGenerator rng;
    int groups = 0;
    int fields = 0;
};

TEST_F(PointersWalkTest, EveryTreeTheLinksWereWrittenFromIsPlacedBackAsItStoodAndNothingIsRewritten) {
    for (quint32 seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        RandomDesign design(seed);
        writeAndStore(design.group(0, 0));
        const DesignPlacement placement = gPTR_PlaceDesign();
        ASSERT_EQ(placement.firstTop(), 0);
        EXPECT_EQ(placed(placement, 0), shape(tree.find("g_0")));
        EXPECT_EQ(gPTR_MovedRecord(placement), std::nullopt);
        EXPECT_EQ(gPTR_RewrittenLinks(placement), QStringList());
        for (int32_t n = 0; n < placement.nodeCount(); ++n) EXPECT_FALSE(placement.reattached(n)) << n;
    }
}

// Every link column of every row of random designs, the form's included, set in turn to every value
// that names a record (or none). Where the walk says no record moves, the tree stands as it was
// written and the rebuild rewrites that one link alone, back to what it was; where it says one moves,
// it names a record out of place by its anchor link, and every link it names as it stands.
TEST_F(PointersWalkTest, OneLinkChangedMovesARecordThatIsNamedOrIsTheOneLinkTheRebuildWritesBack) {
    const QRegularExpression named(QStringLiteral("qxlmd3(15 grpi|08 sequ) (\\d+) (\\w+) = (-?\\d+)"));
    const auto holds = [](const QRegularExpressionMatch& m) {
        const int number = m.captured(2).toInt();
        const QString column = m.captured(3);
        const int value = m.captured(4).toInt();
        if (m.captured(1).startsWith(QLatin1String("15"))) {
            const GroupDefinition& g = gaGroups[size_t(number - 1)];
            const std::map<QString, int> links{{"pare", g.lParentGroup},
                                               {"prev", g.lPreviousGroup},
                                               {"next", g.lNextGroup},
                                               {"chld", g.lChildGroup},
                                               {"fld1", g.lFirstField}};
            return links.at(column) == value;
        }
        const FieldDefinition& f = gaFields[size_t(number)];
        const std::map<QString, int> links{
            {"grpi", f.Grpi}, {"pare", f.lParentField}, {"next", f.lNextField}, {"chld", f.lChildField}};
        return links.at(column) == value;
    };
    int refused = 0;
    int mended = 0;
    for (quint32 seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        RandomDesign design(seed);
        writeAndStore(design.group(0, 0));
        const QString written = shape(tree.find("g_0"));
        QList<int> groups{0};
        QList<int> omods{0};
        for (int g = 0; g < int(gaGroups.size()); ++g)
            if (gaGroups[size_t(g)].Grpi > 0) groups << g + 1;
        for (int f = 1; f <= giNrOfFields; ++f) omods << gaFields[size_t(f)].nOmod;
        const auto sweep = [&](const QString& row, auto&& set, int seedValue, const QList<int>& values,
                               const char* column) {
            for (const int value : values) {
                if (value == seedValue) continue;
                const QString change = row + QLatin1Char(' ') + QLatin1String(column) +
                                       QStringLiteral(" = ") + QString::number(value);
                SCOPED_TRACE(change.toStdString());
                set(value);
                const DesignPlacement placement = gPTR_PlaceDesign();
                const std::optional<QString> moved = gPTR_MovedRecord(placement);
                if (!moved) {
                    ++mended;
                    EXPECT_EQ(placed(placement, 0), written);
                    EXPECT_EQ(gPTR_RewrittenLinks(placement),
                              QStringList{change + QStringLiteral(" becomes ") + QString::number(seedValue)});
                } else {
                    ++refused;
                    QRegularExpressionMatchIterator links = named.globalMatch(*moved);
                    ASSERT_TRUE(links.hasNext()) << moved->toStdString();
                    const QRegularExpressionMatch first = links.peekNext();
                    const bool ofGroup = first.captured(1).startsWith(QLatin1String("15"));
                    const int record = first.captured(2).toInt();
                    const QString anchorColumn = first.captured(3);
                    EXPECT_TRUE(ofGroup ? anchorColumn == "pare" || anchorColumn == "prev"
                                        : anchorColumn == "grpi" || anchorColumn == "pare")
                        << moved->toStdString();
                    const int node = ofGroup ? record - 1 : placement.fieldNode(record);
                    EXPECT_TRUE(
                        placement.reattached(node) ||
                        (ofGroup && gaGroups[size_t(node)].bVirtualGroup && !placement.walkedVirtual(node)))
                        << moved->toStdString();
                    int count = 0;
                    while (links.hasNext()) {
                        const QRegularExpressionMatch link = links.next();
                        ++count;
                        EXPECT_TRUE(holds(link)) << moved->toStdString();
                    }
                    EXPECT_GE(count, 2) << moved->toStdString();
                }
                set(seedValue);
            }
        };
        for (int g = 0; g < int(gaGroups.size()); ++g) {
            if (gaGroups[size_t(g)].Grpi <= 0) continue;
            const QString row = QStringLiteral("qxlmd315 grpi %1").arg(g + 1);
            const GroupDefinition seedGroup = gaGroups[size_t(g)];
            const auto groupLink = [&](int16_t GroupDefinition::*link, int16_t GroupDefinition::*stored) {
                return [g, link, stored](int value) { setGroupLink(g, link, stored, value); };
            };
            sweep(row, groupLink(&GroupDefinition::lParentGroup, &GroupDefinition::iStoredParentGroup),
                  seedGroup.lParentGroup, groups, "pare");
            sweep(row, groupLink(&GroupDefinition::lPreviousGroup, &GroupDefinition::iStoredPreviousGroup),
                  seedGroup.lPreviousGroup, groups, "prev");
            sweep(row, groupLink(&GroupDefinition::lNextGroup, &GroupDefinition::iStoredNextGroup),
                  seedGroup.lNextGroup, groups, "next");
            sweep(row, groupLink(&GroupDefinition::lChildGroup, &GroupDefinition::iStoredChildGroup),
                  seedGroup.lChildGroup, groups, "chld");
            sweep(row, groupLink(&GroupDefinition::lFirstField, &GroupDefinition::iStoredFirstField),
                  seedGroup.lFirstField, omods, "fld1");
        }
        for (int f = 1; f <= giNrOfFields; ++f) {
            const QString row = QStringLiteral("qxlmd308 sequ %1").arg(f);
            const FieldDefinition& seedField = gaFields[size_t(f)];
            const auto fieldLink = [&](int16_t FieldDefinition::*link, int16_t FieldDefinition::*stored) {
                return [f, link, stored](int value) { setFieldLink(f, link, stored, value); };
            };
            sweep(row, fieldLink(&FieldDefinition::Grpi, &FieldDefinition::iStoredGrpi), seedField.Grpi,
                  groups.mid(1), "grpi");
            sweep(row, fieldLink(&FieldDefinition::lParentField, &FieldDefinition::iStoredParentField),
                  seedField.lParentField, omods, "pare");
            sweep(row, fieldLink(&FieldDefinition::lNextField, &FieldDefinition::iStoredNextField),
                  seedField.lNextField, omods, "next");
            sweep(row, fieldLink(&FieldDefinition::lChildField, &FieldDefinition::iStoredChildField),
                  seedField.lChildField, omods, "chld");
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(mended, 0);
}

// Order numbers out of the tree's order, every link agreeing with them: the load tells each order
// number and link the save writes otherwise, and that is what the save's own renumbering, rebuild and
// structure update write, column for column. Moved are two numbers, which the save repairs; all of
// them, so that most fields change and the save hands out every number afresh; and the last past
// 32000, which asks for that too.
TEST_F(PointersWalkTest, OrderNumbersTheSaveRewritesAreToldAsItWritesThem) {
    enum class Move { SwapTwo, Shuffle, PastThreshold };
    int told = 0;
    for (quint32 seed = 1; seed <= 80; ++seed) {
        for (const Move move : {Move::SwapTwo, Move::Shuffle, Move::PastThreshold}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", move " << int(move));
            RandomDesign design(seed);
            writeAndStore(design.group(0, 0));
            std::vector<int> omods;  // in tree order
            for (const DesignNode n : tree.nodesInDisplayOrder())
                if (gCALV_bIsFieldKey(tree.key(n)))
                    omods.push_back(gaFields[size_t(gCALV_lIndexOfKey(tree.key(n)))].nOmod);
            if (omods.size() < 3) continue;
            std::vector<int> moved = omods;
            QRandomGenerator rng(seed);
            if (move == Move::SwapTwo)
                std::swap(moved[rng.bounded(int(moved.size()))], moved[rng.bounded(int(moved.size()))]);
            else if (move == Move::Shuffle)
                std::shuffle(moved.begin(), moved.end(), rng);
            else
                moved.back() = 32000 + int(rng.bounded(700));
            std::map<int, int> to;
            for (size_t i = 0; i < omods.size(); ++i) to[omods[i]] = moved[i];
            const QString written = shape(tree.find("g_0"));
            moveOrderNumbers(to);

            const DesignPlacement placement = gPTR_PlaceDesign();
            ASSERT_EQ(gPTR_MovedRecord(placement), std::nullopt);
            ASSERT_EQ(placed(placement, 0), written);
            const QStringList mended = gPTR_RewrittenLinks(placement);
            const std::vector<GroupDefinition> groups = gaGroups;
            const std::vector<FieldDefinition> fields = gaFields;
            gPTR_RebuildPointers();
            ASSERT_TRUE(gPTR_UpdateStructure());
            EXPECT_EQ(mended, changedSince(groups, fields));
            told += int(!mended.isEmpty());
        }
    }
    EXPECT_GT(told, 100);
}

// A form of three groups under the root: grpi 2 with three fields, grpi 3 holding grpi 4 and grpi 5
// (which holds only grpi 6), and grpi 7 with one field.
Node smallForm() {
    return G(0, {G(1, {F(1, 10), F(2, 20), F(3, 30)}), G(2, {G(3, {F(4, 40)}), G(4, {G(5, {F(5, 50)})})}),
                 G(6, {F(6, 60)})});
}

// What the walk says of one link changed, in words: a record that moves is named with its own link and
// the link that leads to it or holds its place, "loop" only where a chain comes back to a record it
// passed; a link that moves none is what the rebuild writes otherwise, whichever way the walk meets it.
TEST_F(PointersWalkTest, AMovedRecordIsNamedAsItStandsAndALinkThatMovesNoneIsRewritten) {
    const struct {
        const char* what;
        std::function<void()> change;
        QString moved;       // the reason, or empty
        QStringList mended;  // where no record moves
    } cases[] = {
        {"a group its own parent",
         [] { setGroupLink(1, &GroupDefinition::lParentGroup, &GroupDefinition::iStoredParentGroup, 2); },
         "qxlmd315 grpi 2 pare = 2 makes a loop back to grpi 2 and does not agree with qxlmd315 grpi 1 chld "
         "= 2",
         {}},
        {"a chain of fields back to its start",
         [] { setFieldLink(2, &FieldDefinition::lNextField, &FieldDefinition::iStoredNextField, 10); },
         "qxlmd308 sequ 3 grpi = 2 does not agree with qxlmd308 sequ 2 next = 10, which makes a loop back to "
         "sequ 1",
         {}},
        {"a chain of fields into another group",
         [] { setFieldLink(1, &FieldDefinition::lNextField, &FieldDefinition::iStoredNextField, 40); },
         "qxlmd308 sequ 2 grpi = 2 does not agree with qxlmd308 sequ 1 next = 40, which leads to sequ 4 of "
         "another group",
         {}},
        {"a previous group that is no loop",
         [] { setGroupLink(6, &GroupDefinition::lPreviousGroup, &GroupDefinition::iStoredPreviousGroup, 2); },
         "qxlmd315 grpi 7 prev = 2 does not agree with qxlmd315 grpi 3 next = 7",
         {}},
        {"the last link of a chain back into it",
         [] { setFieldLink(3, &FieldDefinition::lNextField, &FieldDefinition::iStoredNextField, 10); },
         {},
         {"qxlmd308 sequ 3 next = 10 becomes 0"}},
        {"a group of sub-groups claiming a field the walk placed before it",
         [] { setGroupLink(4, &GroupDefinition::lFirstField, &GroupDefinition::iStoredFirstField, 10); },
         {},
         {"qxlmd315 grpi 5 fld1 = 10 becomes 0"}},
        {"a group of sub-groups claiming a field the walk places after it",
         [] { setGroupLink(4, &GroupDefinition::lFirstField, &GroupDefinition::iStoredFirstField, 60); },
         {},
         {"qxlmd315 grpi 5 fld1 = 60 becomes 0"}},
        {"a parent link behind a previous group naming the form",
         [] { setGroupLink(4, &GroupDefinition::lParentGroup, &GroupDefinition::iStoredParentGroup, 1); },
         {},
         {"qxlmd315 grpi 5 pare = 1 becomes 3"}},
        {"a parent link behind a previous group naming another group",
         [] { setGroupLink(4, &GroupDefinition::lParentGroup, &GroupDefinition::iStoredParentGroup, 7); },
         {},
         {"qxlmd315 grpi 5 pare = 7 becomes 3"}},
        {"the form's own next link",
         [] { setGroupLink(0, &GroupDefinition::lNextGroup, &GroupDefinition::iStoredNextGroup, 5); },
         {},
         {"qxlmd315 grpi 1 next = 5 becomes 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeAndStore(smallForm());
        const QString written = shape(tree.find("g_0"));
        c.change();
        const DesignPlacement placement = gPTR_PlaceDesign();
        EXPECT_EQ(gPTR_MovedRecord(placement).value_or(QString()), c.moved);
        if (c.moved.isEmpty()) {
            EXPECT_EQ(placed(placement, 0), written);
            EXPECT_EQ(gPTR_RewrittenLinks(placement), c.mended);
        }
    }
}

// The save gives a run of fields beside sub-groups a virtual group of its own: a group that stores
// fields of its own beside sub-groups keeps them where their order numbers put them, and the rebuild's
// new virtual groups are told as rows it adds.
TEST_F(PointersWalkTest, FieldsOfAGroupBesideSubGroupsAreToldAsTheVirtualGroupsTheSaveAdds) {
    writeAndStore(G(0, {G(1, {F(1, 10), G(2, {F(2, 20)}), F(3, 30)})}));
    const QString written = shape(tree.find("g_0"));
    // Fields with a domain: a sub-group stands among them by its first one's order number.
    for (const int f : {1, 2, 3}) gaFields[size_t(f)].sDomainCode = QStringLiteral("dom");
    // Back to fields of grpi 2's own: the virtual groups 4 and 5 stored as removed.
    for (const int f : {1, 3}) setFieldLink(f, &FieldDefinition::Grpi, &FieldDefinition::iStoredGrpi, 2);
    setFieldLink(1, &FieldDefinition::lNextField, &FieldDefinition::iStoredNextField, 30);
    setGroupLink(1, &GroupDefinition::lChildGroup, &GroupDefinition::iStoredChildGroup, 3);
    setGroupLink(1, &GroupDefinition::lFirstField, &GroupDefinition::iStoredFirstField, 10);
    setGroupLink(2, &GroupDefinition::lPreviousGroup, &GroupDefinition::iStoredPreviousGroup, 0);
    setGroupLink(2, &GroupDefinition::lNextGroup, &GroupDefinition::iStoredNextGroup, 0);
    for (const int v : {3, 4}) {
        gaGroups[size_t(v)].Grpi = -1;
        gaGroups[size_t(v)].bInDatabase = false;
    }
    const DesignPlacement placement = gPTR_PlaceDesign();
    EXPECT_EQ(gPTR_MovedRecord(placement), std::nullopt);
    EXPECT_EQ(placed(placement, 0), written);
    EXPECT_EQ(gPTR_RewrittenLinks(placement),
              (QStringList{"qxlmd315 grpi 2 chld = 3 becomes 4", "qxlmd315 grpi 2 fld1 = 10 becomes 0",
                           "qxlmd315 grpi 3 prev = 0 becomes 4", "qxlmd315 grpi 3 next = 0 becomes 5",
                           "qxlmd315 grpi 4 is added: pare = 2, prev = 0, next = 3, chld = 0, fld1 = 10",
                           "qxlmd315 grpi 5 is added: pare = 2, prev = 3, next = 0, chld = 0, fld1 = 30",
                           "qxlmd308 sequ 1 grpi = 2 becomes 4", "qxlmd308 sequ 1 next = 30 becomes 0",
                           "qxlmd308 sequ 3 grpi = 2 becomes 5"}));
}

}  // namespace
