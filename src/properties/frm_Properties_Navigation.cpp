// Moving through the property window and leaving it: the previous and next node of the same kind,
// OK, Cancel and Help, the window's keys and the tab strip of the field mode.
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Help.h"
#include "platform/Services.h"
#include "properties/PropertiesDialog.h"
#include "properties/PropertyControlIds.h"
#include "properties/frm_Properties.h"
#include "properties/mod_Help_Windows.h"
#include "properties/mod_Validation.h"
#include "server/mod_External.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

constexpr int kWarning = 2;
constexpr int kSaveRefused = 11;  // "qvms0107"
constexpr int kOkExclamation = platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation;
constexpr int kShift = 1, kCtrl = 2;
constexpr int kTabHelpIds[] = {340, 610, 860, 220, 730, 1000, 110};

// The node after node in pre-order, inside the subtree of top (top itself never follows).
DesignNode preOrderNext(const DesignTree& t, DesignNode node, DesignNode top) {
    if (t.childCount(node) > 0) return t.firstChild(node);
    for (DesignNode n = node; n && n != top; n = t.parent(n))
        if (const DesignNode sibling = t.next(n)) return sibling;
    return {};
}

// The node before node in pre-order, inside the subtree of top; top itself is never a result.
DesignNode preOrderPrevious(const DesignTree& t, DesignNode node, DesignNode top) {
    if (node == top) return {};
    DesignNode previous = t.previous(node);
    if (!previous) {
        const DesignNode parent = t.parent(node);
        return parent == top ? DesignNode() : parent;
    }
    while (t.childCount(previous) > 0) previous = t.lastChild(previous);
    return previous;
}

}  // namespace

// The search walks the pre-order from the current node rather than from the start node: the same
// node is found, without visiting the part of the tree before it.
DesignNode frm_Properties::oFindFollowField(DesignNode CurrNode, DesignNode StartNode, bool& Found,
                                            bool& CurrFound, const QString& NodeType) {
    const DesignTree& t = tree();
    if (!CurrNode || !StartNode || !t.isAncestor(StartNode, CurrNode)) return {};
    CurrFound = true;
    for (DesignNode n = preOrderNext(t, CurrNode, StartNode); n; n = preOrderNext(t, n, StartNode)) {
        if (t.key(n).left(2) == NodeType) {
            Found = true;
            return n;
        }
    }
    return {};
}

DesignNode frm_Properties::oFindPreviousField(DesignNode CurrNode, DesignNode StartNode, bool& Found,
                                              const QString& NodeType) {
    const DesignTree& t = tree();
    if (!CurrNode || !StartNode || !t.isAncestor(StartNode, CurrNode)) return {};
    Found = true;
    for (DesignNode n = preOrderPrevious(t, CurrNode, StartNode); n; n = preOrderPrevious(t, n, StartNode))
        if (t.key(n).left(2) == NodeType) return n;
    return {};
}

void frm_Properties::stepTo(bool forward) {
    if (gsAccessMode != QLatin1String("r")) {
        if (!gVAL_ValidateControl(*this, c_.activeControl(), ValidationLevel::OwnRule, QString())) return;
        if (!mbSaveProperties()) {
            gGLOB_ShowMessage(kWarning, kSaveRefused, kOkExclamation);
            return;
        }
    }
    DesignTree& t = tree();
    const DesignNode current = shownNode();
    const DesignNode root = t.find(QStringLiteral("g_0"));
    const QString prefix = t.key(current).left(2);
    bool found = false;
    bool currFound = false;
    const DesignNode target = forward ? oFindFollowField(current, root, found, currFound, prefix)
                                      : oFindPreviousField(current, root, found, prefix);
    if (target) {
        t.setSelected(target);
        t.setDropHighlight(target);
        mLoad(true);
        t.ensureVisible(target);
    }
    if (dialog_) dialog_->repaintLists();
}

void frm_Properties::cmdNext_Click() {
    stepTo(true);
}

void frm_Properties::cmdPrev_Click() {
    stepTo(false);
}

void frm_Properties::cmdOk_Click() {
    if (gsAccessMode == QLatin1String("r")) {
        cmdCancel_Click();
        return;
    }
    if (!mbSaveProperties()) {
        gGLOB_ShowMessage(kWarning, kSaveRefused, kOkExclamation);
        return;
    }
    host_.toggleEnabling();
    host_.focusTree();
    hideWindow();
    mRestoreSize();
}

void frm_Properties::cmdCancel_Click() {
    if (tag_ == kTagField) {
        // The checks write the domain index (and the label-only rule the table default) into the
        // record while the user edits; Cancel puts back what the show found.
        if (FieldDefinition* f = fieldAt(mlCurIndex)) {
            if (f->nDomainIndex != miLastDomainIndex) f->nDomainIndex = miLastDomainIndex;
            f->sTableDefault = msShownTableDefault;
        }
    }
    host_.toggleEnabling();
    host_.focusTree();
    hideWindow();
    mRestoreSize();
}

void frm_Properties::cmdHelp_Click() {
    if (gsHelpFile.isEmpty()) {
        gGLOB_ShowMessage(kWarning, 16, kOkExclamation);
        return;
    }
    if (tag_ == kTagField) {
        const int tab = c_.selectedTab();
        gHELP_SetTabHelpId(int16_t(tab));
        gHELP_ShowTopic(tab >= 1 && tab <= 7 ? kTabHelpIds[tab - 1] : 0);
        return;
    }
    qint32 id = 0;
    if (tag_ == kTagForm) id = 960;
    if (tag_ == kTagGroup) id = 420;
    if (tag_ == kTagPicture) id = 850;
    if (dialog_) gHELP_SetFormHelpId(dialog_->widget());
    gHELP_ShowTopic(id);
}

