#include "properties/mod_Help_Windows.h"
#include "properties/PropertyControlIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>
#include <optional>

#include "platform/Services.h"

std::vector<QPointer<QWidget>> gaSubclassedControls;

namespace {

QPointer<QWidget>& propertyWindow() {
    static QPointer<QWidget> window;
    return window;
}

bool& controlIdsSet() {
    static bool done = false;
    return done;
}

struct NamedId {
    const char* name;
    qint32 id;
};

constexpr NamedId kPropertyWindowByTag[] = {
    {"Form &Properties", 960},
    {"Group &Properties", 420},
    {"Field &Properties", 330},
    {"Picture &Properties", 850},
};

constexpr qint32 kTabIds[] = {340, 610, 860, 220, 730, 1000, 110};

struct ControlHelpId {
    props::ControlId control;
    qint32 id;
};

const ControlHelpId kControlIds[] = {
    // tab 1
    {ctl::txtFieldName, 370},
    {ctl::txtElement, 360},
    {ctl::cboFieldType, 380},
    {ctl::chkNoControl, 410},
    {ctl::txtDomainPackage, 350},
    {ctl::txtDomainCode, 350},
    {ctl::txtDefaultValue, 411},
    {ctl::chkDefault, 390},
    {ctl::lblTableDefaultVal, 390},
    {ctl::chkMandatoryInput, 400},
    // tab 2
    {ctl::txtLabelCode, 670},
    {ctl::txtLabelLengthSO, 680},
    {ctl::txtLabelHeightSO, 650},
    {ctl::txtLabelLengthMO, 690},
    {ctl::txtLabelHeightMO, 660},
    {ctl::cboLabelPosition, 710},
    {ctl::chkLinkLabLenToDispLen, 700},
    {ctl::txtLabelSearchString, 720},
    // tab 3
    {ctl::chkFieldInSingleOcc, 900},
    {ctl::chkFieldInMultiOcc, 940},
    {ctl::chkDependent, 890},
    {ctl::chkImmediateBehind, 880},
    {ctl::cboLinkedValue, 870},
    {ctl::chkViewField, 950},
    {ctl::chkGrid, 930},
    {ctl::chkOccIndependent, 955},
    // tab 4
    {ctl::txtMinInpLength, 320},
    {ctl::chkLinkDisplFormatToDomain, 250},
    {ctl::txtDisplayFormat, 270},
    {ctl::chkLinkMaxDisplLenToDomain, 240},
    {ctl::txtMaxDispLen, 310},
    {ctl::chkLinkMaxInpLenToDomain, 230},
    {ctl::txtMaxInpLen, 320},
    {ctl::cboDataAli, 260},
    {ctl::txtDispHeight, 280},
    // tab 5
    {ctl::txtLangUnitExpr, 790},
    {ctl::txtInpRefExpr, 780},
    {ctl::txtStartPosOfString, 820},
    {ctl::txtMessage, 800},
    {ctl::chkEchoField, 740},
    {ctl::chkMultiCurrency, 810},
    {ctl::chkSyncField, 830},
    {ctl::chkDocu, 840},
    // tab 6
    {ctl::cboFieldZoom, 1060},
    {ctl::txtFieldZoomTo, 1070},
    {ctl::txtZoomReturnField, 1040},
    {ctl::txtZoomInd, 1050},
    {ctl::txtSearchDesc, 1010},
    // tab 7
    {ctl::optCheckbox, 130},
    {ctl::optListbox, 160},
    {ctl::chkAutoEnable, 120},
    {ctl::cboYesValue, 140},
    {ctl::optOptionset, 210},
    {ctl::optStrCombo, 150},
    {ctl::optStrList, 170},
    {ctl::optStrNormal, 200},
    {ctl::chkSegmented, 211},
    // picture mode
    {ctl::txtFieldNamePict, 850},
    {ctl::txtLabelCodePict, 850},
    {ctl::txtLabelLenPict, 850},
    {ctl::txtLabelHghtPict, 850},
    {ctl::cboLabelPosPict, 850},
    {ctl::chkSingleOccPict, 850},
    {ctl::chkMultiOccPict, 850},
    {ctl::chkImmediateBehindPict, 850},
    {ctl::txtLabelSearchPict, 850},
    {ctl::txtIcon, 850},
    // group mode
    {ctl::txtGroupLabelCode, 520},
    {ctl::optGroupAlignmentDef, 430},
    {ctl::optGroupAlignmentEqu, 440},
    {ctl::chkGroupInSingleOcc, 460},
    {ctl::chkGroupInMultiOcc, 550},
    {ctl::chkRepeatingGroup, 560},
    {ctl::chkShowGroupBox, 580},
    {ctl::optGroupAlignmentSpec, 510},
    {ctl::txtGroupCols, 590},
    {ctl::txtLabelSearchGroups, 570},
    {ctl::txtFormNr, 490},
    {ctl::lblGroupFrameDescText, 500},
    {ctl::chkCheckOnBox, 470},
    {ctl::chkGrpBeside, 530},
    {ctl::lblGroupTabDescText, 600},
    // form mode
    {ctl::chkSingleOcc, 970},
    {ctl::chkMultiOcc, 980},
    {ctl::chkNewPage, 990},
    {ctl::chkNewPageMO, 990},
    {ctl::chkRichView, 995},
};

bool names(const NamedId& row, const QString& name) {
    return name == QLatin1String(row.name);
}
bool names(const ControlHelpId& row, const QString& name) {
    return row.control == name;
}

template <class Row, std::size_t N>
std::optional<qint32> idOf(const Row (&table)[N], const QString& name) {
    for (const Row& row : table)
        if (names(row, name)) return row.id;
    return std::nullopt;
}

bool isTextBox(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// The kinds of control that take a help request of their own.
bool isInputControl(const QWidget* w) {
    // The editor inside an editable combo box belongs to the combo box.
    if (qobject_cast<const QComboBox*>(w->parentWidget())) return false;
    return qobject_cast<const QCheckBox*>(w) || isTextBox(w) || qobject_cast<const QRadioButton*>(w) ||
           qobject_cast<const QComboBox*>(w);
}

bool takesHelpId(const QWidget* w) {
    return isInputControl(w) || qobject_cast<const QLabel*>(w);
}

std::optional<qint32> windowHelpId(const QWidget* window) {
    const QString name = window->objectName();
    if (name == QLatin1String("frm_Calvoro")) return 1130;
    if (name == QLatin1String("frm_TableFields")) return 1120;
    if (name == QLatin1String("frm_Properties"))
        return idOf(kPropertyWindowByTag, window->property(kTagProperty).toString());
    return std::nullopt;
}

bool isWatched(const QWidget* control) {
    for (const QPointer<QWidget>& w : gaSubclassedControls)
        if (w == control) return true;
    return false;
}

// A disabled watched control under the pointer answers F1 in place of the focused one, as the
// pointer is where the user asks.
QWidget* disabledControlUnderPointer() {
    QWidget* w = QApplication::widgetAt(QCursor::pos());
    return w && !w->isEnabled() && isWatched(w) ? w : nullptr;
}

void openControlTopic(QWidget* control) {
    gHELP_SetControlHelpIds();
    gHELP_ShowTopic(gHELP_HelpContextId(control));
}

class HelpFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control) return false;
        switch (event->type()) {
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1) return false;
                [[fallthrough]];
            case QEvent::WhatsThis: {
                QWidget* target = disabledControlUnderPointer();
                gGLOB_HelpWindowProc(target ? target : control, HelpRequest::HelpKey);
                return true;  // the control's own handling never sees the request
            }
            default:
                return false;
        }
    }
};

