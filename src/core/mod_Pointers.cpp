#include "core/mod_Pointers.h"

#include "core/mod_Calvoro_FieldOrder.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "platform/Services.h"

#include <utility>

bool gbPreviewRunning = false;
bool gbReloadFormCommands = false;

namespace {

const QString kAppTitle = QStringLiteral("Calvoro");
const QString kGroupKind = QStringLiteral("group");
constexpr int32_t kCheckBox = 1;
constexpr int32_t kOptionSet = 3;

void showBox(const QString& text, int style = platform::BoxStyle::OkOnly) {
    platform::dialogs().messageBox(text, style, kAppTitle);
}

bool isCheckBoxOrOptionSet(const FieldDefinition& f) {
    return f.lControl == kCheckBox || f.lControl == kOptionSet;
}

int32_t indexOf(const DesignTree& tree, DesignNode node) {
    return gCALV_lIndexOfKey(tree.key(node));
}

// An order number resolved to its field's index; none counts as 0.
int32_t fieldIndexOfOmod(int32_t omod) {
    return gCALV_vFieldIndexOfOmod(omod).value_or(0);
}

// Records are reached by index every time: creating a virtual group can grow gaGroups and move it.
GroupDefinition& group(int32_t index) {
    return gaGroups[size_t(index)];
}
FieldDefinition& field(int32_t index) {
    return gaFields[size_t(index)];
}

// For the checks: a link that leads nowhere reads a record with no links, as element 0 does.
const FieldDefinition& fieldOrNone(int32_t index) {
    static const FieldDefinition none = [] {
        FieldDefinition f;
        f.lFieldId = -1;
        return f;
    }();
    const FieldDefinition* f = fieldAt(index);
    return f ? *f : none;
}

void loadFormCommandsWhenPending() {
    if (!gbReloadFormCommands) return;
    gPTR_Bindings().loadSpecificCommands();
    platform::dialogs().setMousePointer(platform::PointerDefault);
}

// Every field gets a new number in tree order: 10, 20, 30 and so on.
void renumberEverything() {
    loadFormCommandsWhenPending();
    for (int32_t i = 1; i <= giNrOfFields; ++i)
        if (FieldDefinition* f = fieldAt(i)) f->nOmod = 0;
    gPTR_RebuildPointers();
}

// ---- Linking ---------------------------------------------------------------------------------------

class GroupLinker {
  public:
    GroupLinker(const DesignTree& tree, DesignNode node, int32_t g, int16_t level)
        : tree_(tree), node_(node), g_(g), level_(level) {}

    void linkChildren() {
        const int children = tree_.childCount(node_);
        const int subGroups = group(g_).iNrOfSubGroups;
        mixed_ = 0 < subGroups && subGroups < children;
        DesignNode child = tree_.firstChild(node_);
        for (int n = 0; n < children && child; ++n, child = tree_.next(child)) {
            const QString key = tree_.key(child);
            const int32_t c = gCALV_lIndexOfKey(key);
            if (gCALV_bIsGroupKey(key) && c >= 1 && groupAt(c))
                linkGroup(child, c);
            else if (gCALV_bIsFieldKey(key) && c >= 1 && fieldAt(c))
                linkField(child, c, n == 0);
        }
    }

  private:
    void chain(int32_t c) {
        GroupDefinition& child = group(c);
        if (chainLast_ != 0) {
            child.lPreviousGroup = group(chainLast_).Grpi;
            group(chainLast_).lNextGroup = child.Grpi;
        } else {
            child.lPreviousGroup = 0;
            group(g_).lChildGroup = child.Grpi;
        }
        chainLast_ = c;
    }

    void linkGroup(DesignNode node, int32_t c) {
        GroupDefinition& child = group(c);
        child.lChildGroup = child.lFirstField = 0;
        child.lParentGroup = group(g_).Grpi;
        child.lNextGroup = 0;
        child.lGroupLevel = level_;
        chain(c);
        if (tree_.childCount(node) > 0) {
            int16_t below = static_cast<int16_t>(level_ + 1);
            mLinkGroupNode(tree_, node, below);
        }
    }

