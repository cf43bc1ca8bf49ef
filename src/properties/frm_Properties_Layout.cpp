// The property window's controls: names, kinds, containers, design captions (label codes, replaced
// by their texts when the window loads), the longest typed texts and the design rectangles in
// twips, in the window's control order (which is also the tab order within each container); with
// each input its help context id and its own check.
#include "properties/frm_Properties_Layout.h"

#include <algorithm>
#include <cstdlib>

#include "core/mod_Global_State.h"
#include "properties/frm_Properties.h"
#include "properties/frm_Properties_Bindings.h"
#include "properties/mod_Validation.h"
#include "properties/mod_Validation_Checks.h"
#include "server/mod_ZarnGlobal_FormHeader.h"

namespace props {
namespace {

class Builder {
  public:
    std::vector<Control> controls;

    Control& add(Kind kind, const QString& name, const QString& container, const QString& caption, int l,
                 int t, int w, int h) {
        Control c;
        c.kind = kind;
        c.name = name;
        c.container = container;
        c.text = caption;
        c.left = l;
        c.top = t;
        c.width = w;
        c.height = h;
        controls.push_back(c);
        return controls.back();
    }
    Control& label(const QString& name, const QString& in, const QString& caption, int l, int t,
                   int w = 2160) {
        return add(Kind::Label, name, in, caption, l, t, w, 255);
    }
    // A value shown read-only in a bordered label.
    Control& value(const QString& name, const QString& in, int l, int t, int w) {
        Control& c = add(Kind::Label, name, in, QString(), l, t, w, 315);
        c.bordered = true;
        return c;
    }
    Control& text(const QString& name, const QString& in, int l, int t, int w, int maxLength, int h = 315) {
        Control& c = add(Kind::TextBox, name, in, QString(), l, t, w, h);
        c.maxLength = maxLength;
        return c;
    }
    Control& check(const QString& name, const QString& in, const QString& caption, int l, int t,
                   int w = 3600) {
        return add(Kind::CheckBox, name, in, caption, l, t, w, 285);
    }
    Control& option(const QString& name, const QString& in, const QString& caption, int l, int t,
                    int w = 3480) {
        return add(Kind::Option, name, in, caption, l, t, w, 285);
    }
    Control& list(const QString& name, const QString& in, int l, int t, int w = 2400) {
        return add(Kind::List, name, in, QString(), l, t, w, 315);
    }
    Control& button(const QString& name, const QString& in, const QString& caption, int l, int t,
                    int w = 1140, int h = 360) {
        return add(Kind::Button, name, in, caption, l, t, w, h);
    }
    Control& zoom(const QString& name, const QString& in, int l, int t) {
        return add(Kind::ZoomButton, name, in, QString(), l, t, 225, 315);
    }
    Control& frame(const QString& name, const QString& in, const QString& caption, int l, int t, int w,
                   int h) {
        Control& c = add(Kind::Frame, name, in, caption, l, t, w, h);
        c.bordered = !caption.isEmpty();
        return c;
    }
};

// The help context id and the own check of an input, given where the layout declares it.
Control& help(Control& c, qint32 helpId, bool (*check)(frm_Properties&, const QString&) = nullptr) {
    c.helpId = helpId;
    c.check = check;
    return c;
}

// A check box of a column of check boxes, with its help context id.
struct CheckRow {
    const char* name;
    const char* caption;
    qint32 helpId;
};

const QString kWin;
const QString kForm = QStringLiteral("fraForm");
const QString kGroups = QStringLiteral("fraGroups");
const QString kPictures = QStringLiteral("fraPictures");

QString page(int n) {
    return QStringLiteral("fraProperties(%1)").arg(n);
}

void formFrame(Builder& b) {
    b.frame(kForm, kWin, QString(), 100, 6300, 7995, 1755).visible = false;
    b.label(QStringLiteral("lblFormDesc"), kForm, QStringLiteral("qzlmd140.desc"), 120, 150, 1800);
    b.value(QStringLiteral("lblSessionDescText"), kForm, 2040, 120, 5700);
    help(b.check(QStringLiteral("chkSingleOcc"), kForm, QStringLiteral("qzprop.inso"), 120, 600), 970);
    help(b.check(QStringLiteral("chkMultiOcc"), kForm, QStringLiteral("qzprop.inmo"), 120, 960), 980);
    help(b.check(QStringLiteral("chkNewPage"), kForm, QStringLiteral("qzprop.wdth"), 3960, 600, 3800), 990);
    help(b.check(QStringLiteral("chkNewPageMO"), kForm, QStringLiteral("qzprop.wdthmo"), 3960, 960, 3800), 990);
    help(b.check(QStringLiteral("chkRichView"), kForm, QStringLiteral("qzprop.rivw"), 120, 1320), 995);
}

void groupFrame(Builder& b) {
    b.frame(kGroups, kWin, QString(), 100, 100, 7995, 5745).visible = false;
    b.label(QStringLiteral("lblLabelSearchGroups"), kGroups, QStringLiteral("qzlmd140.lsst"), 120, 180);
    help(b.text(QStringLiteral("txtLabelSearchGroups"), kGroups, 2400, 120, 3960, 0), 570, mVAL_CheckLabelSearchGroups);
    b.button(QStringLiteral("cmdLabelSearchGroups"), kGroups, QStringLiteral("qzcmd.Search"), 6480, 100,
             1200);
    b.label(QStringLiteral("lblGroupLabelCode"), kGroups, QStringLiteral("qzlmd140.clab"), 120, 600);
    help(b.text(QStringLiteral("txtGroupLabelCode"), kGroups, 2400, 540, 2400, 17), 520, mVAL_CheckGroupLabelCode);
    b.zoom(QStringLiteral("cmdGroupLabelsZoom"), kGroups, 4830, 540).usableReadOnly = true;
    const QString labels = QStringLiteral("fraGroupLabels");
    b.frame(labels, kGroups, QStringLiteral("qzlmd140.desc"), 120, 1020, 7755, 1080);
    b.label(QStringLiteral("lblGroupFrameDesc"), labels, QStringLiteral("qzlmd308.framlabl"), 120, 330);
    help(b.value(QStringLiteral("lblGroupFrameDescText"), labels, 2280, 300, 5355), 500);
    b.label(QStringLiteral("lblGroupTabDesc"), labels, QStringLiteral("qzlmd308.tablabl"), 120, 690);
    help(b.value(QStringLiteral("lblGroupTabDescText"), labels, 2280, 660, 5355), 600);
    const QString alignment = QStringLiteral("fraGroupAlignment");
    b.frame(alignment, kGroups, QStringLiteral("qzprop.algr"), 120, 2220, 3780, 1320);
    help(b.option(QStringLiteral("optGroupAlignmentDef"), alignment, QStringLiteral("qzlmd315.alidef"), 120, 300), 430);
    help(b.option(QStringLiteral("optGroupAlignmentEqu"), alignment, QStringLiteral("qzlmd315.aliequ"), 120, 630), 440);
    help(b.option(QStringLiteral("optGroupAlignmentSpec"), alignment, QStringLiteral("qzlmd315.alispec"), 120,
             960), 510);
    const QString options = QStringLiteral("fraGroupOptions");
    b.frame(options, kGroups, QStringLiteral("qzprop.opti"), 4020, 2220, 3855, 2340);
    const CheckRow checks[] = {{"chkGroupInSingleOcc", "qzprop.inso", 460}, {"chkGroupInMultiOcc", "qzprop.inmo", 550},
                               {"chkShowGroupBox", "qzprop.fram", 580},     {"chkCheckOnBox", "qzprop.cong", 470},
                               {"chkGrpBeside", "qzprop.besi", 530},        {"chkRepeatingGroup", "qzprop.repe", 560}};
    int top = 300;
    for (const CheckRow& row : checks) {
        help(b.check(QString::fromLatin1(row.name), options, QString::fromLatin1(row.caption), 120, top, 3600),
             row.helpId);
        top += 330;
    }
    b.label(QStringLiteral("lblGroupCols"), kGroups, QStringLiteral("qzprop.cols"), 120, 3720);
    help(b.text(QStringLiteral("txtGroupCols"), kGroups, 2400, 3660, 480, 1), 590, mVAL_CheckGroupCols);
    b.label(QStringLiteral("lblGroupNr"), kGroups, QStringLiteral("qzprop.grpi"), 120, 4140);
    help(b.text(QStringLiteral("txtFormNr"), kGroups, 2400, 4080, 480, 0), 490).locked = true;
}

void pictureFrame(Builder& b) {
    b.frame(kPictures, kWin, QString(), 120, 100, 7995, 4600).visible = false;
    b.label(QStringLiteral("lblFieldName(7)"), kPictures, QStringLiteral("qzprop.fldn"), 120, 180);
    help(b.text(QStringLiteral("txtFieldNamePict"), kPictures, 2400, 120, 2400, 17), 850, mVAL_CheckFieldNamePict);
    b.label(QStringLiteral("lblFieldName(8)"), kPictures, QStringLiteral("qzprop.icon"), 120, 600);
    help(b.text(QStringLiteral("txtIcon"), kPictures, 2400, 540, 2400, 17), 850, mVAL_CheckIcon);
    b.zoom(QStringLiteral("cmdIconZoom"), kPictures, 4830, 540);
    const QString preview = QStringLiteral("fraIconPreview");
    b.frame(preview, kPictures, QString(), 5400, 120, 2400, 1200);
    Control& image = b.add(Kind::Image, QStringLiteral("imgIcon"), preview, QString(), 0, 0, 2400, 1200);
    image.bordered = true;
    help(b.check(QStringLiteral("chkSingleOccPict"), kPictures, QStringLiteral("qzprop.inso"), 120, 1020, 5000), 850);
    help(b.check(QStringLiteral("chkMultiOccPict"), kPictures, QStringLiteral("qzprop.inmo"), 120, 1350, 5000), 850);
    help(b.check(QStringLiteral("chkImmediateBehindPict"), kPictures, QStringLiteral("qzprop.behi"), 120, 1680,
            5000), 850);
    const QString label = QStringLiteral("fraLabelPict");
    b.frame(label, kPictures, QStringLiteral("qztab.label"), 120, 2100, 7755, 2400);
    b.label(QStringLiteral("lblLabelSearchPict"), label, QStringLiteral("qzlmd140.lsst"), 120, 330);
    help(b.text(QStringLiteral("txtLabelSearchPict"), label, 2280, 270, 3840, 0), 850);
    b.button(QStringLiteral("cmdLabelSearchPict"), label, QStringLiteral("qzcmd.Search"), 6240, 250, 1200);
    b.label(QStringLiteral("lblLabelCodePict"), label, QStringLiteral("qzlmd140.clab"), 120, 750);
    help(b.text(QStringLiteral("txtLabelCodePict"), label, 2280, 690, 2400, 17), 850, mVAL_CheckLabelCodePict);
    b.zoom(QStringLiteral("cmdLabelsZoomPict"), label, 4710, 690).usableReadOnly = true;
    b.label(QStringLiteral("lblLabelLenPict"), label, QStringLiteral("qzprop.llso"), 120, 1170);
    help(b.text(QStringLiteral("txtLabelLenPict"), label, 2280, 1110, 600, 3), 850, mVAL_CheckLabelLenPict);
    b.label(QStringLiteral("lblLabelHghtPict"), label, QStringLiteral("qzprop.lhso"), 3120, 1170, 2040);
    help(b.text(QStringLiteral("txtLabelHghtPict"), label, 5280, 1110, 600, 3), 850, mVAL_CheckLabelHghtPict);
    b.label(QStringLiteral("lblLabelDescPict"), label, QStringLiteral("qzlmd140.desc"), 120, 1590);
    b.value(QStringLiteral("lblLabelDescTextPict"), label, 2280, 1530, 5355);
    b.label(QStringLiteral("lblLabelPosPict"), label, QStringLiteral("qzprop.lpos"), 120, 2010);
    help(b.list(QStringLiteral("cboLabelPosPict"), label, 2280, 1950), 850);
    b.button(QStringLiteral("cmdDummyStretchCursor"), kPictures, QString(), 0, 0, 225, 225).visible = false;
    b.button(QStringLiteral("cmdDummyUnstretchCursor"), kPictures, QString(), 0, 0, 225, 225).visible = false;
}

// The field name and element shown read-only on top of pages 2 to 7.
void pageHeader(Builder& b, int n) {
    const int k = n - 1;
    b.label(QStringLiteral("lblFieldName(%1)").arg(k), page(n), QStringLiteral("qzprop.fldn"), 120, 150,
            1800);
    b.value(QStringLiteral("lblFieldNameText(%1)").arg(k), page(n), 2040, 120, 2760);
    b.label(QStringLiteral("lblElement(%1)").arg(k), page(n), QStringLiteral("qzprop.elem"), 5040, 150, 1200);
    b.value(QStringLiteral("lblElementText(%1)").arg(k), page(n), 6360, 120, 1080);
}

void generalPage(Builder& b) {
    const QString p = page(1);
    b.label(QStringLiteral("lblFieldName(0)"), p, QStringLiteral("qzprop.fldn"), 120, 180);
    help(b.text(QStringLiteral("txtFieldName"), p, 2400, 120, 2400, 17), 370, mVAL_CheckFieldName);
    b.zoom(QStringLiteral("cmdFieldNameZoom"), p, 4830, 120);
    b.label(QStringLiteral("lblElement(0)"), p, QStringLiteral("qzprop.elem"), 5280, 180, 1200);
    help(b.text(QStringLiteral("txtElement"), p, 6600, 120, 600, 3), 360, mVAL_CheckElement).text = QStringLiteral("1");
    b.label(QStringLiteral("lblFieldType"), p, QStringLiteral("qzprop.ftyp"), 120, 600);
    help(b.list(QStringLiteral("cboFieldType"), p, 2400, 540), 380);
    help(b.check(QStringLiteral("chkNoControl"), p, QStringLiteral("qzlmd308.lab.only"), 5280, 555, 2400), 410);
    b.label(QStringLiteral("lblDomainPackage"), p, QStringLiteral("qzprop.cdom"), 120, 1020);
    help(b.text(QStringLiteral("txtDomainPackage"), p, 2400, 960, 480, 2), 350, mVAL_CheckDomain);
    help(b.text(QStringLiteral("txtDomainCode"), p, 2940, 960, 1860, 12), 350, mVAL_CheckDomain);
    b.zoom(QStringLiteral("cmdDomainZoom"), p, 4830, 960);
    b.label(QStringLiteral("lblDataType"), p, QStringLiteral("qzprop.type"), 120, 1440);
    b.value(QStringLiteral("lblDataTypeText"), p, 2400, 1380, 3600);
    help(b.check(QStringLiteral("chkMandatoryInput"), p, QStringLiteral("qzprop.mand"), 120, 1830), 400);
    const QString def = QStringLiteral("fraDefault");
    b.frame(def, p, QStringLiteral("qzprop.defa"), 120, 2220, 7560, 2520);
    b.label(QStringLiteral("lblTableDefault"), def, QStringLiteral("qzprop.tablefld"), 120, 330);
    help(b.value(QStringLiteral("lblTableDefaultVal"), def, 2280, 300, 5160), 390);
    help(b.check(QStringLiteral("chkDefault"), def, QStringLiteral("qzprop.form"), 120, 750, 2040), 390);
    // The combo box of an enumeration default covers the text box exactly.
    help(b.text(QStringLiteral("txtDefaultValue"), def, 2280, 720, 5160, 65), 411, mVAL_CheckDefaultValue).multiLine = true;
    b.add(Kind::Combo, QStringLiteral("cboDefaultValue"), def, QString(), 2280, 720, 5160, 315);
}

void labelPage(Builder& b) {
    const QString p = page(2);
    pageHeader(b, 2);
    b.label(QStringLiteral("lblLabelSearchString"), p, QStringLiteral("qzlmd140.lsst"), 120, 660);
    help(b.text(QStringLiteral("txtLabelSearchString"), p, 2400, 600, 3840, 0), 720, mVAL_CheckLabelSearchString);
    b.button(QStringLiteral("cmdLabelSearch"), p, QStringLiteral("qzcmd.Search"), 6360, 580, 1200);
    b.label(QStringLiteral("lblLabelCode"), p, QStringLiteral("qzlmd140.clab"), 120, 1080);
    help(b.text(QStringLiteral("txtLabelCode"), p, 2400, 1020, 2400, 17), 670, mVAL_CheckLabelCode);
    b.zoom(QStringLiteral("cmdLabelsZoom"), p, 4830, 1020).usableReadOnly = true;
    const QString so = QStringLiteral("fraLabelSO");
    b.frame(so, p, QStringLiteral("qzprop.inso"), 120, 1500, 7560, 1560);
    b.label(QStringLiteral("lblLabelLengthSO"), so, QStringLiteral("qzprop.llso"), 120, 360, 2040);
    help(b.text(QStringLiteral("txtLabelLengthSO"), so, 2280, 300, 600, 3), 680, mVAL_CheckLabelLengthSO);
    b.label(QStringLiteral("lblLabelHeightSO"), so, QStringLiteral("qzprop.lhso"), 3240, 360, 2040);
    help(b.text(QStringLiteral("txtLabelHeightSO"), so, 5400, 300, 600, 3), 650, mVAL_CheckLabelHeightSO);
    b.label(QStringLiteral("lblLabelDescSO"), so, QStringLiteral("qzlmd140.desc"), 120, 780, 2040);
    b.value(QStringLiteral("lblLabelDescSOText"), so, 2280, 720, 5160);
    b.label(QStringLiteral("lblLabelPosition"), so, QStringLiteral("qzprop.lpos"), 120, 1200, 2040);
    help(b.list(QStringLiteral("cboLabelPosition"), so, 2280, 1140), 710, mVAL_CheckLabelPosition);
    const QString mo = QStringLiteral("fraLabelMO");
    b.frame(mo, p, QStringLiteral("qzprop.inmo"), 120, 3180, 7560, 1560);
    help(b.check(QStringLiteral("chkLinkLabLenToDispLen"), mo, QStringLiteral("qzprop.llfl"), 120, 300, 7200), 700);
    b.label(QStringLiteral("lblLabelLengthMO"), mo, QStringLiteral("qzprop.llmo"), 120, 750, 2040);
    help(b.text(QStringLiteral("txtLabelLengthMO"), mo, 2280, 690, 600, 3), 690, mVAL_CheckLabelLengthMO);
    b.label(QStringLiteral("lblLabelHeightMO"), mo, QStringLiteral("qzprop.lhmo"), 3240, 750, 2040);
    help(b.text(QStringLiteral("txtLabelHeightMO"), mo, 5400, 690, 600, 3), 660, mVAL_CheckLabelHeightMO);
    b.label(QStringLiteral("lblLabelDescMO"), mo, QStringLiteral("qzlmd140.desc"), 120, 1170, 2040);
    b.value(QStringLiteral("lblLabelDescMOText"), mo, 2280, 1110, 5160);
}

void dataPage(Builder& b) {
    const QString p = page(3);
    pageHeader(b, 3);
    const CheckRow checks[] = {{"chkFieldInSingleOcc", "qzprop.inso", 900},
                               {"chkFieldInMultiOcc", "qzprop.inmo", 940},
                               {"chkGrid", "qzprop.grid", 930},
                               {"chkViewField", "qzprop.viewfld", 950},
                               {"chkOccIndependent", "qzprop.ocin", 955},
                               {"chkDependent", "qzprop.depe", 890},
                               {"chkImmediateBehind", "qzprop.behi", 880}};
    int top = 600;
    for (const CheckRow& row : checks) {
        help(b.check(QString::fromLatin1(row.name), p, QString::fromLatin1(row.caption), 120, top, 5000),
             row.helpId);
        top += 360;
    }
    b.label(QStringLiteral("lblLinkedValue"), p, QStringLiteral("qzprop.cnst"), 120, 3300);
    help(b.list(QStringLiteral("cboLinkedValue"), p, 2400, 3240, 3600), 870);
}

void displayPage(Builder& b) {
    const QString p = page(4);
    pageHeader(b, 4);
    b.label(QStringLiteral("lblMinInpLength"), p, QStringLiteral("qzprop.mini"), 120, 660);
    help(b.text(QStringLiteral("txtMinInpLength"), p, 2400, 600, 600, 3), 320, mVAL_CheckMinInpLength);
    const QString maxInp = QStringLiteral("fraMaxInpLen");
    b.frame(maxInp, p, QStringLiteral("qzlmd301.maxi1"), 120, 1080, 3720, 960);
    help(b.check(QStringLiteral("chkLinkMaxInpLenToDomain"), maxInp, QStringLiteral("qzlmd301.link"), 120, 390,
            2400), 230);
    help(b.text(QStringLiteral("txtMaxInpLen"), maxInp, 2640, 360, 600, 3), 320, mVAL_CheckMaxInpLen);
    const QString maxDisp = QStringLiteral("fraMaxDispLen");
    b.frame(maxDisp, p, QStringLiteral("qzlmd301.maxd1"), 3960, 1080, 3720, 960);
    help(b.check(QStringLiteral("chkLinkMaxDisplLenToDomain"), maxDisp, QStringLiteral("qzlmd301.link"), 120, 390,
            2400), 240);
    help(b.text(QStringLiteral("txtMaxDispLen"), maxDisp, 2640, 360, 600, 3), 310, mVAL_CheckMaxDispLen);
    b.label(QStringLiteral("lblDispHeight"), p, QStringLiteral("qzprop.hght"), 120, 2280);
    help(b.text(QStringLiteral("txtDispHeight"), p, 2400, 2220, 600, 3), 280);
    const QString format = QStringLiteral("fraDisplayFormat");
    b.frame(format, p, QStringLiteral("qzprop.difo"), 120, 2700, 7560, 960);
    help(b.check(QStringLiteral("chkLinkDisplFormatToDomain"), format, QStringLiteral("qzlmd301.link"), 120, 390,
            2040), 250);
    help(b.text(QStringLiteral("txtDisplayFormat"), format, 2280, 360, 5160, 30), 270, mVAL_CheckDisplayFormat);
    b.label(QStringLiteral("lblDataALi"), p, QStringLiteral("qzprop.adju"), 120, 3900);
    help(b.list(QStringLiteral("cboDataAli"), p, 2400, 3840), 260);
}

void miscPage(Builder& b) {
    const QString p = page(5);
    pageHeader(b, 5);
    b.label(QStringLiteral("lblLangUnitExpr"), p, QStringLiteral("qzprop.dcex"), 120, 660);
    help(b.text(QStringLiteral("txtLangUnitExpr"), p, 2400, 600, 3000, 20), 790, mVAL_CheckLangUnitExpr);
    b.label(QStringLiteral("lblInpRefExpr"), p, QStringLiteral("qzprop.inpc"), 120, 1080);
    help(b.text(QStringLiteral("txtInpRefExpr"), p, 2400, 1020, 5160, 65, 1080), 780, mVAL_CheckInpRefExpr).multiLine = true;
    b.label(QStringLiteral("lblStartPosOfString"), p, QStringLiteral("qzprop.sttp"), 120, 2280);
    help(b.text(QStringLiteral("txtStartPosOfString"), p, 2400, 2220, 600, 3), 820, mVAL_CheckStartPosOfString);
    b.label(QStringLiteral("lblMessage"), p, QStringLiteral("qzprop.cmes"), 120, 2700);
    help(b.text(QStringLiteral("txtMessage"), p, 2400, 2640, 1860, 12), 800, mVAL_CheckMessage);
    b.zoom(QStringLiteral("cmdMessageZoom"), p, 4290, 2640);
    help(b.check(QStringLiteral("chkDocu"), p, QString(), 120, 3150, 300), 840).enabled = false;
    b.label(QStringLiteral("lblDocu"), p, QStringLiteral("qzlmd308.docu"), 480, 3165, 1800);
    b.button(QStringLiteral("cmdDocuText"), p, QStringLiteral("qzcmd.text"), 2400, 3090, 1200);
    help(b.check(QStringLiteral("chkEchoField"), p, QStringLiteral("qzprop.echo"), 120, 3600), 740);
    help(b.check(QStringLiteral("chkSyncField"), p, QStringLiteral("qzprop.sync"), 120, 3960), 830);
    help(b.check(QStringLiteral("chkMultiCurrency"), p, QStringLiteral("qzprop.mcur"), 120, 4320), 810);
}

void zoomPage(Builder& b) {
    const QString p = page(6);
    pageHeader(b, 6);
    b.label(QStringLiteral("lblFieldZoom"), p, QStringLiteral("qzprop.zoom"), 120, 660);
    help(b.list(QStringLiteral("cboFieldZoom"), p, 2400, 600), 1060);
    b.label(QStringLiteral("lblFieldZoomTo"), p, QStringLiteral("qzprop.zoomto"), 120, 1080);
    help(b.text(QStringLiteral("txtFieldZoomTo"), p, 2400, 1020, 1860, 13), 1070, mVAL_CheckFieldZoomTo);
    b.zoom(QStringLiteral("cmdZoomFieldZoom"), p, 4290, 1020);
    Control& menus = b.text(QStringLiteral("txtZoomToParallelMenus"), p, 4680, 1020, 480, 0);
    menus.visible = false;
    menus.enabled = false;
    b.label(QStringLiteral("lblZoomReturnField"), p, QStringLiteral("qzprop.zret"), 120, 1500);
    help(b.text(QStringLiteral("txtZoomReturnField"), p, 2400, 1440, 2400, 17), 1040, mVAL_CheckZoomReturnField);
    b.zoom(QStringLiteral("cmdZoomSessionTable"), p, 4830, 1440);
    b.label(QStringLiteral("lblZoomInd"), p, QStringLiteral("qzprop.zind"), 120, 1920);
    help(b.text(QStringLiteral("txtZoomInd"), p, 2400, 1860, 600, 0), 1050);
    b.label(QStringLiteral("lblSearchDesc"), p, QStringLiteral("qzprop.srch"), 120, 2340);
    help(b.text(QStringLiteral("txtSearchDesc"), p, 2400, 2280, 2400, 17), 1010, mVAL_CheckSearchDesc);
    b.zoom(QStringLiteral("cmdZoomSearchDesc"), p, 4830, 2280);
}

void appearancePage(Builder& b) {
    const QString p = page(7);
    pageHeader(b, 7);
    const QString enums = QStringLiteral("fraEnumType");
    b.frame(enums, p, QStringLiteral("qzprop.enum"), 120, 600, 7560, 1440);
    help(b.option(QStringLiteral("optCheckbox"), enums, QStringLiteral("qzprop.ctrl1"), 120, 300, 3000), 130);
    help(b.option(QStringLiteral("optListbox"), enums, QStringLiteral("qzprop.ctrl2"), 120, 630, 3000), 160);
    help(b.option(QStringLiteral("optOptionset"), enums, QStringLiteral("qzprop.ctrl3"), 120, 960, 3000), 210);
    b.label(QStringLiteral("lblYesValue"), enums, QStringLiteral("qzprop.yval"), 3360, 330, 1440);
    help(b.list(QStringLiteral("cboYesValue"), enums, 4920, 270), 140);
    help(b.check(QStringLiteral("chkAutoEnable"), enums, QStringLiteral("qzlmd308.za_able"), 3360, 720, 3960), 120);
    const QString strings = QStringLiteral("fraStringType");
    b.frame(strings, p, QStringLiteral("qzprop.str"), 120, 2160, 7560, 1320);
    help(b.option(QStringLiteral("optStrNormal"), strings, QStringLiteral("qzprop.ctrl4"), 120, 300), 200);
    help(b.option(QStringLiteral("optStrList"), strings, QStringLiteral("qzprop.ctrl2"), 120, 630), 170);
    help(b.option(QStringLiteral("optStrCombo"), strings, QStringLiteral("qzprop.ctrl5"), 120, 960), 150);
    help(b.check(QStringLiteral("chkSegmented"), p, QStringLiteral("qzprop.segm"), 120, 3660), 211);
}

}  // namespace

std::vector<Control> gPROP_Layout() {
    Builder b;
    formFrame(b);
    groupFrame(b);
    pictureFrame(b);
    Control& tabs =
        b.add(Kind::TabStrip, QStringLiteral("tabProperties"), kWin, QString(), 100, 100, 7995, 5745);
    tabs.visible = false;
    for (const char* caption : {"qztab.general", "qztab.label", "qztab.data", "qztab.display", "qztab.misc",
                                "qztab.zoom", "qztab.appe"})
        tabs.items.append(ListItem{QString::fromLatin1(caption), 0});
    tabs.listIndex = 0;
    for (int n = 1; n <= 7; ++n) {
        Control& p = b.add(Kind::Page, page(n), kWin, QString(), 200, 600, 7800, n == 1 ? 5000 : 5085);
        p.visible = false;
    }
    generalPage(b);
    labelPage(b);
    dataPage(b);
    displayPage(b);
    miscPage(b);
    zoomPage(b);
    appearancePage(b);
    Control& prev = b.button(QStringLiteral("cmdPrev"), kWin, QStringLiteral("&<<"), 3240, 5925, 420);
    prev.bold = true;
    Control& next = b.button(QStringLiteral("cmdNext"), kWin, QStringLiteral("&>>"), 3795, 5925, 420);
    next.bold = true;
    b.button(QStringLiteral("cmdOk"), kWin, QStringLiteral("qzcmd.Ok"), 4440, 5925);
    b.button(QStringLiteral("cmdCancel"), kWin, QStringLiteral("qzcmd.Cancel"), 5670, 5925);
    b.button(QStringLiteral("cmdHelp"), kWin, QStringLiteral("qzmnu.Help"), 6975, 5925);
    return b.controls;
}

}  // namespace props

