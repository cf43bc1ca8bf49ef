// Editing the structure in the design tree: deleting a node with its records, the four moves and
// their primitives, the tree's mouse, focus and drag-and-drop events, and the Edit commands that
// copy, cut and paste subtrees through the clipboard unit.
//
// Moves and drops change only the tree and the counters lGroupLevel and iNrOfSubGroups; the links
// of the records follow at the next structure rebuild.
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QTreeView>

#include "clipboard/mod_Clipboard.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "editor/DesignTreeModel.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_Calvoro_TableFields.h"
#include "editor/frm_ModelessErrors.h"
#include "editor/frm_TableFields.h"
#include "layout/mod_Alignment.h"
#include "platform/ProgramExit.h"
#include "platform/Services.h"
#include "properties/mod_Validation_Placement.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

const QString kRootKey = QStringLiteral("g_0");
const QString kNodeMime = QStringLiteral("application/x-calvoro-design-node");
constexpr int kYesNoExclamation = platform::BoxStyle::YesNo + platform::BoxStyle::Exclamation;
// Drag positions this close to the top or the bottom of the tree scroll it.
constexpr int kAutoScrollBandTwips = 200;

int indexOfKey(const QString& key) {
    return gCALV_lIndexOfKey(key);
}

// Null for a key that isn't a group key; callers test the result before they use it.
GroupDefinition* groupOfKey(const QString& key) {
    return gCALV_bIsGroupKey(key) ? groupAt(indexOfKey(key)) : nullptr;
}

// Does nothing for a null node or one that isn't a group, so callers can pass whatever parent a
// node has.
void addSubGroups(const DesignTree& tree, DesignNode node, int delta) {
    if (GroupDefinition* g = node ? groupOfKey(tree.key(node)) : nullptr)
        gGLOB_AddTo(g->iNrOfSubGroups, delta);
}

// The commands are loaded late, on demand; code that goes through gaSpecificCommands calls this
// first so that it doesn't miss pending ones.
void loadFormCommandsWhenPending() {
    if (!gbReloadFormCommands) return;
    gDD_LoadSpecificCommands();
    platform::dialogs().setMousePointer(platform::PointerDefault);
}

// Asks about every live form command that matches; Yes deletes it with its node, any other answer
// keeps it as a command of the session, so that none stays tied to a released record.
template <class Matches>
void settleFormCommands(int code, const QString& nodeText, Matches matches) {
    loadFormCommandsWhenPending();
    // Slot 0 isn't a live command, so the scan starts at 1. Entries with a negative id are skipped
    // too.
    for (size_t c = 1; c < gaSpecificCommands.size(); ++c) {
        SpecificCommandDefinition& command = gaSpecificCommands[c];
        if (command.nSpecificCommandId < 0 || !matches(command)) continue;
        const int answer = gGLOB_ShowMessage(0, code, kYesNoExclamation, command.sSpecificCommand, nodeText);
        if (answer == platform::Yes) {
            // Deleting only marks the entry. The array keeps its size, so the loop index stays
            // right.
            command.lLinkId = -1;
            continue;
        }
        // A kept command loses its group, field and link and becomes a session command. The type
        // is stored in one byte, so a code that doesn't fit, such as -1 or 300, is stored as 0.
        const int32_t session = gCALV_lCodeOfName(gaCommandTypes, QStringLiteral("session"));
        command.Grpi = command.lFieldId = command.lLinkId = 0;
        command.nCommandType = std::in_range<uint8_t>(session) ? uint8_t(session) : 0;
    }
}

// The pasted nodes go into this window's tree.
class WindowPasteTarget : public ClipboardPasteTarget {
  public:
    explicit WindowPasteTarget(frm_Calvoro& window) : window_(window) {}
    // Fields may go under the root or next to a node whose chain of follow-up fields allows it;
    // without a selection nothing can be pasted.
    bool mbFieldPasteAllowed() override {
        const DesignNode s = window_.tree().selected();
        return s && (window_.tree().key(s) == kRootKey || window_.mbNodeChainOk(s));
    }
    // Gives the level the top pasted group will have. On a selected group at level 2 the answer is
    // 2, the same level; on a field inside that group the climb ends at the group and the answer
    // is 3.
    int miPastedGroupLevel() override {
        const DesignTree& tree = window_.tree();
        DesignNode s = tree.selected();
        if (!s || tree.key(s) == kRootKey) return 1;
        if (gCALV_bIsGroupKey(tree.key(s))) return window_.miTreeLevel(s);
        while (s && gCALV_bIsFieldKey(tree.key(s))) s = tree.parent(s);
        return window_.miTreeLevel(s) + 1;
    }
    void mPasteGroups(int index) override { window_.mPasteGroups(index); }
    void mPasteFields(int index) override { window_.mPasteFields(index); }
    // The save aligns and then checks the columns the same way: what the paste keeps, it stores.
    bool mbPastedPlacementFits(QString& why) override {
        gALIGN_AlignForm(window_.tree());
        const int32_t beyond = gVAL_lFieldBeyondLastColumn();
        // Index 0 means that no field lies beyond the limit.
        if (beyond == 0) return true;
        const FieldDefinition& field = gaFields[size_t(beyond)];
        why = QStringLiteral("the field \"%1\" would start at column %2, beyond column %3")
                  .arg(field.sFieldName.trimmed())
                  .arg(field.iFieldXPos)
                  .arg(kMaxFieldStartColumn);
        return false;
    }
    void mRemovePastedNodes(const QString& key) override { window_.tree().remove(window_.tree().find(key)); }

