// The form generated from the main table's fields: a maintenance layout on a form of two views, a
// selection layout on every other form.
#include "core/FixedText.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_Calvoro_TableFields.h"
#include "editor/frm_TableFields.h"
#include "editor/frm_Type4.h"
#include "platform/Dialogs.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_DesignDefinitions_Check.h"
#include "server/mod_External.h"
#include "server/mod_ZarnGlobal_FormHeader.h"

namespace {

constexpr int kIndexListLength = 576;
constexpr int kMultiLineText = 10;
const QString kRootKey = QStringLiteral("g_0");

QString groupKey(int32_t index) {
    return QStringLiteral("g_") + QString::number(index);
}

void selectAndHighlight(DesignTree& tree, DesignNode node) {
    tree.setSelected(node);
    tree.setDropHighlight(node);
}

// Group record index as a generated group: grown to it when needed, with the defaults of a new group
// (the member rows'); the generation sets only what differs from them.
GroupDefinition& newGeneratedGroup(int32_t index) {
    if (int32_t(gaGroups.size()) <= index) gaGroups.resize(size_t(index) + 1);
    gCALV_InitGroupRecord(index);
    // The record may still hold what the released group had stored: it is stored anew.
    gaGroups[size_t(index)].bChanged = true;
    return gaGroups[size_t(index)];
}

DesignNode insertGroupNode(frm_Calvoro& window, int32_t index) {
    int g = index;
    return window.moInsertGroupNode(g);
}

// Everything of the old design goes: groups and fields are released, form commands become
// commands of the form itself.
void clearDesign(frm_Calvoro& window) {
    for (int32_t g = 1; g < int32_t(gaGroups.size()); ++g) gCALV_ReleaseRecord(QStringLiteral("group"), g);
    GroupDefinition& root = gaGroups[0];
    root.iNrOfSubGroups = 0;
    root.iGroupWidth = 1;
    root.lChildGroup = 0;
    root.lFirstField = 0;
    const int32_t lastField = std::min<int32_t>(giNrOfFields, int32_t(gaFields.size()) - 1);
    for (int32_t f = 1; f <= lastField; ++f) gCALV_ReleaseRecord(QStringLiteral("field"), f);
    const int32_t session = gCALV_lCodeOfName(gaCommandTypes, QStringLiteral("session"));
    const uint8_t sessionType = std::in_range<uint8_t>(session) ? uint8_t(session) : 0;
    for (size_t c = 1; c < gaSpecificCommands.size(); ++c) {
        SpecificCommandDefinition& command = gaSpecificCommands[c];
        // A free slot or a command deleted earlier stays as it is: neither is a command of the form.
        if (command.nSpecificCommandId < 0 || command.lLinkId == -1) continue;
        if (command.lLinkId != 0 || command.nCommandType != sessionType) command.bChanged = true;
        command.lLinkId = 0;
        command.Grpi = 0;
        command.lFieldId = 0;
        command.nCommandType = sessionType;
    }
    DesignTree& tree = window.tree();
    const DesignNode rootNode = tree.find(kRootKey);
    while (const DesignNode child = tree.firstChild(rootNode)) tree.remove(child);
    selectAndHighlight(tree, rootNode);
}

// The yes/no domain that the attachments of a type-4 form need; false, after the message, when the
// picker lists a multi-line text and the package has no such domain.
bool yesNoDomainAvailable(DesignTree* fields) {
    if (!fields) return true;
    for (DesignNode node = fields->firstTopNode(); node; node = fields->next(node)) {
        fields->setSelected(node);
        const TableFieldDefinition* t = tableFieldAt(frm_TableFields::entryOfKey(fields->key(node)));
        const DomainDefinition* domain = t ? domainGivingValuesAt(t->nDomainIndex) : nullptr;
        if (!domain || domain->lDataType != kMultiLineText) continue;
        QString version, release, customization, description;
        if (gEXT_GetDomainVrc(gsPackage, QStringLiteral("yeno"), 1, version, release, customization,
                              description))
            return true;
        gGLOB_ShowMessage(2, 39, 48, gsPackage + QStringLiteral("yeno"));
        return false;
    }
    return true;
}

// The index of the main table's definition, as slots of 18 characters.
int32_t indexFields(QString& list) {
    gCVR_FillMainTableVrc();
    list = fixedtext::blanks(kIndexListLength);
    return gEXT_GetIndexFields(gsMainTablePackage, gsMainTableModule, gsMainTableNumber, gsMainTableVersion,
                               gsMainTableRelease, gsMainTableCustomization, list);
}

struct Placement {
    QString target;
    int relationship = kInsertAsChild;
};

// After the last child of the group, or as its first child when it has none.
Placement afterLastChild(const DesignTree& tree, const QString& group) {
    const DesignNode node = tree.find(group);
    if (tree.childCount(node) == 0) return {group, kInsertAsChild};
    return {tree.key(tree.lastChild(node)), kInsertAsNextSibling};
}

class Generator {
  public:
    explicit Generator(frm_Calvoro& window)
        : window_(window), tree_(window.tree()), state_(gCVR_GenerateState()) {}

