/*
 * Asks for the main table and the line layout in a modal dialog and leaves the answer in shared
 * state: gsTableName and the object behind gCVR_GenerateState(). The constructor builds the
 * controls with label codes as captions, so Form_Load has to run before the dialog is shown to put
 * in the texts and a table already known. Both handlers set mbOkPressed before they close the
 * dialog, so a caller can read it as soon as the dialog returns.
 */
#include "editor/frm_Type4.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro_TableFields.h"
#include "editor/frm_ModelessErrors.h"
#include "editor/frm_TableFields.h"
#include "platform/ProgramExit.h"
#include "platform_qt/Fonts.h"
#include "server/mod_ZarnGlobal_Texts.h"

namespace {

QRect twips(int left, int top, int width, int height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel};
}

}  // namespace

frm_Type4::frm_Type4(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_Type4"));
    setWindowTitle(QStringLiteral("qzfrm.Default"));
    setModal(true);
    setFixedSize(3750 / kTwipsPerPixel, 2550 / kTwipsPerPixel);
    lblTable_ = new QLabel(QStringLiteral("qzprop.table"), this);
    lblTable_->setObjectName(QStringLiteral("lblTable"));
    lblTable_->setGeometry(twips(240, 360, 1212, 252));
    txtTablename_ = new QLineEdit(this);
    txtTablename_->setObjectName(QStringLiteral("txtTablename"));
    txtTablename_->setGeometry(twips(1920, 360, 1572, 288));
    chkSeperate_ = new QCheckBox(QStringLiteral("qzprop.sepline"), this);
    chkSeperate_->setObjectName(QStringLiteral("chkSeperate"));
    chkSeperate_->setGeometry(twips(240, 1080, 3492, 252));
    cmdOk_ = new QPushButton(QStringLiteral("qzcmd.Ok"), this);
    cmdOk_->setObjectName(QStringLiteral("cmdOk"));
    cmdOk_->setGeometry(twips(240, 1680, 1140, 360));
    cmdOk_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("qzcmd.Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setGeometry(twips(2400, 1680, 1140, 360));
    // Cancel does not become the default button when it gets the focus, so Enter still means OK
    // there.
    cmdCancel_->setAutoDefault(false);
    connect(cmdOk_, &QPushButton::clicked, this, [this] { platform::runGuarded([this] { cmdOk_Click(); }); });
    connect(cmdCancel_, &QPushButton::clicked, this,
            [this] { platform::runGuarded([this] { cmdCancel_Click(); }); });
}

void frm_Type4::Form_Load() {
    if (goFonts) goFonts->SetDefaultFontOnControls(*this);
    setWindowTitle(gZGLOB_GetLabel(QStringLiteral("qzfrm.Default")));
    chkSeperate_->setText(gZGLOB_GetLabel(QStringLiteral("qzprop.sepline")));
    lblTable_->setText(gZGLOB_GetLabel(QStringLiteral("qzprop.table")));
    cmdCancel_->setText(gZGLOB_GetLabel(QStringLiteral("qzcmd.Cancel")));
    cmdOk_->setText(gZGLOB_GetLabel(QStringLiteral("qzcmd.Ok")));
    if (!gsTableName.isEmpty()) {
        txtTablename_->setText(gsTableName);
        txtTablename_->setEnabled(false);
    }
}

void frm_Type4::cmdOk_Click() {
    GenerateFormState& state = gCVR_GenerateState();
    // A ticked box clears the flag. It is stored before the table code is checked and stays stored
    // when the code is refused and the dialog remains open.
    state.mbType4A = !chkSeperate_->isChecked();
    const QString table = txtTablename_->text();
    // A code that could change the meaning of the table's query is refused like a wrong length.
    if (table.size() != 8 || !gCVR_bIsQueryTableCode(table)) return;
    gsTableName = table;
    state.mbOkPressed = true;
    accept();
}

void frm_Type4::cmdCancel_Click() {
    gCVR_GenerateState().mbOkPressed = false;
    // Closes with done() because reject() is overridden to call this handler; calling it here
    // would recurse without end.
    done(QDialog::Rejected);
}

// QDialog sends Esc and the close box here, so they clear mbOkPressed just as the Cancel button
// does.
void frm_Type4::reject() {
    cmdCancel_Click();
}