  private:
    frm_Calvoro& window_;
};

// Hands the mouse, focus, key and drag events of the tree view to the window's handlers.
class TreeEventFilter : public QObject {
  public:
    // The view is the parent of the filter and so deletes it; the filter keeps only references to
    // window and view.
    TreeEventFilter(frm_Calvoro& window, QTreeView& view) : QObject(&view), window_(window), view_(view) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Starts as false, so an event whose dispatch doesn't run to its end still goes on to the
        // view.
        bool handled = false;
        platform::runGuarded([&] { handled = dispatch(watched, event); });
        return handled;
    }

  private:
    DesignNode nodeAt(const QPoint& pos) const { return designNodeAt(view_, pos); }

    // Qt hands a disabled view's events to its filters all the same. While another window holds the
    // editor (the property window, the preview) the tree is off: a click or key there selects,
    // drags or drops nothing.
    static bool isInput(const QEvent& event) {
        switch (event.type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ContextMenu:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return true;
            default:
                return false;
        }
    }

    bool dispatch(QObject* watched, QEvent* event) {
        // Returning true keeps the event from the view, while ignore() marks it as not accepted.
        if (!view_.isEnabled() && isInput(*event)) {
            event->ignore();
            return true;
        }
        // The filter sits on both the view and its viewport. Focus and keys are dealt with on the
        // view; mouse and drag events below are those of the viewport.
        if (watched == &view_) {
            if (event->type() == QEvent::FocusIn) window_.tvwGroups_GotFocus();
            if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                // Enter does nothing in the tree, and does not beep.
                return key == Qt::Key_Return || key == Qt::Key_Enter;
            }
            return false;
        }
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                window_.tvwGroups_MouseDown(e->button(), nodeAt(e->position().toPoint()));
                return false;
            }
            case QEvent::MouseMove: {
                auto* e = static_cast<QMouseEvent*>(event);
                // True once a drag has run, which keeps the view from handling the same move as a
                // selection gesture.
                return window_.tvwGroups_MouseMove(e->buttons(), nodeAt(e->position().toPoint()));
            }
            case QEvent::MouseButtonRelease:
                window_.tvwGroups_MouseUp(static_cast<QMouseEvent*>(event)->button());
                return false;
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* e = static_cast<QDragMoveEvent*>(event);
                // The drag rules measure in twips. At 15 twips to the pixel, y = 10 becomes 150
                // and lies inside the 200 twip scroll band.
                const double ratio = twipsPerPixel(view_);
                window_.tvwGroups_DragOver(sourceOf(*e), nodeAt(e->position().toPoint()),
                                           int(e->position().y() * ratio),
                                           int(view_.viewport()->height() * ratio));
                // Accepted whatever the source or node; tvwGroups_DragDrop decides later whether
                // the drop does anything.
                e->acceptProposedAction();
                return true;
            }
            case QEvent::DragLeave:
                return true;
            case QEvent::Drop: {
                auto* e = static_cast<QDropEvent*>(event);
                window_.tvwGroups_DragDrop(sourceOf(*e));
                e->acceptProposedAction();
                return true;
            }
            default:
                return false;
        }
    }

    // A node drag counts as DesignTree only if it began in this very view. One from another view
    // has the same format but ends up as Other, since its key would mean nothing in this tree.
    frm_Calvoro::DragSource sourceOf(const QDropEvent& e) const {
        if (e.source() == &view_ && e.mimeData()->hasFormat(kNodeMime))
            return frm_Calvoro::DragSource::DesignTree;
        if (e.mimeData()->hasFormat(QLatin1String(kTableFieldMime)))
            return frm_Calvoro::DragSource::TableFields;
        return frm_Calvoro::DragSource::Other;
    }

    frm_Calvoro& window_;
    QTreeView& view_;
};

}  // namespace