HelpFilter& helpFilter() {
    static HelpFilter* filter = new HelpFilter(qApp);
    return *filter;
}

}  // namespace

void gHELP_SetFormHelpId(QWidget* window) {
    if (window) {
        if (const std::optional<qint32> id = windowHelpId(window)) gHELP_SetHelpContextId(window, *id);
    }
    platform::dialogs().setMousePointer(platform::PointerDefault);
}

void gHELP_SetTabHelpId(int16_t tab) {
    if (tab < 1 || tab > 7 || !propertyWindow()) return;
    gHELP_SetHelpContextId(propertyWindow()->findChild<QWidget*>(ctl::tabProperties),
                           kTabIds[tab - 1]);
}

void gHELP_SetControlHelpIds() {
    if (controlIdsSet() || !propertyWindow()) return;
    controlIdsSet() = true;
    for (QWidget* control : propertyWindow()->findChildren<QWidget*>()) {
        if (!takesHelpId(control)) continue;
        if (const std::optional<qint32> id = idOf(kControlIds, control->objectName()))
            gHELP_SetHelpContextId(control, *id);
    }
}

bool gGLOB_HelpWindowProc(QWidget* control, HelpRequest request) {
    if (!control || !isInputControl(control) || !isWatched(control)) return false;
    openControlTopic(control);
    return true;
}

void gHELP_AttachPropertyWindow(QWidget* window) {
    gHELP_DetachPropertyWindow();
    propertyWindow() = window;
    if (!window) return;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!isInputControl(control)) continue;
        control->installEventFilter(&helpFilter());
        gaSubclassedControls.emplace_back(control);
    }
}

void gHELP_DetachPropertyWindow() {
    for (const QPointer<QWidget>& control : gaSubclassedControls)
        if (control) control->removeEventFilter(&helpFilter());
    gaSubclassedControls.clear();
    propertyWindow() = nullptr;
}

void gHELP_ResetHelpWindows() {
    gHELP_DetachPropertyWindow();
    controlIdsSet() = false;
}