    void run();

  private:
    bool insert(int relationship, const QString& target, const QString& key, const QString& text,
                const QString& image, bool from, bool yesNo = false) {
        bool y = yesNo;
        bool showError = false;
        int r = relationship;
        return mbInsertTableField(window_, r, target, key, text, image, from, y, showError);
    }
    void addIndexField(const QString& key, const QString& text, const QString& image);
    void addTwoViewField(const QString& key, const QString& text, const QString& image, bool index);
    void addAttachment(const QString& key, const QString& text);

    frm_Calvoro& window_;
    DesignTree& tree_;
    const GenerateFormState& state_;
    bool oneView_ = false;
    bool group2Made_ = false;
};

void Generator::addTwoViewField(const QString& key, const QString& text, const QString& image, bool index) {
    const Placement place = afterLastChild(tree_, index ? groupKey(1) : groupKey(2));
    insert(place.relationship, place.target, key, text, image, true);
    gCALV_AddRefDescriptionField();
}

void Generator::addIndexField(const QString& key, const QString& text, const QString& image) {
    Q_UNUSED(image);
    Placement place = afterLastChild(tree_, groupKey(1));
    if (place.relationship == kInsertAsChild && state_.mbType4A) {
        insert(kInsertAsChild, groupKey(1), QString(), QString(), QStringLiteral("label"), true);
        insert(kInsertAsChild, tree_.key(tree_.selected()), QString(), QString(), QStringLiteral("label"),
               false);
        place = afterLastChild(tree_, groupKey(1));
    }
    QString row;
    if (!state_.mbType4A) {
        insert(place.relationship, place.target, key, QString(), QStringLiteral("label"), true);
        row = tree_.key(tree_.lastChild(tree_.find(groupKey(1))));
        place = {row, kInsertAsChild};
    }
    insert(place.relationship, place.target, key, text, QStringLiteral("ntfield"), true);
    const QString toTarget = state_.mbType4A ? tree_.key(tree_.selected()) : row;
    insert(kInsertAsChild, toTarget, key, text, QStringLiteral("ntfield"), false);
}

void Generator::addAttachment(const QString& key, const QString& text) {
    Placement place{groupKey(2), kInsertAsChild};
    if (!group2Made_) {
        GroupDefinition& group = newGeneratedGroup(2);
        group.bShowGroupBox = true;
        group.sLabelCode = gsPackage + QStringLiteral("gen.attachments");
        selectAndHighlight(tree_, tree_.find(kRootKey));
        insertGroupNode(window_, 2);
        group2Made_ = true;
    } else {
        place = afterLastChild(tree_, groupKey(2));
    }
    insert(place.relationship, place.target, key, text, QStringLiteral("ntfield"), false, true);
}

void Generator::run() {
    // A domain a failed read left unread is marked, and the save asks again: the generation goes on.
    (void)gCALV_FillDomains();
    frm_TableFields* picker = gTableFields();
    DesignTree* fields = picker ? &picker->tree() : nullptr;
    oneView_ = gZGLOB_IsOneViewForm();
    const bool type4 = gZGLOB_IsType4Form();
    if (type4 && !yesNoDomainAvailable(fields)) return;
    if (tree_.count() > 1) clearDesign(window_);

    QString list;
    const int32_t count = indexFields(list);
    const DesignNode rootNode = tree_.find(kRootKey);
    GroupDefinition& group1 = newGeneratedGroup(1);
    if (count < 1) {
        group1.Grpi = -1;
    } else {
        if (oneView_) {
            group1.sLabelCode = gsPackage + QStringLiteral("gen.select");
            group1.bShowGroupBox = true;
            group1.bGroupInMultiOcc = false;
        } else {
            group1.bRepeatingGroup = true;
        }
        selectAndHighlight(tree_, rootNode);
        insertGroupNode(window_, 1);
    }
    if (!oneView_) {
        newGeneratedGroup(2);
        if (count < 1) selectAndHighlight(tree_, rootNode);
        insertGroupNode(window_, 2);
    }

    const QString mainTable = gsMainTablePackage + gsMainTableModule + gsMainTableNumber;
    for (DesignNode node = fields ? fields->firstTopNode() : DesignNode(); node && !gbOutOfResourcesShown;
         node = fields->next(node)) {
        fields->setSelected(node);
        const QString key = fields->key(node);
        const TableFieldDefinition* t = tableFieldAt(frm_TableFields::entryOfKey(key));
        if (!t) continue;
        if (!t->bCombined) {
            int32_t position = 0;
            const bool index =
                gCALV_bFindInSlotList(mainTable + QLatin1Char('.') + t->sFieldName, list, count, position);
            if (!oneView_)
                addTwoViewField(key, fields->text(node), fields->image(node), index);
            else if (index)
                addIndexField(key, fields->text(node), fields->image(node));
        }
        // The entry is read again: the insertions may have listed more table fields.
        t = tableFieldAt(frm_TableFields::entryOfKey(key));
        const DomainDefinition* domain = t ? domainGivingValuesAt(t->nDomainIndex) : nullptr;
        if (type4 && domain && domain->lDataType == kMultiLineText) addAttachment(key, fields->text(node));
    }
    if (count > 1) mOrderGeneratedFields(window_, tree_.find(groupKey(1)), list, count);
    gCALV_FillFieldLabels(1, true);
    gCALV_FillGroupLabels();
    (void)gCALV_FillDomains();
    gbModified = true;
    tree_.ensureVisible(tree_.selected());
    gPTR_RebuildPointers();
    // The table's dictionary gives the values; one that no column can keep is named now, not first by
    // the save.
    gDD_CheckDesignValues(false, QStringLiteral("The generated form holds a value that cannot be stored"));
}

}  // namespace