// ---- Helpers ---------------------------------------------------------------------------------------

int frm_Calvoro::miTreeLevel(DesignNode node) const {
    int level = 0;
    for (DesignNode up = tree_.parent(node); up; up = tree_.parent(up)) ++level;
    return level;
}

namespace {

// How many levels of groups stand below the group node: 0 when none.
int groupsBelow(const DesignTree& tree, DesignNode node) {
    int deepest = 0;
    for (int i = 0; i < tree.childCount(node); ++i) {
        const DesignNode child = tree.child(node, i);
        if (gCALV_bIsGroupKey(tree.key(child))) deepest = std::max(deepest, 1 + groupsBelow(tree, child));
    }
    return deepest;
}

}  // namespace

// A node isn't its own ancestor here, so a drag over the dragged node itself gets past this test.
bool frm_Calvoro::mbIsAncestor(const QString& ancestorKey, const QString& nodeKey) const {
    const DesignNode node = tree_.find(nodeKey);
    for (DesignNode up = tree_.parent(node); up; up = tree_.parent(up))
        if (tree_.key(up) == ancestorKey) return true;
    return false;
}

// Tells whether a node may take a further sibling. It climbs as long as the node is a first child
// under something other than a group. Example: group > A > (B1, B2 > C). B1 climbs to A, whose
// parent is a group: true. B2 has a previous sibling and doesn't climb: true. C climbs to B2 and
// stops there under field A: false.
bool frm_Calvoro::mbNodeChainOk(DesignNode node) const {
    int climbed = 0;
    DesignNode current = node;
    while (current && !tree_.previous(current) && tree_.parent(current) &&
           !gCALV_bIsGroupKey(tree_.key(tree_.parent(current)))) {
        current = tree_.parent(current);
        ++climbed;
    }
    const DesignNode parent = tree_.parent(current);
    if (!parent || gCALV_bIsGroupKey(tree_.key(parent))) return true;
    return climbed == 0;
}

// ---- Deleting ----------------------------------------------------------------------------------------

void frm_Calvoro::mDeleteSelectedNode() {
    const DesignNode s = tree_.selected();
    if (!s) return;
    const QString key = tree_.key(s);
    const int i = indexOfKey(key);
    const bool hasChildren = tree_.childCount(s) > 0;
    if (gCALV_bIsGroupKey(key)) {
        if (key == kRootKey || !gGLOB_IsGroupIndex(i)) return;
        // The question counts groups from 1, so the group with index 2 is shown as 3.
        const QString what = QLatin1Char(' ') + QString::number(i + 1) + QStringLiteral(" - ") +
                             gaGroups[size_t(i)].sFrameDesc.trimmed();
        if (gGLOB_ShowMessage(0, hasChildren ? 1 : 6, kYesNoExclamation, what) != platform::Yes) return;
        mDeleteGroupNode(key);
    } else {
        if (!gGLOB_IsFieldIndex(i)) return;
        const QString what =
            msDefaultFieldName(i) + QStringLiteral(" - ") + gaFields[size_t(i)].sLabelDescSO.trimmed();
        if (gGLOB_ShowMessage(0, hasChildren ? 2 : 7, kYesNoExclamation, what) != platform::Yes) {
            if (!hasChildren) tree_.setDropHighlight(s);
            return;
        }
        mDeleteFieldNode(key);
    }
    // The node the tree goes on with: the next sibling, else the previous one, else the parent.
    DesignNode after = tree_.next(s);
    if (!after) after = tree_.previous(s);
    if (!after) after = tree_.parent(s);
    // The neighbours had to be looked up before this call; afterwards s no longer leads to them.
    tree_.remove(s);
    if (!tree_.isEmpty()) selectAndHighlight(after ? after : tree_.firstTopNode());
    mSetCommandState();
}

// The field records of a deleted subtree are released together at its end, so that the status their
// names share is passed on in one pass over the form's fields.
void frm_Calvoro::mDeleteFieldNode(const QString& key) {
    std::vector<int32_t> released;
    deleteFieldNodes(key, released);
    gCALV_ReleaseFieldRecords(released);
}

void frm_Calvoro::mDeleteGroupNode(const QString& key) {
    std::vector<int32_t> released;
    deleteGroupNodes(key, released);
    gCALV_ReleaseFieldRecords(released);
}