    void linkField(DesignNode node, int32_t c, bool first) {
        FieldDefinition& f = field(c);
        f.Grpi = group(g_).Grpi;
        f.lNextField = f.lChildField = f.lParentField = 0;
        f.bFollowUp = false;  // a field directly under a group follows no other field
        if (mixed_)
            linkFieldBesideGroups(node, c, first);
        else if (first)
            group(g_).lFirstField = f.nOmod;
        else
            linkFieldAfterSibling(node, c);
        if (tree_.childCount(node) > 0) mLinkFieldChildren(tree_, node);
    }

    void linkFieldBesideGroups(DesignNode node, int32_t c, bool first) {
        const DesignNode previous = first ? node : tree_.previous(node);
        const int32_t p = indexOf(tree_, previous);
        if (first || !gCALV_bIsFieldKey(tree_.key(previous)) || !fieldAt(p)) {
            beginVirtualGroup(c);
            return;
        }
        FieldDefinition& f = field(c);
        FieldDefinition& prev = field(p);
        f.Grpi = prev.Grpi;
        prev.lNextField = f.nOmod;
        if (!isCheckBoxOrOptionSet(f))
            if (GroupDefinition* run = groupOfNumber(prev.Grpi)) run->bCheckBoxesOnly = false;
    }

    void beginVirtualGroup(int32_t c) {
        QString key;
        const int32_t v = gCALV_lNewRecord(kGroupKind, key);
        if (v < 1) {
            gGLOB_WriteLog(
                QStringLiteral("No group slot left for the fields of group %1").arg(group(g_).Grpi));
            return;
        }
        GroupDefinition& run = group(v);
        const GroupDefinition& g = group(g_);
        run.lNextGroup = 0;
        run.bVirtualGroup = true;
        run.bRepeatingGroup = false;
        run.bShowGroupBox = false;
        run.sLabelCode.clear();
        run.iGroupWidth = 1;
        run.lParentGroup = g.Grpi;
        if (level_ == 1 || g.lAlignmentGroupId < 0)
            run.lAlignmentGroupId = static_cast<int16_t>(-v);
        else if (g.lAlignmentGroupId >= 1)
            run.lAlignmentGroupId = static_cast<int16_t>(v);
        else
            run.lAlignmentGroupId = 0;
        run.lGroupLevel = level_;
        chain(v);
        FieldDefinition& f = field(c);
        run.lFirstField = f.nOmod;
        f.Grpi = run.Grpi;
        run.bCheckBoxesOnly = isCheckBoxOrOptionSet(f);
    }

    void linkFieldAfterSibling(DesignNode node, int32_t c) {
        const DesignNode previous = tree_.previous(node);
        const int32_t p = indexOf(tree_, previous);
        if (!gCALV_bIsFieldKey(tree_.key(previous)) || !fieldAt(p)) {
            showBox(QStringLiteral("Internal Error"));
            return;
        }
        field(c).Grpi = field(p).Grpi;
        field(p).lNextField = field(c).nOmod;
    }