void mGenerateForm(frm_Calvoro& window) {
    Generator(window).run();
}

void mnuOGenerateForm_Click(frm_Calvoro& window) {
    if (window.tree().count() > 1 && gGLOB_ShowMessage(0, 8, 52) == platform::No) return;
    GenerateFormState& state = gCVR_GenerateState();
    if (gZGLOB_IsOneViewForm()) {
        frm_Type4 dialog(&window);
        dialog.Form_Load();
        dialog.exec();
        if (!state.mbOkPressed) return;
        gsMainTablePackage = gsTableName.mid(0, 2);
        gsMainTableModule = gsTableName.mid(2, 3);
        gsMainTableNumber = gsTableName.mid(5, 3);
    }
    if (!gbTableFieldsLoaded)
        gCVR_LoadTableFields(window);
    else if (frm_TableFields* picker = gTableFields())
        picker->mRelistWhenTableChanged();
    // A listing that failed has told why; a design made from a list that is not whole would replace the
    // user's with a part of the table, so the design stays as it is.
    if (const frm_TableFields* picker = gTableFields(); picker && picker->listedTable() != gsTableName)
        return;
    mGenerateForm(window);
    window.mRefreshNodeTexts(true, true);
    DesignTree& tree = window.tree();
    selectAndHighlight(tree, tree.find(kRootKey));
}

int32_t mlNodePosition(const DesignTree& tree, DesignNode node) {
    return std::max(tree.indexInParent(node), 0);
}

void mOrderGeneratedFields(frm_Calvoro& window, DesignNode groupNode, const QString& indexFields,
                           int32_t count) {
    DesignTree& tree = window.tree();
    if (!groupNode) return;
    const GenerateFormState& state = gCVR_GenerateState();
    const bool oneView = gZGLOB_IsOneViewForm();
    const QString mainTable = gsMainTablePackage + gsMainTableModule + gsMainTableNumber;
    tree.setVisible(false);
    for (DesignNode child = tree.firstChild(groupNode); child;) {
        const DesignNode next = tree.next(child);
        QString name;
        if (!oneView) {
            if (const FieldDefinition* f = fieldAt(gCALV_lIndexOfKey(tree.key(child)))) name = f->sFieldName;
        } else {
            const DesignNode holder = state.mbType4A ? child : tree.firstChild(child);
            if (const FieldDefinition* f = holder ? fieldAt(gCALV_lIndexOfKey(tree.key(holder))) : nullptr)
                name = mainTable + QLatin1Char('.') +
                       f->sFieldName.left(std::max<qsizetype>(f->sFieldName.size() - 2, 0));
        }
        int32_t s = 0;
        if (!name.isEmpty() && gCALV_bFindInSlotList(name, indexFields, count, s)) {
            tree.setSelected(child);
            tree.setDropHighlight(child);
            const int32_t p = mlNodePosition(tree, child) + 1;
            const int32_t moves = p - s - (oneView && state.mbType4A ? 1 : 0);
            for (int32_t m = 0; m < moves; ++m) window.mMoveNodeUp();
        }
        child = next;
    }
    tree.setVisible(true);
}