// Works from the leaves up and only collects field indexes in released; the caller frees them. The
// tree itself stays untouched. A node without a field key releases nothing but is still logged.
void frm_Calvoro::deleteFieldNodes(const QString& key, std::vector<int32_t>& released) {
    const DesignNode node = tree_.find(key);
    QStringList children;
    for (int c = 0; c < tree_.childCount(node); ++c) children << tree_.key(tree_.child(node, c));
    for (const QString& child : children) deleteFieldNodes(child, released);
    const QString text = tree_.text(node).trimmed();
    if (gCALV_bIsFieldKey(key)) {
        const int i = indexOfKey(key);
        settleFormCommands(5, tree_.text(node),
                           [i](const SpecificCommandDefinition& c) { return c.lFieldId == i; });
        released.push_back(i);
    }
    gbModified = true;
    gGLOB_WriteLog(QStringLiteral("Field '") + text + QStringLiteral("' Deleted from Tree"));
}

// Groups inside go first, so the parent's record is still in place when its count of sub-groups
// goes down. Group records are released here at once, field records by the caller.
void frm_Calvoro::deleteGroupNodes(const QString& key, std::vector<int32_t>& released) {
    const DesignNode node = tree_.find(key);
    QStringList children;
    for (int c = 0; c < tree_.childCount(node); ++c) children << tree_.key(tree_.child(node, c));
    for (const QString& child : children)
        gCALV_bIsGroupKey(child) ? deleteGroupNodes(child, released) : deleteFieldNodes(child, released);
    const int i = indexOfKey(key);
    // Other groups and the form commands refer to this group by its index, so both are settled
    // before the record is released.
    mResetAlignmentReferences(key);
    settleFormCommands(4, tree_.text(node), [i](const SpecificCommandDefinition& c) { return c.Grpi == i; });
    gCALV_ReleaseRecord(QStringLiteral("group"), i);
    addSubGroups(tree_, tree_.parent(node), -1);
    gbModified = true;
    gGLOB_WriteLog(QStringLiteral("Group '") + tree_.text(node).trimmed() +
                   QStringLiteral("' Deleted from Tree"));
}

// A group may name its alignment group with either sign, hence the abs. Any live group that
// referred to the deleted one falls back to its own negative index: with group 3 deleted, group 5
// goes from 3 or -3 to -5.
void frm_Calvoro::mResetAlignmentReferences(const QString& key) {
    const int i = indexOfKey(key);
    for (size_t j = 0; j < gaGroups.size(); ++j) {
        GroupDefinition& g = gaGroups[j];
        if (g.Grpi != -1 && std::abs(int(g.lAlignmentGroupId)) == i) g.lAlignmentGroupId = int16_t(-int(j));
    }
}

// ---- Moving --------------------------------------------------------------------------------------------

void frm_Calvoro::mMoveNodeDown() {
    const DesignNode x = tree_.selected();
    if (!x) return;
    const DesignNode p = tree_.parent(x);
    const DesignNode r = tree_.next(p);
    if (tree_.next(x)) {
        tree_.swapWithNext(x);
    } else if (p && r && tree_.moveTo(x, r, 0) == TreeError::None && gCALV_bIsGroupKey(tree_.key(x))) {
        addSubGroups(tree_, p, -1);
        addSubGroups(tree_, r, +1);
    }
    selectAndHighlight(x);
}

// The mirror of mMoveNodeDown: a first child goes to the end of the parent's previous sibling, so
// moving down and then up across that border brings a node back to its place.
void frm_Calvoro::mMoveNodeUp() {
    const DesignNode x = tree_.selected();
    if (!x) return;
    const DesignNode p = tree_.parent(x);
    const DesignNode q = tree_.previous(p);
    if (tree_.previous(x)) {
        tree_.swapWithPrevious(x);
    } else if (p && q && tree_.moveTo(x, q, tree_.childCount(q)) == TreeError::None &&
               gCALV_bIsGroupKey(tree_.key(x))) {
        addSubGroups(tree_, p, -1);
        addSubGroups(tree_, q, +1);
    }
    selectAndHighlight(x);
}

// Puts the selected node directly behind the highlighted one, under the same parent. A highlight
// without a parent, on the node itself or inside its subtree offers no such place; then the node
// is just selected again.
void frm_Calvoro::mMoveToDropHighlight() {
    const DesignNode x = tree_.selected();
    const DesignNode d = tree_.dropHighlight();
    if (!x || !d || x == d || tree_.isAncestor(x, d) || !tree_.parent(d)) {
        if (x) selectAndHighlight(x);
        return;
    }
    const DesignNode parent = tree_.parent(d);
    int row = tree_.indexInParent(d);
    // The target row is counted without x. With x at row 1 and d at row 3 of one parent, taking x
    // out shifts d to 2, so x goes to row 3. With x at row 4 and d at row 1, nothing shifts and x
    // goes to row 2.
    if (tree_.parent(x) == parent && tree_.indexInParent(x) < row) --row;
    tree_.moveTo(x, parent, row + 1);
    selectAndHighlight(x);
}