    const DesignTree& tree_;
    const DesignNode node_;
    const int32_t g_;
    const int16_t level_;
    bool mixed_ = false;
    int32_t chainLast_ = 0;  // the last group, real or virtual, chained under the node so far
};

void prepareRoot(const DesignTree& tree, DesignNode node, int32_t g) {
    GroupDefinition& root = group(g);
    root.sLabelCode.clear();
    root.bShowGroupBox = false;
    root.lParentGroup = root.lPreviousGroup = root.lNextGroup = 0;
    if (root.iNrOfSubGroups == 0) {
        if (root.lChildGroup > 0) root.bChanged = true;
        root.lChildGroup = 0;
    } else if (root.iNrOfSubGroups > 0) {
        if (root.lFirstField > 0) root.bChanged = true;
        root.lFirstField = 0;
    }
    if (tree.childCount(node) == 0) root.lFirstField = root.lChildGroup = 0;
    root.lAlignmentGroupId = static_cast<int16_t>(-g);
    root.bVirtualGroup = true;
}

// ---- Checking ----------------------------------------------------------------------------------------

QString notSetCorrect(const QString& what, const QString& name) {
    return what + QStringLiteral("  ") + name + QStringLiteral(" not set correct!");
}

QString groupNumberText(int32_t index, int32_t fallback) {
    const GroupDefinition* g = groupAt(index);
    return QString::number(g ? g->Grpi : fallback);
}

// ---- Change logging ----------------------------------------------------------------------------------

struct Difference {
    const char* label;
    QString stored;
    QString current;
};

// A member against its stored copy, both as the change log writes them.
template <class Record>
Difference difference(const RecordMember<Record>& member, const Record& record) {
    return Difference{member.stored.label, gCALV_MemberText(*gCALV_StoredCopy(member), record),
                      gCALV_MemberText(member, record)};
}

void logChange(const QString& record, const Difference& d) {
    gGLOB_WriteLog(record + QStringLiteral(" : ") + QLatin1String(d.label) +
                   QStringLiteral(" changed from ") + d.stored + QStringLiteral(" to ") + d.current);
    gbModified = true;
}

// The 0.8 rule: when most fields changed anyway, every number is handed out afresh and all is stored.
bool mostFieldsChanged() {
    int32_t used = 0;
    int32_t changed = 0;
    for (int32_t i = 1; i <= giNrOfFields; ++i) {
        const FieldDefinition* f = fieldAt(i);
        if (!f || f->lFieldId <= 0) continue;
        ++used;
        if (f->bChanged301 || f->bChanged308) ++changed;
    }
    return changed * 5 > used * 4;
}

void markEverythingForTheStore() {
    for (int32_t i = 1; i <= giNrOfFields; ++i) {
        FieldDefinition* f = fieldAt(i);
        if (f && f->lFieldId > 0) f->bChanged301 = f->bChanged308 = f->bChanged = true;
    }
    for (GroupDefinition& g : gaGroups)
        if (g.Grpi > 0 && g.lFirstField > 0) g.bChanged = true;
}

QString commandKind(const SpecificCommandDefinition& c) {
    return c.nCommandType < gaCommandTypes.size() ? gaCommandTypes[c.nCommandType].sName : QString();
}

// A command whose group or field is gone, or that names none the arrays hold, stays as a command of
// the session.
bool isOrphan(SpecificCommandDefinition& c) {
    const QString kind = commandKind(c);
    if (kind == QLatin1String("group")) {
        const GroupDefinition* g = groupAt(qint64(c.lLinkId) - 1);
        return !g || g->Grpi == -1;
    }
    if (kind != QLatin1String("field")) return false;
    FieldDefinition* f = fieldAt(c.lFieldId);
    if (!f) return true;
    // The link is taken from the field every time, never only when its number differs from the stored
    // one: a number handed out since the last store and taken back would otherwise leave the command
    // linked to whatever field holds that number now. A command read without a field (0) keeps its link.
    if (c.lFieldId >= 1) c.lLinkId = f->nOmod;
    if (f->lFieldId != -1) return false;
    if (c.lFieldId >= 1) f->bChanged = f->bChanged308 = true;  // so that the store removes the field
    gbModified = true;
    return true;
}

void makeSessionCommand(SpecificCommandDefinition& c) {
    const int32_t session = gCALV_lCodeOfName(gaCommandTypes, QStringLiteral("session"));
    c.Grpi = 0;
    c.lFieldId = 0;
    c.bChanged = true;
    c.lLinkId = 0;
    c.nCommandType = std::in_range<uint8_t>(session) ? static_cast<uint8_t>(session) : 0;
    gbModified = true;
}

}  // namespace

PointerBindings& gPTR_Bindings() {
    static PointerBindings bindings;
    return bindings;
}

DesignTree& gDesignTree() {
    static DesignTree unbound;
    DesignTree* bound = gPTR_Bindings().designTree;
    return bound ? *bound : unbound;
}

void gPTR_ResetState() {
    gbPreviewRunning = false;
    gbReloadFormCommands = false;
    gPTR_Bindings() = PointerBindings{};
    gDesignTree().clear();
}

// ---- Rebuild -------------------------------------------------------------------------------------------