// --- what the controls show of the records -------------------------------------------------------------
// The rows of each mode in the order the show runs them; "save" is the place in the copy-back, which
// is the order of the change-log lines.

namespace {

using props::Conv;
using props::Mode;
using props::NewValue;
using G = GroupDefinition;
using F = FieldDefinition;
using W = frm_Properties;

// A row shown by another row's step.
template <class Record>
void shownByAnotherRow(W&, const Record&) {}

QString decimal(qint64 value) {
    return QString::number(value);
}

// The option that stands for a value: the first whose condition holds, else the last.
const char* oneOf(bool first, const char* a, bool second, const char* b, const char* otherwise) {
    return first ? a : second ? b : otherwise;
}

// A label without a code and without a typed length has length 0 and height 1.
bool noLabel(const QString& length, const QString& code) {
    return mVAL_lValue(length) < 1 && code.trimmed().isEmpty();
}

}  // namespace

std::vector<props::Binding<GroupDefinition>> PropertyBindings::groupRows() {
    const auto clear = [](W& w, const G&) { w.setText("txtLabelSearchGroups", QString()); };
    const auto alignment = [](W& w, const G& g) {
        w.setValue(oneOf(g.lAlignmentGroupId < 0, "optGroupAlignmentDef", g.lAlignmentGroupId == 0,
                         "optGroupAlignmentEqu", "optGroupAlignmentSpec"),
                   1);
    };
    // The typed digit is the width: no 100 is added back for a width shown minus 100.
    const auto columns = [](W& w, const G& g) {
        w.setText("txtGroupCols", decimal(g.iGroupWidth > 100 ? g.iGroupWidth - 100 : g.iGroupWidth));
    };
    const auto labelData = [](W& w, const G&) {
        if (!w.text("txtGroupLabelCode").isEmpty() && w.text("lblGroupFrameDescText").isEmpty())
            w.mlGetGroupLabelData();
    };
    return {
        // form
        {.mode = Mode::Form, .control = "chkSingleOcc", .member = &G::bGroupInSingleOcc, .conv = Conv::Tick,
         .save = 1},
        {.mode = Mode::Form, .control = "chkMultiOcc", .member = &G::bGroupInMultiOcc, .conv = Conv::Tick,
         .save = 2},
        {.mode = Mode::Form, .control = "chkRichView", .member = &G::bRichView, .conv = Conv::Tick,
         .before = [](W& w, const G& g) { w.setEnabled("chkRichView", g.bGroupInMultiOcc); }, .save = 3},
        {.mode = Mode::Form, .control = "chkNewPage", .member = &G::bNewPage, .conv = Conv::Tick,
         .before = [](W& w, const G& g) { w.setEnabled("chkNewPage", g.bGroupInSingleOcc); }, .save = 4},
        {.mode = Mode::Form, .control = "chkNewPageMO", .member = &G::bNewPageMO, .conv = Conv::Tick,
         .before = [](W& w, const G& g) { w.setEnabled("chkNewPageMO", g.bGroupInMultiOcc); }, .save = 5},
        {.mode = Mode::Form, .control = "txtGroupCols", .member = &G::iGroupWidth, .conv = Conv::Text, .save = 6},
        {.mode = Mode::Form, .control = "lblSessionDescText",
         .show = [](W& w, const G&) { w.setCaption("lblSessionDescText", gsFormDescription); }},
        // group
        {.mode = Mode::Group, .control = "txtLabelSearchGroups", .show = clear},
        {.mode = Mode::Group, .control = "txtGroupLabelCode", .member = &G::sLabelCode, .conv = Conv::Text,
         .save = 1},
        {.mode = Mode::Group, .control = "optGroupAlignmentDef", .member = &G::lAlignmentGroupId, .show = alignment,
         .save = 2, .value = [](W& w, const G&) -> std::optional<NewValue> { return qint64(w.mlGetAlignmentGroupId()); }},
        {.mode = Mode::Group, .control = "chkShowGroupBox", .member = &G::bShowGroupBox, .conv = Conv::Tick,
         .save = 3},
        {.mode = Mode::Group, .control = "chkCheckOnBox", .member = &G::bCheckOnGroupBox, .conv = Conv::Tick,
         .before = [](W& w, const G& g) { w.setEnabled("chkCheckOnBox", g.bShowGroupBox); }, .save = 8},
        {.mode = Mode::Group, .control = "chkGrpBeside", .member = &G::bPlaceBeside, .conv = Conv::Tick, .save = 4},
        {.mode = Mode::Group, .control = "chkRepeatingGroup", .member = &G::bRepeatingGroup, .conv = Conv::Tick,
         .save = 5},
        {.mode = Mode::Group, .control = "chkGroupInSingleOcc", .member = &G::bGroupInSingleOcc,
         .conv = Conv::Tick, .save = 6},
        {.mode = Mode::Group, .control = "chkGroupInMultiOcc", .member = &G::bGroupInMultiOcc, .conv = Conv::Tick,
         .save = 7},
        {.mode = Mode::Group, .control = "txtGroupCols", .member = &G::iGroupWidth, .conv = Conv::Text,
         .show = columns, .save = 9},
        {.mode = Mode::Group, .control = "lblGroupFrameDescText", .member = &G::sFrameDesc, .conv = Conv::Caption,
         .save = 10},
        {.mode = Mode::Group, .control = "lblGroupTabDescText", .member = &G::sTabDesc, .conv = Conv::Caption,
         .save = 11},
        {.mode = Mode::Group, .control = "txtFormNr",
         .show = [](W& w, const G&) { w.setText("txtFormNr", decimal(w.mlCurIndex + 1)); }},
        {.mode = Mode::Group, .control = nullptr, .show = labelData},
    };
}