// Brings the highlighted node into view together with the rows around it. Each call may scroll
// again, so the order matters: the root comes first, and the node and its follower come last.
void frm_Calvoro::mScrollInView() {
    const DesignNode d = tree_.dropHighlight();
    if (!d) return;
    tree_.ensureVisible(tree_.find(kRootKey));
    // The row above d in an open tree is not its previous sibling but the last node of that
    // sibling's subtree.
    if (DesignNode before = tree_.previous(d)) {
        while (tree_.childCount(before) > 0) before = tree_.lastChild(before);
        tree_.ensureVisible(before);
    } else if (const DesignNode parent = tree_.parent(d)) {
        tree_.ensureVisible(parent);
    }
    tree_.ensureVisible(d);
    DesignNode after = tree_.firstChild(d);
    if (!after) after = tree_.next(d);
    if (!after) after = tree_.next(tree_.parent(d));
    if (after) tree_.ensureVisible(after);
}

// The root stays where it is. The tree is hidden during the move and shown again only if
// gbTreeRedraw is set, so a caller that clears the flag keeps it hidden until its own work is
// done.
void frm_Calvoro::mMoveUp() {
    const DesignNode x = tree_.selected();
    if (!x || tree_.key(x) == kRootKey) return;
    tree_.setVisible(false);
    mMoveNodeUp();
    mScrollInView();
    tree_.setVisible(gbTreeRedraw);
}

void frm_Calvoro::mMoveDown() {
    const DesignNode x = tree_.selected();
    if (!x || tree_.key(x) == kRootKey) return;
    tree_.setVisible(false);
    mMoveNodeDown();
    mScrollInView();
    tree_.setVisible(gbTreeRedraw);
}

// Makes the node the next sibling of its parent. A node directly under the root can't go further
// out.
void frm_Calvoro::mMoveLeft() {
    const DesignNode x = tree_.selected();
    const DesignNode p = tree_.parent(x);
    if (!x || !p || tree_.key(p) == kRootKey) return;
    const bool isGroup = gCALV_bIsGroupKey(tree_.key(x));
    // A field is refused only when neither its own chain nor its parent's allows another sibling.
    if (!isGroup && !mbNodeChainOk(x) && !mbNodeChainOk(p)) return;
    if (isGroup) {
        // The group takes the level of its present parent: from level 3 under a group at level 2
        // it goes to 2. Levels and counters are set before the move, while p is still the parent.
        if (GroupDefinition* g = groupOfKey(tree_.key(x))) g->lGroupLevel = int16_t(miTreeLevel(p));
        addSubGroups(tree_, p, -1);
        addSubGroups(tree_, tree_.parent(p), +1);
    }
    // With p highlighted, mMoveToDropHighlight places the node right behind its old parent.
    tree_.setDropHighlight(p);
    tree_.setVisible(false);
    mMoveToDropHighlight();
    mScrollInView();
    tree_.setVisible(gbTreeRedraw);
}

void frm_Calvoro::mMoveRight() {
    moveRight(true);
}

// Makes the node the last child of its previous sibling. A first child has none and stays put.
// With bLimitLevels false the nesting check is left out.
void frm_Calvoro::moveRight(bool bLimitLevels) {
    const DesignNode x = tree_.selected();
    const DesignNode p = tree_.previous(x);
    if (!x || !p) return;
    const bool isGroup = gCALV_bIsGroupKey(tree_.key(x));
    if (gCALV_bIsFieldKey(tree_.key(p))) {
        // Groups never go under a field, while fields may, as follow-up fields.
        if (isGroup) return;
        if (tree_.childCount(p) > 0 && !mbNodeChainOk(tree_.firstChild(p))) return;
    }
    if (isGroup) {
        const int level = miTreeLevel(p) + 1;
        // The whole subtree has to fit. Under a group at level 19 the node gets level 20; if it
        // holds a group itself, 20 + 1 is beyond the limit and the move is refused.
        if (bLimitLevels && level + groupsBelow(tree_, x) > kMaxGroupLevel) return;
        if (GroupDefinition* g = groupOfKey(tree_.key(x))) g->lGroupLevel = int16_t(level);
        addSubGroups(tree_, tree_.parent(x), -1);
        addSubGroups(tree_, p, +1);
    }
    tree_.setVisible(false);
    // Without children there is no last child to highlight, so the node is moved in directly.
    if (tree_.childCount(p) == 0) {
        tree_.moveTo(x, p, 0);
        selectAndHighlight(x);
    } else {
        tree_.setDropHighlight(tree_.lastChild(p));
        mMoveToDropHighlight();
    }
    mScrollInView();
    tree_.setVisible(gbTreeRedraw);
}