void gPTR_RebuildPointers() {
    for (int32_t i = 1; i < int32_t(gaGroups.size()); ++i)
        if (group(i).Grpi != -1 && group(i).bVirtualGroup) gCALV_ReleaseRecord(kGroupKind, i);
    loadFormCommandsWhenPending();
    const DesignTree& tree = gDesignTree();
    mRenumberFieldOrder(tree);
    const DesignNode root = tree.find(QStringLiteral("g_0"));
    if (!root || gaGroups.empty()) return;
    int16_t level = 0;
    mLinkGroupNode(tree, root, level);
    // Fields left without a number cannot be linked; the update refuses the save once, rather than
    // a box for every link here.
    if (!gbOmodsOverflow) mCheckNode(tree, tree.root(root));
}

void mLinkGroupNode(const DesignTree& tree, DesignNode node, int16_t& level) {
    const int32_t g = indexOf(tree, node);
    if (!groupAt(g)) return;
    if (level == 0) {
        prepareRoot(tree, node, g);
        level = 1;
    }
    GroupLinker(tree, node, g, level).linkChildren();
}

void mLinkFieldChildren(const DesignTree& tree, DesignNode node) {
    const int32_t f = indexOf(tree, node);
    if (f < 1 || !fieldAt(f)) return;
    const int children = tree.childCount(node);
    DesignNode child = tree.firstChild(node);
    int32_t previous = 0;
    for (int n = 0; n < children && child; ++n, child = tree.next(child)) {
        const int32_t c = indexOf(tree, child);
        if (!gCALV_bIsFieldKey(tree.key(child)) || c < 1 || !fieldAt(c)) continue;
        FieldDefinition& follow = field(c);
        follow.lParentField = field(f).nOmod;
        follow.lNextField = follow.lChildField = 0;
        follow.bFollowUp = follow.lParentField != 0;
        if (previous == 0)
            field(f).lChildField = follow.nOmod;
        else
            field(previous).lNextField = follow.nOmod;
        follow.Grpi = field(f).Grpi;
        previous = c;
        if (tree.childCount(child) > 0) mLinkFieldChildren(tree, child);
    }
}

// ---- Consistency check ---------------------------------------------------------------------------------

void mCheckNode(const DesignTree& tree, DesignNode node) {
    const int children = tree.childCount(node);
    DesignNode child = tree.firstChild(node);
    for (int n = 0; n < children && child; ++n, child = tree.next(child)) {
        const QString key = tree.key(child);
        const int32_t index = gCALV_lIndexOfKey(key);
        if (gCALV_bIsFieldKey(key)) {
            mCheckFieldLinks(tree, index, child);
        } else if (gCALV_bIsGroupKey(key)) {
            mCheckGroupLinks(index);
            mCheckGroupFirstField(index);
        }
        if (tree.childCount(child) > 0) mCheckNode(tree, child);
    }
}

void mCheckFieldLinks(const DesignTree& tree, int32_t index, DesignNode node) {
    const FieldDefinition* f = fieldAt(index);
    if (!f) return;
    const DesignNode previous = tree.previous(node);
    if (!previous) {
        const QString parentKey = tree.key(tree.parent(node));
        if (gCALV_bIsFieldKey(parentKey)) {
            const FieldDefinition& parent = fieldOrNone(fieldIndexOfOmod(f->lParentField));
            if (fieldIndexOfOmod(parent.lChildField) != index)
                showBox(notSetCorrect(QStringLiteral("Childfield of field"), parent.sFieldName));
        } else if (gCALV_bIsGroupKey(parentKey)) {
            const GroupDefinition* g = groupOfNumber(f->Grpi);
            if (!g || fieldIndexOfOmod(g->lFirstField) != index)
                showBox(notSetCorrect(QStringLiteral("Childfield of group"),
                                      groupNumberText(f->Grpi - 1, f->Grpi)));
        }
        return;
    }
    const QString previousKey = tree.key(previous);
    if (!gCALV_bIsFieldKey(previousKey)) return;  // a field after a group starts a run of its own
    const FieldDefinition& sibling = fieldOrNone(gCALV_lIndexOfKey(previousKey));
    if (fieldIndexOfOmod(sibling.lNextField) != index)
        showBox(notSetCorrect(QStringLiteral("Next of field"), sibling.sFieldName));
}

