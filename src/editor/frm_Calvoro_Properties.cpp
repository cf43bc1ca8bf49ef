// The main window's side of the property window: the properties command that opens it for the
// selected node, and what the property window needs of the main window while it is open.
#include <QTreeView>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_TableFields.h"
#include "properties/PropertiesDialog.h"
#include "properties/frm_Properties.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_External.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"
#include "server/mod_ZarnGlobal_Texts.h"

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
    // The table-field picker lists the main table when it loads, once per run.
    bool loadTableFields() override {
        gCVR_LoadTableFields(window_);
        return gbTableFieldsLoaded;
    }
    bool richViewAvailable() const override { return gbServerVersionX && giServerVersionNr >= 2; }

  private:
    frm_Calvoro& window_;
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