// ---- Tree events and drag and drop -------------------------------------------------------------------

void frm_Calvoro::mAttachTreeEvents() {
    auto* filter = new TreeEventFilter(*this, *tvwGroups_);
    tvwGroups_->installEventFilter(filter);
    tvwGroups_->viewport()->installEventFilter(filter);
    tvwGroups_->setAcceptDrops(true);
    tvwGroups_->viewport()->setAcceptDrops(true);
    // The tree scrolls during a drag only in its own bands, as the drop rules say.
    tvwGroups_->setAutoScroll(false);
    // With the window as context object, the connection ends when the window is destroyed.
    connect(model_, &DesignTreeModel::expandedByView, this, [this](DesignNode node, bool expanded) {
        platform::runGuarded([&] { expanded ? tvwGroups_Expand(node) : tvwGroups_Collapse(node); });
    });
}

// Any button selects, so the menu that a right button release opens applies to the node just
// pressed. A press on empty space keeps the selection.
void frm_Calvoro::tvwGroups_MouseDown(Qt::MouseButton, DesignNode node) {
    if (node) selectAndHighlight(node);
    mSetCommandState();
}

// A drag starts only with the left button alone, on a node, and while the Move command is on; the
// root can't be dragged. What is dragged is the selection, which the press has already set.
bool frm_Calvoro::tvwGroups_MouseMove(Qt::MouseButtons buttons, DesignNode node) {
    if (!node || buttons != Qt::LeftButton) return false;
    const QAction* move = item(cmd::mnuMove);
    const DesignNode s = tree_.selected();
    if (!move || !move->isEnabled() || !s || tree_.key(s) == kRootKey) return false;
    startDrag();
    return true;
}

// The MIME data serves to recognise the drag in sourceOf; the drop itself works on the selected
// node. The drag owns the data, Qt deletes the drag, and exec() returns only when the drag is
// over.
void frm_Calvoro::startDrag() {
    auto* drag = new QDrag(tvwGroups_);
    auto* data = new QMimeData;
    data->setData(kNodeMime, tree_.key(tree_.selected()).toUtf8());
    drag->setMimeData(data);
    drag->setPixmap(imageOf(tree_.image(tree_.selected())).pixmap(16, 16));
    drag->exec(Qt::MoveAction);
}

// The command states are renewed before the Edit menu pops up, so they match the node under the
// pointer.
void frm_Calvoro::tvwGroups_MouseUp(Qt::MouseButton button) {
    if (button != Qt::RightButton) return;
    mSetCommandState();
    QMenu* edit = menu(cmd::mnuEdit);
    if (!edit) return;
    // Opening the menu runs its own handler, which sets Cut, Copy and Paste.
    edit->setDefaultAction(item(cmd::mnuEProperties));
    edit->popup(QCursor::pos());
}

// Opening a node fills in a missing selection or highlight but leaves existing ones alone.
void frm_Calvoro::tvwGroups_Expand(DesignNode node) {
    if (!tree_.selected()) tree_.setSelected(node);
    if (!tree_.dropHighlight()) tree_.setDropHighlight(node);
}

// Closing a node, unlike opening one, moves the highlight back to the selection.
void frm_Calvoro::tvwGroups_Collapse(DesignNode node) {
    if (!tree_.selected()) tree_.setSelected(node);
    tree_.setDropHighlight(tree_.selected() ? tree_.selected() : node);
}

// On focus the root is selected if nothing else is, so the commands have a node to work on.
void frm_Calvoro::tvwGroups_GotFocus() {
    if (!tree_.selected())
        selectAndHighlight(tree_.find(kRootKey));
    else
        tree_.setDropHighlight(tree_.selected());
    mSetCommandState();
    tvwGroups_->raise();
}

void frm_Calvoro::mSetFieldDropTarget(DesignNode node) {
    tree_.setDropHighlight(node);
}