void mCheckGroupLinks(int32_t index) {
    const GroupDefinition* g = groupAt(index);
    if (!g) return;
    if (g->lPreviousGroup != 0) {
        const GroupDefinition* previous = groupOfNumber(g->lPreviousGroup);
        if (!previous || previous->lNextGroup - 1 != index)
            showBox(notSetCorrect(QStringLiteral("Next of group"),
                                  groupNumberText(g->lPreviousGroup - 1, g->lPreviousGroup)));
        return;
    }
    const GroupDefinition* parent = groupOfNumber(g->lParentGroup);
    if (!parent || parent->lChildGroup - 1 != index)
        showBox(notSetCorrect(QStringLiteral("Childgroup of group"),
                              groupNumberText(g->lParentGroup - 1, g->lParentGroup)));
}

void mCheckGroupFirstField(int32_t index) {
    const GroupDefinition* g = groupAt(index);
    if (!g || g->lFirstField == 0) return;
    const FieldDefinition& first = fieldOrNone(fieldIndexOfOmod(g->lFirstField));
    if (first.Grpi - 1 != index)
        showBox(notSetCorrect(QStringLiteral("Parentgroup of field"), first.sFieldName));
}

// ---- Structure update ------------------------------------------------------------------------------------

bool gPTR_UpdateStructure() {
    if (gbPreviewRunning) return true;
    if (gbRenumberOmods) renumberEverything();
    mLogGroupChanges();
    mLogFieldChanges();
    if (gbRenumberOmods) {
        gbRenumberOmods = false;
    } else if (mostFieldsChanged()) {
        renumberEverything();
        markEverythingForTheStore();
    }
    mRelinkFormCommands();
    if (!gbOmodsOverflow) return true;
    showBox(QStringLiteral("The form has too many fields to give each an order number; it cannot be saved."),
            platform::BoxStyle::Exclamation);
    return false;
}

void mLogGroupChanges() {
    for (GroupDefinition& g : gaGroups) {
        if (g.Grpi < 0) continue;
        const QString record = QStringLiteral("Group '") + g.sFrameDesc.trimmed() + QLatin1Char('\'');
        for (const RecordMember<GroupDefinition>* member : gCALV_StoredCopyMembers<GroupDefinition>()) {
            const Difference d = difference(*member, g);
            if (d.stored == d.current) continue;
            g.bChanged = true;
            logChange(record, d);
        }
    }
}

void mLogFieldChanges() {
    for (int32_t i = 1; i <= giNrOfFields; ++i) {
        FieldDefinition* f = fieldAt(i);
        if (!f || f->lFieldId < 0) continue;
        const QString record = QStringLiteral("Field '") + f->sFieldName + QLatin1Char('\'');
        for (const RecordMember<FieldDefinition>* member : gCALV_StoredCopyMembers<FieldDefinition>()) {
            const Difference d = difference(*member, *f);
            if (d.stored == d.current) continue;
            f->bChanged = true;
            // The change goes to the design table that stores the member.
            if (member->column(QStringLiteral("qxlmd301")))
                f->bChanged301 = true;
            else
                f->bChanged308 = true;
            logChange(record, d);
        }
    }
}

namespace {
bool commandChanged(const SpecificCommandDefinition& c) {
    for (const RecordMember<SpecificCommandDefinition>* member :
         gCALV_StoredCopyMembers<SpecificCommandDefinition>())
        if (gCALV_MemberNumber(*member, c) != gCALV_MemberNumber(*gCALV_StoredCopy(*member), c)) return true;
    return false;
}
}  // namespace

void mRelinkFormCommands() {
    for (size_t i = 1; i < gaSpecificCommands.size(); ++i) {
        SpecificCommandDefinition& c = gaSpecificCommands[i];
        if (c.nSpecificCommandId == -1 || c.lLinkId < 0) continue;  // a free slot, a deleted command
        if (isOrphan(c)) makeSessionCommand(c);
        if (commandChanged(c)) {
            c.bChanged = true;
            gbModified = true;
        }
    }
}