void frm_Properties::Form_KeyDown(int& KeyCode, int& Shift) {
    if (KeyCode == Qt::Key_PageUp && Shift == 0 && tag_ != kTagForm) {
        KeyCode = 0;
        cmdPrev_Click();
    }
    if (KeyCode == Qt::Key_PageDown && Shift == 0 && tag_ != kTagForm) {
        KeyCode = 0;
        cmdNext_Click();
    }
    // The tabs exist in field mode only.
    const bool tabKey = KeyCode == Qt::Key_Tab || KeyCode == Qt::Key_Backtab;
    if (tabKey && tag_ == kTagField &&
        (Shift == (kCtrl | kShift) || (KeyCode == Qt::Key_Backtab && Shift == kCtrl))) {
        KeyCode = 0;
        c_.setSelectedTab(miCurrentTab <= 1 ? 7 : miCurrentTab - 1);
        tabProperties_Click();
    } else if (tabKey && tag_ == kTagField && Shift == kCtrl) {
        KeyCode = 0;
        c_.setSelectedTab(miCurrentTab >= 7 ? 1 : miCurrentTab + 1);
        tabProperties_Click();
    }
    if (KeyCode == Qt::Key_B && Shift == kCtrl) {
        KeyCode = 0;
        zoomOfActiveControl();
    }
}

void frm_Properties::zoomOfActiveControl() {
    const QString& active = c_.activeControl();
    if (active == ctl::txtDomainCode || active == ctl::txtDomainPackage)
        cmdDomainZoom_Click();
    else if (active == ctl::txtLabelCode)
        cmdLabelsZoom_Click();
    else if (active == ctl::txtGroupLabelCode)
        cmdGroupLabelsZoom_Click();
    else if (active == ctl::txtMessage)
        cmdMessageZoom_Click();
    else if (active == ctl::txtFieldName)
        cmdFieldNameZoom_Click();
    else if (active == ctl::txtFieldZoomTo)
        cmdZoomFieldZoom_Click();
    else if (active == ctl::txtIcon)
        cmdIconZoom_Click();
    else if (active == ctl::txtSearchDesc)
        cmdZoomSearchDesc_Click();
    else if (active == ctl::txtZoomReturnField && enabled(ctl::cmdZoomSessionTable))
        cmdZoomSessionTable_Click();
}

void frm_Properties::Form_KeyPress(int& KeyAscii) {
    if (KeyAscii != 13) return;
    // Enter never reaches a box: it checks the box and then acts as OK. On the Cancel button it
    // presses Cancel: the checks let everything pass while Cancel has the focus, so acting as OK there
    // would apply what the user just chose to throw away, unchecked.
    KeyAscii = 0;
    if (c_.activeControl() == ctl::cmdCancel) {
        cmdCancel_Click();
        return;
    }
    if (gVAL_ValidateControl(*this, c_.activeControl(), ValidationLevel::OwnRule, QString())) cmdOk_Click();
}

void frm_Properties::onTabChosen(int tab) {
    c_.setSelectedTab(tab);
    tabProperties_Click();
}

void frm_Properties::tabProperties_Click() {
    const int t = c_.selectedTab();
    if (t == miCurrentTab && mlLastTabFieldIndex == mlCurIndex) return;
    FieldDefinition* f = fieldAt(mlCurIndex);
    if (t == 2 && !text(ctl::txtLabelCode).isEmpty() && text(ctl::lblLabelDescMOText).isEmpty()) {
        setPointer(platform::PointerHourglass);
        mlGetLabelData(false);
        setPointer(platform::PointerDefault);
    }
    if (t == 5 && f) {
        if (f->bInDatabase && !f->bTable302Loaded) {
            gDD_LoadTable302(mlCurIndex);
            f->bTable302Loaded = true;
            setText(ctl::txtInpRefExpr, f->sInpRefExpr);
            tick(ctl::chkSyncField, f->bSyncField);
        }
        if (!f->bDocuChecked) {
            const QString typed = text(ctl::txtFieldName);
            const bool available = gEXT_TechDocExists(gsPackage, gsModule, gsFormCode, gsVersion, gsRelease,
                                                      gsCustomization, typed);
            // The answer is kept only for the stored name it was asked for.
            if (typed.trimmed() == f->sFieldName.trimmed()) {
                f->bDocuAvailable = available;
                f->bDocuChecked = true;
                const QString name = f->sFieldName.trimmed();
                for (int i = 1; i <= giNrOfFields && i < int(gaFields.size()); ++i) {
                    FieldDefinition& other = gaFields[size_t(i)];
                    if (i == mlCurIndex || other.sFieldName.trimmed() != name) continue;
                    other.bDocuChecked = true;
                    other.bDocuAvailable = available;
                }
            }
            tick(ctl::chkDocu, available);
            setEnabled(ctl::cmdDocuText, !(gsAccessMode == QLatin1String("r") && !available));
        }
    }
    if (t == miCurrentTab && gsAccessMode != QLatin1String("r") && c_.visible(ctl::tabProperties)) doEvents();
    if (t != miCurrentTab) {
        c_.setVisible(ctl::fraProperties(miCurrentTab), false);
        mEnableTabFrame(t, true);
        c_.setVisible(ctl::fraProperties(t), true);
        miCurrentTab = t;
    }
    mlLastTabFieldIndex = mlCurIndex;
}

void frm_Properties::tabProperties_LostFocus() {
    mbSkipValidation = false;
}