// Highlights the node only if the dragged group may go there. An early return leaves no new
// highlight, and without one tvwGroups_DragDrop does nothing. The alignment flag is set afresh for
// each node, so the drop sees the value of the last one.
void frm_Calvoro::mSetGroupDropTarget(DesignNode node) {
    mbResetAlignmentOnDrop = false;
    const DesignNode dragged = tree_.selected();
    const QString key = tree_.key(node);
    const bool onField = gCALV_bIsFieldKey(key);
    // The level the dragged group would get there, with the groups inside it below.
    DesignNode holder = node;
    while (holder && gCALV_bIsFieldKey(tree_.key(holder))) holder = tree_.parent(holder);
    // Over a holder at level 18, a group with one level of groups inside needs 18 + 1 + 1 = 20 and
    // fits; at level 19 it would need 21 and is refused.
    if (miTreeLevel(holder) + 1 + groupsBelow(tree_, dragged) > kMaxGroupLevel) return;
    if (key == kRootKey) {
        tree_.setDropHighlight(node);
        return;
    }
    // A group dropped on a follow-up field would land among the children of a field.
    if (gCALV_bIsFieldKey(tree_.key(tree_.parent(node)))) return;
    const DesignNode first = tree_.firstChild(node);
    if (first && gCALV_bIsGroupKey(tree_.key(first))) {
        const GroupDefinition* g = groupOfKey(tree_.key(first));
        if (g && g->lGroupLevel >= kMaxGroupLevel) return;
    }
    tree_.setDropHighlight(node);
    if (!onField && tree_.text(tree_.parent(dragged)) != tree_.text(tree_.parent(node)))
        mbResetAlignmentOnDrop = true;
}

void frm_Calvoro::tvwGroups_DragOver(DragSource source, DesignNode node, int yTwips, int heightTwips) {
    if (node) {
        const DesignNode highlight = tree_.dropHighlight();
        // The old highlight goes as soon as the pointer is over another node. If that node is then
        // refused, no stale target is left for the drop.
        if (highlight && highlight != node) tree_.setDropHighlight({});
        if (source == DragSource::DesignTree) {
            const DesignNode dragged = tree_.selected();
            // A node can't go into its own subtree, so its descendants are never highlighted.
            if (!dragged || mbIsAncestor(tree_.key(dragged), tree_.key(node))) return;
            if (gCALV_bIsGroupKey(tree_.key(dragged)))
                mSetGroupDropTarget(node);
            else
                mSetFieldDropTarget(node);
        } else if (source == DragSource::TableFields) {
            tree_.setDropHighlight(node);
        }
    }
    // In a tree 3000 twips high, positions up to 200 and from 2800 on scroll.
    if (yTwips <= kAutoScrollBandTwips || yTwips >= heightTwips - kAutoScrollBandTwips) mScrollInView();
}

// The picker's drop is handed on before the target is tested. For a tree drop, the highlight set
// while dragging is the target, not the pointer's position.
void frm_Calvoro::tvwGroups_DragDrop(DragSource source) {
    const DesignNode target = tree_.dropHighlight();
    if (source == DragSource::TableFields) {
        mDropTableFieldOnTree(*this);
        return;
    }
    // Nothing but the tree itself and the picker drops here.
    if (!target || source != DragSource::DesignTree) return;
    platform::dialogs().setMousePointer(platform::PointerHourglass);
    // With the flag off, the setVisible calls inside mDropTreeNode keep the tree hidden, and it
    // reappears once at the end.
    gbTreeRedraw = false;
    mDropTreeNode(tree_.key(target));
    gbTreeRedraw = true;
    tree_.setVisible(true);
    platform::dialogs().setMousePointer(platform::PointerDefault);
}

// A drop on a group makes the node its last child. A drop on a field puts the node right behind
// that field, except where the chain forbids a sibling: there a dragged field becomes the first
// child of a target without children, and otherwise a message refuses it.
void frm_Calvoro::mDropTreeNode(const QString& targetKey) {
    const DesignNode x = tree_.selected();
    const DesignNode d = tree_.find(targetKey);
    if (!x || !d || tree_.isAncestor(x, d)) return;
    const bool xGroup = gCALV_bIsGroupKey(tree_.key(x));
    GroupDefinition* xRecord = xGroup ? groupOfKey(tree_.key(x)) : nullptr;
    if (gCALV_bIsGroupKey(targetKey)) {
        // The group's own negative index replaces its old alignment reference, the same value
        // mResetAlignmentReferences falls back to.
        if (xRecord && mbResetAlignmentOnDrop)
            xRecord->lAlignmentGroupId = int16_t(-indexOfKey(tree_.key(x)));
        if (x == d) return;
        tree_.setVisible(false);
        // The old parent must be counted down before the move, since tree_.parent(x) gives the new
        // one afterwards.
        if (xGroup) addSubGroups(tree_, tree_.parent(x), -1);
        tree_.moveTo(x, d, tree_.childCount(d));
        selectAndHighlight(x);
        tree_.setVisible(gbTreeRedraw);
        if (xRecord) {
            // The level comes from the ancestors, so it can be taken only after the move.
            xRecord->lGroupLevel = int16_t(miTreeLevel(x));
            addSubGroups(tree_, d, +1);
        }
        return;
    }
    if (x == d) return;
    if (xGroup) {
        addSubGroups(tree_, tree_.parent(x), -1);
        tree_.setVisible(false);
        tree_.setDropHighlight(d);
        mMoveToDropHighlight();
        tree_.setVisible(gbTreeRedraw);
        if (xRecord) xRecord->lGroupLevel = int16_t(miTreeLevel(x));
        // Here parent(x) is the new parent. For a move within one parent this cancels the -1
        // above.
        addSubGroups(tree_, tree_.parent(x), +1);
        return;
    }
    if (mbNodeChainOk(d)) {
        tree_.setDropHighlight(d);
        mMoveToDropHighlight();
    } else if (tree_.childCount(d) == 0) {
        tree_.setVisible(false);
        tree_.moveTo(x, d, 0);
        tree_.setSelected(x);
        tree_.setVisible(gbTreeRedraw);
    } else {
        gGLOB_ShowMessage(2, 9, platform::BoxStyle::Exclamation);
    }
}

