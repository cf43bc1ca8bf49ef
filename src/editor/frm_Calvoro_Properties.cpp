// The main window's side of the property window: the properties command that opens it for the
// selected node, and what the property window needs of the main window while it is open.
#include <QTreeView>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro.h"
#include "properties/PropertiesDialog.h"
#include "properties/frm_Properties.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_External.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"
#include "server/mod_ZarnGlobal_Texts.h"

namespace {

const QString kFieldList = QStringLiteral("qxlmd422fields");
const char* const kFieldColumns[] = {"fdno", "fdnm", "acti", "dept", "clab", "pacd", "cdom",
                                     "rfpa", "rfmo", "rffn", "rffd", "mand", "iniv", "comb"};

// The fields of the main table, as the table-field picker lists them when it loads.
bool listMainTableFields() {
    gaTableFields.assign(1, TableFieldDefinition{});
    giNrOfTableFields = 0;
    const QString table = gsTableName;
    if (table.trimmed().size() != 8) return false;
    QString version, release, customization;
    gEXT_GetTableVrc(table.mid(0, 2), table.mid(2, 3), table.mid(5, 3), 0, version, release, customization);
    QStringList fields;
    for (const char* column : kFieldColumns) fields << QStringLiteral("qxlmd422.") + QLatin1String(column);
    const QString where = QStringLiteral("qxlmd422._index2 = {") +
                          gHULM_QueryValues({table.mid(0, 2), table.mid(2, 3), table.mid(5, 3), version,
                                             release, customization}) +
                          QStringLiteral("}");
    const int32_t recordLength = gZGLOB_GetText(kFieldList, 2).toInt();
    const FetchResult fetched = gHULM_FetchAll(
        recordLength, fields.join(QStringLiteral(", ")), QStringLiteral("qxlmd422"), where,
        QStringLiteral("qxlmd422.fdno"), [&](const QString& records, int32_t count) {
            int32_t pos = 1;
            for (int32_t row = 0; row < count; ++row) {
                QStringList v;
                for (const char* column : kFieldColumns)
                    v << gZGLOB_GetColumnValueAt(kFieldList, QLatin1String(column), records, pos);
                TableFieldDefinition t;
                t.sTableName = table;
                t.sFieldName = v[1];
                t.iNrOfElements = int16_t(v[3].toInt());
                t.iElement = 1;
                t.sLabelCode = v[4].isEmpty() ? table + QLatin1Char('.') + v[1] : v[4];
                t.sDomainPackage = v[5];
                t.sDomainCode = v[6];
                t.sRefPackage = v[7];
                t.sRefModule = v[8];
                t.sRefTableNumber = v[9];
                t.sRefTable = v[7].isEmpty() ? QString() : v[7] + v[8] + v[9];
                t.sRefField = v[10];
                t.bMandatory = v[11].toInt() == 1;
                t.sInitialValue = v[12];
                t.bCombined = v[13].toInt() == 1;
                gaTableFields.push_back(t);
            }
            return true;
        });
    giNrOfTableFields = int16_t(std::min<size_t>(gaTableFields.size() - 1, 32767));
    return fetched.end == FetchEnd::Complete;
}

}  // namespace

// The property window's view of the main window.
class frm_Calvoro::PropertiesHost : public PropertyWindowHost {
  public:
    explicit PropertiesHost(frm_Calvoro& window) : window_(window) {}
    DesignTree& designTree() override { return window_.tree(); }
    QString fieldNodeText(int fieldIndex, const QString& nodeKey) override {
        return window_.msFieldProps(fieldIndex, nodeKey);
    }
    QString groupNodeText(int groupIndex) override { return window_.msGroupProps(groupIndex); }
    void toggleEnabling() override { window_.mToggleEnablingCVR(); }
    void focusTree() override {
        window_.activateWindow();
        window_.tvwGroups()->setFocus();
    }
    bool treeRedraw() const override { return gbTreeRedraw; }
    QWidget* ownerWindow() override { return &window_; }
    bool loadTableFields() override {
        if (!tableFieldsListed_) tableFieldsListed_ = listMainTableFields();
        return tableFieldsListed_;
    }
    bool richViewAvailable() const override { return gbServerVersionX && giServerVersionNr >= 2; }

  private:
    frm_Calvoro& window_;
    bool tableFieldsListed_ = false;
};

frm_Properties& frm_Calvoro::properties() {
    if (!properties_) {
        propertiesHost_ = std::make_unique<PropertiesHost>(*this);
        properties_ = std::make_unique<frm_Properties>(*propertiesHost_, true);
    }
    return *properties_;
}

void frm_Calvoro::mShowProperties() {
    if (!tree_.selected()) return;
    mToggleEnablingCVR();
    properties().mLoad(false);
}

void frm_Calvoro::mFocusProperties() {
    if (!properties_ || !properties_->isShown() || !properties_->dialog()) return;
    properties_->dialog()->activateWindow();
    properties_->dialog()->raise();
}

void frm_Calvoro::mUnloadProperties() {
    if (!properties_) return;
    if (properties_->dialog()) properties_->dialog()->close();
    properties_.reset();
    propertiesHost_.reset();
}