std::vector<props::Binding<FieldDefinition>> PropertyBindings::fieldRows() {
    // --- picture
    const auto labelLength = [](W& w, const F&) -> std::optional<NewValue> {
        if (noLabel(w.text("txtLabelLenPict"), w.text("txtLabelCodePict"))) return qint64(0);
        return w.text("txtLabelLenPict");
    };
    const auto labelHeight = [](W& w, const F&) -> std::optional<NewValue> {
        if (noLabel(w.text("txtLabelLenPict"), w.text("txtLabelCodePict"))) return qint64(1);
        return w.text("txtLabelHghtPict");
    };
    // --- field
    const auto showElement = [](W& w, const F& f) {
        w.setText("txtElement", f.bMultiCurrency ? QStringLiteral("-1") : decimal(f.iElement));
        w.setEnabled("txtElement", !f.bMultiCurrency);
        w.setElementLabels(w.text("txtElement"));
    };
    const auto stringControl = [](W& w, const F& f) {
        const int16_t type = w.shownDataType();
        if (type != 6 && type != 11) return;
        w.setValue(oneOf(f.lControl == 7, "optStrList", f.lControl == 8, "optStrCombo", "optStrNormal"), 1);
    };
    const auto mandatory = [](W& w, const F& f) {
        const bool tableMandatory = f.bIsTableField && f.bTableMandatory;
        w.tick("chkMandatoryInput", tableMandatory || f.bMandatoryInput);
        w.setEnabled("chkMandatoryInput", !tableMandatory);
    };
    // A linked MO label length is 999 and shows the display length.
    const auto multiOccLength = [](W& w, const F& f) {
        if (f.iLabelLengthMO == 999) {
            w.tick("chkLinkLabLenToDispLen", true);
            w.setText("txtLabelLengthMO", w.text("txtMaxDispLen"));
        } else {
            w.tick("chkLinkLabLenToDispLen", false);
            w.setText("txtLabelLengthMO", decimal(f.iLabelLengthMO));
        }
    };
    const auto lengthSO = [](W& w, const F&) -> std::optional<NewValue> {
        if (noLabel(w.text("txtLabelLengthSO"), w.text("txtLabelCode"))) return qint64(0);
        return w.text("txtLabelLengthSO");
    };
    const auto heightSO = [](W& w, const F&) -> std::optional<NewValue> {
        if (noLabel(w.text("txtLabelLengthSO"), w.text("txtLabelCode"))) return qint64(1);
        return w.text("txtLabelHeightSO");
    };
    // A one-line MO label is never shorter than the field.
    const auto lengthMO = [](W& w, const F&) -> std::optional<NewValue> {
        const int typed = mVAL_lValue(w.text("txtLabelLengthMO"));
        if (noLabel(w.text("txtLabelLengthMO"), w.text("txtLabelCode"))) return qint64(0);
        if (w.ticked("chkLinkLabLenToDispLen")) return qint64(999);
        if (typed == 0) return qint64(0);
        if (mVAL_lValue(w.text("txtLabelHeightMO")) >= 2) return qint64(typed);
        return std::max<qint64>(w.mCalculateFieldLength(), typed);
    };
    const auto heightMO = [](W& w, const F&) -> std::optional<NewValue> {
        if (noLabel(w.text("txtLabelLengthMO"), w.text("txtLabelCode"))) return qint64(1);
        return w.text("txtLabelHeightMO");
    };
    return {
        // picture
        {.mode = Mode::Picture, .control = "imgIcon", .member = &F::sIconName,
         .show = [](W& w, const F& f) { w.loadIconPreview(f.sIconName.trimmed()); }},
        {.mode = Mode::Picture, .control = "txtFieldNamePict", .member = &F::sFieldName, .conv = Conv::Text,
         .save = 1},
        {.mode = Mode::Picture, .control = "txtIcon", .member = &F::sIconName, .conv = Conv::Text, .save = 7},
        {.mode = Mode::Picture, .control = "chkSingleOccPict", .member = &F::bFieldInSingleOcc, .conv = Conv::Tick,
         .save = 4},
        {.mode = Mode::Picture, .control = "chkMultiOccPict", .member = &F::bFieldInMultiOcc, .conv = Conv::Tick,
         .save = 5},
        {.mode = Mode::Picture, .control = "chkImmediateBehindPict", .member = &F::bImmediateBehind,
         .conv = Conv::Tick, .save = 3},
        {.mode = Mode::Picture, .control = "txtLabelCodePict", .member = &F::sLabelCode, .conv = Conv::Text,
         .save = 2},
        {.mode = Mode::Picture, .control = "txtLabelLenPict", .member = &F::iLabelLengthSO, .conv = Conv::Text,
         .save = 8, .value = labelLength},
        {.mode = Mode::Picture, .control = "txtLabelHghtPict", .member = &F::iLabelHeightSO, .conv = Conv::Text,
         .save = 9, .value = labelHeight},
        // A picture's MO label is its SO label.
        {.mode = Mode::Picture, .control = "txtLabelLenPict", .member = &F::iLabelLengthMO,
         .show = shownByAnotherRow<F>, .save = 10, .value = labelLength},
        {.mode = Mode::Picture, .control = "txtLabelHghtPict", .member = &F::iLabelHeightMO,
         .show = shownByAnotherRow<F>, .save = 11, .value = labelHeight},
        {.mode = Mode::Picture, .control = "lblLabelDescTextPict", .member = &F::sLabelDescSO,
         .conv = Conv::Caption, .save = 12},
        {.mode = Mode::Picture, .control = "lblLabelDescTextPict", .member = &F::sLabelDescMO,
         .conv = Conv::Caption, .show = shownByAnotherRow<F>, .save = 13},
        {.mode = Mode::Picture, .control = "cboLabelPosPict", .member = &F::lLabelPosition, .conv = Conv::List,
         .save = 6},
        // field
        {.mode = Mode::Field, .control = "txtFieldName", .member = &F::sFieldName, .conv = Conv::Text, .save = 1},
        {.mode = Mode::Field, .control = "txtElement", .member = &F::iElement, .show = showElement, .save = 2,
         .value = [](W& w, const F&) -> std::optional<NewValue> {
             return qint64(std::abs(mVAL_lValue(w.text("txtElement"))));
         }},
        {.mode = Mode::Field, .control = "txtLabelSearchString",
         .show = [](W& w, const F&) { w.setText("txtLabelSearchString", QString()); }},
        {.mode = Mode::Field, .control = "txtDomainPackage", .member = &F::sDomainPackage, .conv = Conv::Text,
         .save = 3},
        {.mode = Mode::Field, .control = "txtDomainCode", .member = &F::sDomainCode, .conv = Conv::Text, .save = 4},
        {.mode = Mode::Field, .control = "cboFieldType", .member = &F::lFieldType, .conv = Conv::List, .save = 5},
        {.mode = Mode::Field, .control = "lblTableDefaultVal", .member = &F::sTableDefault,
         .show = [](W& w, const F& f) {
             w.setCaption("lblTableDefaultVal", w.msGetEnumDesc(f.sTableDefault.trimmed()));
         }},
        {.mode = Mode::Field, .control = "optStrNormal", .member = &F::lControl, .show = stringControl},
        {.mode = Mode::Field, .control = "optCheckbox", .member = &F::lControl,
         .show = [](W& w, const F&) {
             if (w.shownDataType() == 7) w.showFieldEnumeration(7);
         },
         .save = 37, .value = [](W& w, const F&) -> std::optional<NewValue> { return qint64(w.mlControlType()); }},
        {.mode = Mode::Field, .control = "cboYesValue", .member = &F::iYesValue, .show = shownByAnotherRow<F>,
         .save = 35, .value = [](W& w, const F&) -> std::optional<NewValue> {
             return qint64(w.miGetItemData(QStringLiteral("cboYesValue")));
         }},
        {.mode = Mode::Field, .control = "chkDefault", .member = &F::bDefault, .conv = Conv::Tick,
         .show = [](W& w, const F&) { w.showFieldDefault(w.shownDataType()); }, .save = 14},
        {.mode = Mode::Field, .control = "txtDefaultValue", .member = &F::sDefaultValue, .conv = Conv::Text,
         .show = shownByAnotherRow<F>, .save = 28},
        {.mode = Mode::Field, .control = "chkNoControl",
         .show = [](W& w, const F& f) { w.tick("chkNoControl", f.sDomainPackage.isEmpty()); }},
        {.mode = Mode::Field, .control = nullptr, .show = [](W& w, const F&) { w.mSetLabelAlignEnum(); }},
        {.mode = Mode::Field, .control = "txtLabelCode", .member = &F::sLabelCode, .conv = Conv::Text, .save = 20},
        {.mode = Mode::Field, .control = nullptr, .show = [](W& w, const F&) { w.mCheckOldField(); }},
        {.mode = Mode::Field, .control = "txtDisplayFormat", .member = &F::sDisplayFormat, .conv = Conv::Text,
         .save = 6},
        {.mode = Mode::Field, .control = "chkLinkDisplFormatToDomain", .member = &F::bLinkDisplFormatToDomain,
         .conv = Conv::Tick, .save = 7},
        {.mode = Mode::Field, .control = "txtMinInpLength", .member = &F::iMinInpLen, .conv = Conv::Text,
         .save = 8},
        {.mode = Mode::Field, .control = "txtMaxDispLen", .member = &F::iMaxDispLen, .conv = Conv::Text, .save = 9},
        {.mode = Mode::Field, .control = "txtDispHeight", .member = &F::iFieldHeight, .conv = Conv::Text,
         .save = 38},
        {.mode = Mode::Field, .control = "chkLinkMaxDisplLenToDomain", .member = &F::bLinkMaxDisplLenToDomain,
         .conv = Conv::Tick, .save = 10},
        {.mode = Mode::Field, .control = "txtMaxInpLen", .member = &F::iMaxInpLen, .conv = Conv::Text, .save = 11},
        {.mode = Mode::Field, .control = "chkLinkMaxInpLenToDomain", .member = &F::bLinkMaxInpLenToDomain,
         .conv = Conv::Tick, .save = 12},
        {.mode = Mode::Field, .control = "txtStartPosOfString", .member = &F::iStartPosOfString,
         .conv = Conv::Text, .save = 13},
        // The field's length follows from its lengths and format.
        {.mode = Mode::Field, .control = nullptr, .member = &F::iFieldLength, .save = 17,
         .value = [](W& w, const F&) -> std::optional<NewValue> { return qint64(w.mCalculateFieldLength()); }},
        {.mode = Mode::Field, .control = "cboDataAli", .member = &F::iDataAli,
         .show = [](W& w, const F&) { w.showFieldDomain(); }, .save = 40,
         .value = [](W& w, const F&) -> std::optional<NewValue> {
             if (!w.enabled("cboDataAli")) return qint64(0);
             if (const std::optional<qint64> data = w.chosenItemData("cboDataAli")) return NewValue(*data);
             return std::nullopt;
         }},
        {.mode = Mode::Field, .control = "cboLinkedValue", .member = &F::iLinkedConst,
         .show = shownByAnotherRow<F>, .save = 36, .value = [](W& w, const F&) -> std::optional<NewValue> {
             return qint64(w.miGetItemData(QStringLiteral("cboLinkedValue")));
         }},
        {.mode = Mode::Field, .control = nullptr, .show = [](W& w, const F&) { w.showFieldMultiOccLabel(); }},
        {.mode = Mode::Field, .control = "txtMessage", .member = &F::sMessage, .conv = Conv::Text, .save = 15},
        {.mode = Mode::Field, .control = "chkEchoField", .member = &F::bEchoField, .conv = Conv::Tick, .save = 16},
        // A table field that its table declares mandatory is not mandatory by the form.
        {.mode = Mode::Field, .control = "chkMandatoryInput", .member = &F::bMandatoryInput, .show = mandatory,
         .save = 18, .value = [](W& w, const F& f) -> std::optional<NewValue> {
             return !(f.bIsTableField && f.bTableMandatory) && w.ticked("chkMandatoryInput");
         }},
        {.mode = Mode::Field, .control = "txtLangUnitExpr", .member = &F::sLanguageUnitExpression,
         .conv = Conv::Text, .save = 19},
        {.mode = Mode::Field, .control = "cboFieldZoom", .member = &F::nZoomField, .conv = Conv::List, .save = 21},
        {.mode = Mode::Field, .control = "txtFieldZoomTo", .member = &F::sZoomTo, .conv = Conv::Text, .save = 22},
        {.mode = Mode::Field, .control = "txtZoomReturnField", .member = &F::sZoomReturnField, .conv = Conv::Text,
         .save = 23},
        {.mode = Mode::Field, .control = "txtZoomToParallelMenus", .member = &F::sZoomToParallelMenus,
         .conv = Conv::Text, .save = 24},
        {.mode = Mode::Field, .control = "txtZoomInd", .member = &F::iZoomIndex, .conv = Conv::Text, .save = 33},
        {.mode = Mode::Field, .control = "txtSearchDesc", .member = &F::sSearchField, .conv = Conv::Text,
         .save = 34},
        {.mode = Mode::Field, .control = "chkMultiCurrency", .member = &F::bMultiCurrency, .conv = Conv::Tick,
         .save = 25},
        // The multi-currency box's reaction writes its own element text; the record's element stands.
        {.mode = Mode::Field, .control = "txtElement", .show = showElement},
        {.mode = Mode::Field, .control = nullptr, .show = [](W& w, const F&) { w.showFieldTable302(); }},
        {.mode = Mode::Field, .control = "txtInpRefExpr", .member = &F::sInpRefExpr, .conv = Conv::Text,
         .save = 26},
        {.mode = Mode::Field, .control = "chkSyncField", .member = &F::bSyncField, .conv = Conv::Tick, .save = 27},
        {.mode = Mode::Field, .control = "chkDocu", .show = [](W& w, const F&) { w.showFieldDocumentation(); }},
        // The node's image follows the field name's kind; what is copied back after it is read after it.
        {.mode = Mode::Field, .control = nullptr, .save = 29, .step = [](W& w, F& f) {
             if (w.msNewNodeType == QLatin1String("label") || w.msNewNodeType == QLatin1String("ntfield"))
                 f.nTableFieldIndex = 0;
             w.tree().setImage(w.tree().selected(), w.msNewNodeType);
         }},
        {.mode = Mode::Field, .control = "chkImmediateBehind", .member = &F::bImmediateBehind, .conv = Conv::Tick,
         .save = 30},
        {.mode = Mode::Field, .control = "chkFieldInSingleOcc", .member = &F::bFieldInSingleOcc,
         .conv = Conv::Tick, .save = 31},
        {.mode = Mode::Field, .control = "chkGrid", .member = &F::bInGrid, .conv = Conv::Tick,
         .before = [](W& w, const F& f) { w.setEnabled("chkGrid", !gZGLOB_IsOneViewForm() && f.bFieldInMultiOcc); },
         .save = 49},
        {.mode = Mode::Field, .control = "chkFieldInMultiOcc", .member = &F::bFieldInMultiOcc, .conv = Conv::Tick,
         .save = 32},
        // A form of one view has no view fields: their members stay.
        {.mode = Mode::Field, .control = "chkViewField", .member = &F::bIsViewField,
         .show = [](W& w, const F&) { w.showFieldViewField(); }, .save = 41,
         .value = [](W& w, const F&) -> std::optional<NewValue> {
             if (gZGLOB_IsOneViewForm()) return std::nullopt;
             return w.enabled("chkViewField") && w.ticked("chkViewField");
         }},
        {.mode = Mode::Field, .control = "chkOccIndependent", .member = &F::bOccIndependentViewField,
         .show = shownByAnotherRow<F>, .save = 42, .value = [](W& w, const F&) -> std::optional<NewValue> {
             if (gZGLOB_IsOneViewForm()) return std::nullopt;
             return w.ticked("chkOccIndependent");
         }},
        {.mode = Mode::Field, .control = "chkDependent", .member = &F::bDependent, .conv = Conv::Tick, .save = 43},
        {.mode = Mode::Field, .control = "chkAutoEnable", .member = &F::bAutoEnable, .conv = Conv::Tick,
         .save = 39},
        {.mode = Mode::Field, .control = "cboLabelPosition", .member = &F::lLabelPosition, .conv = Conv::List,
         .save = 44},
        {.mode = Mode::Field, .control = "txtLabelHeightSO", .member = &F::iLabelHeightSO, .conv = Conv::Text,
         .save = 46, .value = heightSO},
        {.mode = Mode::Field, .control = "txtLabelLengthSO", .member = &F::iLabelLengthSO, .conv = Conv::Text,
         .save = 45, .value = lengthSO},
        {.mode = Mode::Field, .control = "lblLabelDescSOText", .member = &F::sLabelDescSO, .conv = Conv::Caption,
         .save = 50},
        {.mode = Mode::Field, .control = "txtLabelHeightMO", .member = &F::iLabelHeightMO, .conv = Conv::Text,
         .save = 48, .value = heightMO},
        {.mode = Mode::Field, .control = "txtLabelLengthMO", .member = &F::iLabelLengthMO, .show = multiOccLength,
         .save = 47, .value = lengthMO},
        {.mode = Mode::Field, .control = "lblLabelDescMOText", .member = &F::sLabelDescMO, .conv = Conv::Caption,
         .save = 51},
        {.mode = Mode::Field, .control = "lblDataTypeText", .member = &F::nDomainIndex,
         .show = [](W& w, const F& f) { w.setCaption("lblDataTypeText", gZGLOB_DomainDisplayText(f.nDomainIndex)); }},
    };
}