// ---- Commands ------------------------------------------------------------------------------------------

bool frm_Calvoro::mbCopyAllowed() const {
    const DesignNode s = tree_.selected();
    return s && tree_.key(s) != kRootKey;
}

bool frm_Calvoro::mbCutAllowed() const {
    return mbCopyAllowed() && gsAccessMode != QLatin1String("r");
}

bool frm_Calvoro::mbPasteAllowed() const {
    return gsAccessMode != QLatin1String("r") && gCLIP_IsPasteAvailable();
}

void frm_Calvoro::mnuECopy_Click() {
    if (mbCopyAllowed()) gCLIP_CopyStructure(tree_.key(tree_.selected()), true);
}

// The copy is made before the deletion, which still asks its question; a No leaves the node where
// it is.
void frm_Calvoro::mnuECut_Click() {
    if (!mbCutAllowed()) return;
    gCLIP_CopyStructure(tree_.key(tree_.selected()), true);
    mnuEDelete_Click();
}

// The target lives only for this call. The clipboard unit reaches the window through it, both to
// ask where nodes may go and to insert or remove them.
void frm_Calvoro::mnuEPaste_Click() {
    if (!mbPasteAllowed()) return;
    WindowPasteTarget target(*this);
    gCLIP_PasteStructure(target);
    mSetCommandState();
}

void frm_Calvoro::mnuEDelete_Click() {
    if (gsAccessMode == QLatin1String("r")) return;
    mDeleteSelectedNode();
}

namespace {

// The common frame of the four Move commands. It clears gbTreeRedraw so that the move keeps the
// tree hidden, shows the tree once at the end, and renews the command states because the node now
// has other neighbours.
template <void (frm_Calvoro::*move)()>
void runMove(frm_Calvoro& window) {
    if (gsAccessMode == QLatin1String("r")) return;
    gbTreeRedraw = false;
    (window.*move)();
    gbTreeRedraw = true;
    window.tree().setVisible(true);
    window.mSetCommandState();
}

}  // namespace

void frm_Calvoro::mnuMUp_Click() {
    runMove<&frm_Calvoro::mMoveUp>(*this);
}
void frm_Calvoro::mnuMDown_Click() {
    runMove<&frm_Calvoro::mMoveDown>(*this);
}
void frm_Calvoro::mnuMLeft_Click() {
    runMove<&frm_Calvoro::mMoveLeft>(*this);
}
void frm_Calvoro::mnuMRight_Click() {
    runMove<&frm_Calvoro::mMoveRight>(*this);
}

// Uses the copy routine with false as second argument and then opens the debug file; if the copy
// fails, nothing is opened.
void frm_Calvoro::mDebugView() {
    const DesignNode s = tree_.selected();
    if (!s) return;
    const QString key = tree_.key(s);
    if (!gCALV_bIsFieldKey(key) && !gCALV_bIsGroupKey(key)) return;
    if (!gCLIP_CopyStructure(key, false)) return;
    const QString path = gCLIP_DebugFilePath(giDebugFileNr);
    // Opening may fail outside the program's control, so the outcome is shown together with the
    // path.
    const platform::OpenResult opened = platform::shell().openFile(path);
    if (opened != platform::OpenResult::Opened)
        platform::dialogs().messageBox(
            platform::openFailureText(opened, QStringLiteral("The debug file"), path),
            platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation, QStringLiteral("Calvoro"));
}
