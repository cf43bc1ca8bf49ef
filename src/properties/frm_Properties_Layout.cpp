// The property window's controls: names, kinds, containers, design captions (label codes, replaced
// by their texts when the window loads), the longest typed texts and the design rectangles in
// twips, in the window's control order (which is also the tab order within each container).
#include "properties/frm_Properties_Layout.h"

#include <utility>
#include "properties/PropertyControlIds.h"

namespace props {
namespace {

class Builder {
  public:
    std::vector<Control> controls;

    Control& add(Kind kind, const props::ControlId& name, const props::ControlId& container, const QString& caption, int l,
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
    Control& label(const props::ControlId& name, const props::ControlId& in, const QString& caption, int l, int t,
                   int w = 2160) {
        return add(Kind::Label, name, in, caption, l, t, w, 255);
    }
    // A value shown read-only in a bordered label.
    Control& value(const props::ControlId& name, const props::ControlId& in, int l, int t, int w) {
        Control& c = add(Kind::Label, name, in, QString(), l, t, w, 315);
        c.bordered = true;
        return c;
    }
    Control& text(const props::ControlId& name, const props::ControlId& in, int l, int t, int w, int maxLength, int h = 315) {
        Control& c = add(Kind::TextBox, name, in, QString(), l, t, w, h);
        c.maxLength = maxLength;
        return c;
    }
    Control& check(const props::ControlId& name, const props::ControlId& in, const QString& caption, int l, int t,
                   int w = 3600) {
        return add(Kind::CheckBox, name, in, caption, l, t, w, 285);
    }
    Control& option(const props::ControlId& name, const props::ControlId& in, const QString& caption, int l, int t,
                    int w = 3480) {
        return add(Kind::Option, name, in, caption, l, t, w, 285);
    }
    Control& list(const props::ControlId& name, const props::ControlId& in, int l, int t, int w = 2400) {
        return add(Kind::List, name, in, QString(), l, t, w, 315);
    }
    Control& button(const props::ControlId& name, const props::ControlId& in, const QString& caption, int l, int t,
                    int w = 1140, int h = 360) {
        return add(Kind::Button, name, in, caption, l, t, w, h);
    }
    Control& zoom(const props::ControlId& name, const props::ControlId& in, int l, int t) {
        return add(Kind::ZoomButton, name, in, QString(), l, t, 225, 315);
    }
    Control& frame(const props::ControlId& name, const props::ControlId& in, const QString& caption, int l, int t, int w,
                   int h) {
        Control& c = add(Kind::Frame, name, in, caption, l, t, w, h);
        c.bordered = !caption.isEmpty();
        return c;
    }
};

const props::ControlId kWin{QString()};
const props::ControlId kForm = ctl::fraForm;
const props::ControlId kGroups = ctl::fraGroups;
const props::ControlId kPictures = ctl::fraPictures;

props::ControlId page(int n) {
    return ctl::fraProperties(n);
}

void formFrame(Builder& b) {
    b.frame(kForm, kWin, QString(), 100, 6300, 7995, 1755).visible = false;
    b.label(ctl::lblFormDesc, kForm, QStringLiteral("qzlmd140.desc"), 120, 150, 1800);
    b.value(ctl::lblSessionDescText, kForm, 2040, 120, 5700);
    b.check(ctl::chkSingleOcc, kForm, QStringLiteral("qzprop.inso"), 120, 600);
    b.check(ctl::chkMultiOcc, kForm, QStringLiteral("qzprop.inmo"), 120, 960);
    b.check(ctl::chkNewPage, kForm, QStringLiteral("qzprop.wdth"), 3960, 600, 3800);
    b.check(ctl::chkNewPageMO, kForm, QStringLiteral("qzprop.wdthmo"), 3960, 960, 3800);
    b.check(ctl::chkRichView, kForm, QStringLiteral("qzprop.rivw"), 120, 1320);
}

void groupFrame(Builder& b) {
    b.frame(kGroups, kWin, QString(), 100, 100, 7995, 5745).visible = false;
    b.label(ctl::lblLabelSearchGroups, kGroups, QStringLiteral("qzlmd140.lsst"), 120, 180);
    b.text(ctl::txtLabelSearchGroups, kGroups, 2400, 120, 3960, 0);
    b.button(ctl::cmdLabelSearchGroups, kGroups, QStringLiteral("qzcmd.Search"), 6480, 100,
             1200);
    b.label(ctl::lblGroupLabelCode, kGroups, QStringLiteral("qzlmd140.clab"), 120, 600);
    b.text(ctl::txtGroupLabelCode, kGroups, 2400, 540, 2400, 17);
    b.zoom(ctl::cmdGroupLabelsZoom, kGroups, 4830, 540);
    const props::ControlId labels = ctl::fraGroupLabels;
    b.frame(labels, kGroups, QStringLiteral("qzlmd140.desc"), 120, 1020, 7755, 1080);
    b.label(ctl::lblGroupFrameDesc, labels, QStringLiteral("qzlmd308.framlabl"), 120, 330);
    b.value(ctl::lblGroupFrameDescText, labels, 2280, 300, 5355);
    b.label(ctl::lblGroupTabDesc, labels, QStringLiteral("qzlmd308.tablabl"), 120, 690);
    b.value(ctl::lblGroupTabDescText, labels, 2280, 660, 5355);
    const props::ControlId alignment = ctl::fraGroupAlignment;
    b.frame(alignment, kGroups, QStringLiteral("qzprop.algr"), 120, 2220, 3780, 1320);
    b.option(ctl::optGroupAlignmentDef, alignment, QStringLiteral("qzlmd315.alidef"), 120, 300);
    b.option(ctl::optGroupAlignmentEqu, alignment, QStringLiteral("qzlmd315.aliequ"), 120, 630);
    b.option(ctl::optGroupAlignmentSpec, alignment, QStringLiteral("qzlmd315.alispec"), 120,
             960);
    const props::ControlId options = ctl::fraGroupOptions;
    b.frame(options, kGroups, QStringLiteral("qzprop.opti"), 4020, 2220, 3855, 2340);
    const std::pair<props::ControlId, const char*> checks[] = {{ctl::chkGroupInSingleOcc, "qzprop.inso"}, {ctl::chkGroupInMultiOcc, "qzprop.inmo"},
                               {ctl::chkShowGroupBox, "qzprop.fram"},     {ctl::chkCheckOnBox, "qzprop.cong"},
                               {ctl::chkGrpBeside, "qzprop.besi"},        {ctl::chkRepeatingGroup, "qzprop.repe"}};
    int top = 300;
    for (const auto& [name, caption] : checks) {
        b.check(name, options, QString::fromLatin1(caption), 120, top, 3600);
        top += 330;
    }
    b.label(ctl::lblGroupCols, kGroups, QStringLiteral("qzprop.cols"), 120, 3720);
    b.text(ctl::txtGroupCols, kGroups, 2400, 3660, 480, 1);
    b.label(ctl::lblGroupNr, kGroups, QStringLiteral("qzprop.grpi"), 120, 4140);
    b.text(ctl::txtFormNr, kGroups, 2400, 4080, 480, 0).locked = true;
}

void pictureFrame(Builder& b) {
    b.frame(kPictures, kWin, QString(), 120, 100, 7995, 4600).visible = false;
    b.label(ctl::lblFieldName(7), kPictures, QStringLiteral("qzprop.fldn"), 120, 180);
    b.text(ctl::txtFieldNamePict, kPictures, 2400, 120, 2400, 17);
    b.label(ctl::lblFieldName(8), kPictures, QStringLiteral("qzprop.icon"), 120, 600);
    b.text(ctl::txtIcon, kPictures, 2400, 540, 2400, 17);
    b.zoom(ctl::cmdIconZoom, kPictures, 4830, 540);
    const props::ControlId preview = ctl::fraIconPreview;
    b.frame(preview, kPictures, QString(), 5400, 120, 2400, 1200);
    Control& image = b.add(Kind::Image, ctl::imgIcon, preview, QString(), 0, 0, 2400, 1200);
    image.bordered = true;
    b.check(ctl::chkSingleOccPict, kPictures, QStringLiteral("qzprop.inso"), 120, 1020, 5000);
    b.check(ctl::chkMultiOccPict, kPictures, QStringLiteral("qzprop.inmo"), 120, 1350, 5000);
    b.check(ctl::chkImmediateBehindPict, kPictures, QStringLiteral("qzprop.behi"), 120, 1680,
            5000);
    const props::ControlId label = ctl::fraLabelPict;
    b.frame(label, kPictures, QStringLiteral("qztab.label"), 120, 2100, 7755, 2400);
    b.label(ctl::lblLabelSearchPict, label, QStringLiteral("qzlmd140.lsst"), 120, 330);
    b.text(ctl::txtLabelSearchPict, label, 2280, 270, 3840, 0);
    b.button(ctl::cmdLabelSearchPict, label, QStringLiteral("qzcmd.Search"), 6240, 250, 1200);
    b.label(ctl::lblLabelCodePict, label, QStringLiteral("qzlmd140.clab"), 120, 750);
    b.text(ctl::txtLabelCodePict, label, 2280, 690, 2400, 17);
    b.zoom(ctl::cmdLabelsZoomPict, label, 4710, 690);
    b.label(ctl::lblLabelLenPict, label, QStringLiteral("qzprop.llso"), 120, 1170);
    b.text(ctl::txtLabelLenPict, label, 2280, 1110, 600, 3);
    b.label(ctl::lblLabelHghtPict, label, QStringLiteral("qzprop.lhso"), 3120, 1170, 2040);
    b.text(ctl::txtLabelHghtPict, label, 5280, 1110, 600, 3);
    b.label(ctl::lblLabelDescPict, label, QStringLiteral("qzlmd140.desc"), 120, 1590);
    b.value(ctl::lblLabelDescTextPict, label, 2280, 1530, 5355);
    b.label(ctl::lblLabelPosPict, label, QStringLiteral("qzprop.lpos"), 120, 2010);
    b.list(ctl::cboLabelPosPict, label, 2280, 1950);
    b.button(ctl::cmdDummyStretchCursor, kPictures, QString(), 0, 0, 225, 225).visible = false;
    b.button(ctl::cmdDummyUnstretchCursor, kPictures, QString(), 0, 0, 225, 225).visible = false;
}

// The field name and element shown read-only on top of pages 2 to 7.
void pageHeader(Builder& b, int n) {
    const int k = n - 1;
    b.label(ctl::lblFieldName(k), page(n), QStringLiteral("qzprop.fldn"), 120, 150,
            1800);
    b.value(ctl::lblFieldNameText(k), page(n), 2040, 120, 2760);
    b.label(ctl::lblElement(k), page(n), QStringLiteral("qzprop.elem"), 5040, 150, 1200);
    b.value(ctl::lblElementText(k), page(n), 6360, 120, 1080);
}

void generalPage(Builder& b) {
    const props::ControlId p = page(1);
    b.label(ctl::lblFieldName(0), p, QStringLiteral("qzprop.fldn"), 120, 180);
    b.text(ctl::txtFieldName, p, 2400, 120, 2400, 17);
    b.zoom(ctl::cmdFieldNameZoom, p, 4830, 120);
    b.label(ctl::lblElement(0), p, QStringLiteral("qzprop.elem"), 5280, 180, 1200);
    b.text(ctl::txtElement, p, 6600, 120, 600, 3).text = QStringLiteral("1");
    b.label(ctl::lblFieldType, p, QStringLiteral("qzprop.ftyp"), 120, 600);
    b.list(ctl::cboFieldType, p, 2400, 540);
    b.check(ctl::chkNoControl, p, QStringLiteral("qzlmd308.lab.only"), 5280, 555, 2400);
    b.label(ctl::lblDomainPackage, p, QStringLiteral("qzprop.cdom"), 120, 1020);
    b.text(ctl::txtDomainPackage, p, 2400, 960, 480, 2);
    b.text(ctl::txtDomainCode, p, 2940, 960, 1860, 12);
    b.zoom(ctl::cmdDomainZoom, p, 4830, 960);
    b.label(ctl::lblDataType, p, QStringLiteral("qzprop.type"), 120, 1440);
    b.value(ctl::lblDataTypeText, p, 2400, 1380, 3600);
    b.check(ctl::chkMandatoryInput, p, QStringLiteral("qzprop.mand"), 120, 1830);
    const props::ControlId def = ctl::fraDefault;
    b.frame(def, p, QStringLiteral("qzprop.defa"), 120, 2220, 7560, 2520);
    b.label(ctl::lblTableDefault, def, QStringLiteral("qzprop.tablefld"), 120, 330);
    b.value(ctl::lblTableDefaultVal, def, 2280, 300, 5160);
    b.check(ctl::chkDefault, def, QStringLiteral("qzprop.form"), 120, 750, 2040);
    // The combo box of an enumeration default covers the text box exactly.
    b.text(ctl::txtDefaultValue, def, 2280, 720, 5160, 65).multiLine = true;
    b.add(Kind::Combo, ctl::cboDefaultValue, def, QString(), 2280, 720, 5160, 315);
}

void labelPage(Builder& b) {
    const props::ControlId p = page(2);
    pageHeader(b, 2);
    b.label(ctl::lblLabelSearchString, p, QStringLiteral("qzlmd140.lsst"), 120, 660);
    b.text(ctl::txtLabelSearchString, p, 2400, 600, 3840, 0);
    b.button(ctl::cmdLabelSearch, p, QStringLiteral("qzcmd.Search"), 6360, 580, 1200);
    b.label(ctl::lblLabelCode, p, QStringLiteral("qzlmd140.clab"), 120, 1080);
    b.text(ctl::txtLabelCode, p, 2400, 1020, 2400, 17);
    b.zoom(ctl::cmdLabelsZoom, p, 4830, 1020);
    const props::ControlId so = ctl::fraLabelSO;
    b.frame(so, p, QStringLiteral("qzprop.inso"), 120, 1500, 7560, 1560);
    b.label(ctl::lblLabelLengthSO, so, QStringLiteral("qzprop.llso"), 120, 360, 2040);
    b.text(ctl::txtLabelLengthSO, so, 2280, 300, 600, 3);
    b.label(ctl::lblLabelHeightSO, so, QStringLiteral("qzprop.lhso"), 3240, 360, 2040);
    b.text(ctl::txtLabelHeightSO, so, 5400, 300, 600, 3);
    b.label(ctl::lblLabelDescSO, so, QStringLiteral("qzlmd140.desc"), 120, 780, 2040);
    b.value(ctl::lblLabelDescSOText, so, 2280, 720, 5160);
    b.label(ctl::lblLabelPosition, so, QStringLiteral("qzprop.lpos"), 120, 1200, 2040);
    b.list(ctl::cboLabelPosition, so, 2280, 1140);
    const props::ControlId mo = ctl::fraLabelMO;
    b.frame(mo, p, QStringLiteral("qzprop.inmo"), 120, 3180, 7560, 1560);
    b.check(ctl::chkLinkLabLenToDispLen, mo, QStringLiteral("qzprop.llfl"), 120, 300, 7200);
    b.label(ctl::lblLabelLengthMO, mo, QStringLiteral("qzprop.llmo"), 120, 750, 2040);
    b.text(ctl::txtLabelLengthMO, mo, 2280, 690, 600, 3);
    b.label(ctl::lblLabelHeightMO, mo, QStringLiteral("qzprop.lhmo"), 3240, 750, 2040);
    b.text(ctl::txtLabelHeightMO, mo, 5400, 690, 600, 3);
    b.label(ctl::lblLabelDescMO, mo, QStringLiteral("qzlmd140.desc"), 120, 1170, 2040);
    b.value(ctl::lblLabelDescMOText, mo, 2280, 1110, 5160);
}

void dataPage(Builder& b) {
    const props::ControlId p = page(3);
    pageHeader(b, 3);
    const std::pair<props::ControlId, const char*> checks[] = {{ctl::chkFieldInSingleOcc, "qzprop.inso"},
                               {ctl::chkFieldInMultiOcc, "qzprop.inmo"},
                               {ctl::chkGrid, "qzprop.grid"},
                               {ctl::chkViewField, "qzprop.viewfld"},
                               {ctl::chkOccIndependent, "qzprop.ocin"},
                               {ctl::chkDependent, "qzprop.depe"},
                               {ctl::chkImmediateBehind, "qzprop.behi"}};
    int top = 600;
    for (const auto& [name, caption] : checks) {
        b.check(name, p, QString::fromLatin1(caption), 120, top, 5000);
        top += 360;
    }
    b.label(ctl::lblLinkedValue, p, QStringLiteral("qzprop.cnst"), 120, 3300);
    b.list(ctl::cboLinkedValue, p, 2400, 3240, 3600);
}

void displayPage(Builder& b) {
    const props::ControlId p = page(4);
    pageHeader(b, 4);
    b.label(ctl::lblMinInpLength, p, QStringLiteral("qzprop.mini"), 120, 660);
    b.text(ctl::txtMinInpLength, p, 2400, 600, 600, 3);
    const props::ControlId maxInp = ctl::fraMaxInpLen;
    b.frame(maxInp, p, QStringLiteral("qzlmd301.maxi1"), 120, 1080, 3720, 960);
    b.check(ctl::chkLinkMaxInpLenToDomain, maxInp, QStringLiteral("qzlmd301.link"), 120, 390,
            2400);
    b.text(ctl::txtMaxInpLen, maxInp, 2640, 360, 600, 3);
    const props::ControlId maxDisp = ctl::fraMaxDispLen;
    b.frame(maxDisp, p, QStringLiteral("qzlmd301.maxd1"), 3960, 1080, 3720, 960);
    b.check(ctl::chkLinkMaxDisplLenToDomain, maxDisp, QStringLiteral("qzlmd301.link"), 120, 390,
            2400);
    b.text(ctl::txtMaxDispLen, maxDisp, 2640, 360, 600, 3);
    b.label(ctl::lblDispHeight, p, QStringLiteral("qzprop.hght"), 120, 2280);
    b.text(ctl::txtDispHeight, p, 2400, 2220, 600, 3);
    const props::ControlId format = ctl::fraDisplayFormat;
    b.frame(format, p, QStringLiteral("qzprop.difo"), 120, 2700, 7560, 960);
    b.check(ctl::chkLinkDisplFormatToDomain, format, QStringLiteral("qzlmd301.link"), 120, 390,
            2040);
    b.text(ctl::txtDisplayFormat, format, 2280, 360, 5160, 30);
    b.label(ctl::lblDataALi, p, QStringLiteral("qzprop.adju"), 120, 3900);
    b.list(ctl::cboDataAli, p, 2400, 3840);
}

void miscPage(Builder& b) {
    const props::ControlId p = page(5);
    pageHeader(b, 5);
    b.label(ctl::lblLangUnitExpr, p, QStringLiteral("qzprop.dcex"), 120, 660);
    b.text(ctl::txtLangUnitExpr, p, 2400, 600, 3000, 20);
    b.label(ctl::lblInpRefExpr, p, QStringLiteral("qzprop.inpc"), 120, 1080);
    b.text(ctl::txtInpRefExpr, p, 2400, 1020, 5160, 65, 1080).multiLine = true;
    b.label(ctl::lblStartPosOfString, p, QStringLiteral("qzprop.sttp"), 120, 2280);
    b.text(ctl::txtStartPosOfString, p, 2400, 2220, 600, 3);
    b.label(ctl::lblMessage, p, QStringLiteral("qzprop.cmes"), 120, 2700);
    b.text(ctl::txtMessage, p, 2400, 2640, 1860, 12);
    b.zoom(ctl::cmdMessageZoom, p, 4290, 2640);
    b.check(ctl::chkDocu, p, QString(), 120, 3150, 300).enabled = false;
    b.label(ctl::lblDocu, p, QStringLiteral("qzlmd308.docu"), 480, 3165, 1800);
    b.button(ctl::cmdDocuText, p, QStringLiteral("qzcmd.text"), 2400, 3090, 1200);
    b.check(ctl::chkEchoField, p, QStringLiteral("qzprop.echo"), 120, 3600);
    b.check(ctl::chkSyncField, p, QStringLiteral("qzprop.sync"), 120, 3960);
    b.check(ctl::chkMultiCurrency, p, QStringLiteral("qzprop.mcur"), 120, 4320);
}

void zoomPage(Builder& b) {
    const props::ControlId p = page(6);
    pageHeader(b, 6);
    b.label(ctl::lblFieldZoom, p, QStringLiteral("qzprop.zoom"), 120, 660);
    b.list(ctl::cboFieldZoom, p, 2400, 600);
    b.label(ctl::lblFieldZoomTo, p, QStringLiteral("qzprop.zoomto"), 120, 1080);
    b.text(ctl::txtFieldZoomTo, p, 2400, 1020, 1860, 13);
    b.zoom(ctl::cmdZoomFieldZoom, p, 4290, 1020);
    Control& menus = b.text(ctl::txtZoomToParallelMenus, p, 4680, 1020, 480, 0);
    menus.visible = false;
    menus.enabled = false;
    b.label(ctl::lblZoomReturnField, p, QStringLiteral("qzprop.zret"), 120, 1500);
    b.text(ctl::txtZoomReturnField, p, 2400, 1440, 2400, 17);
    b.zoom(ctl::cmdZoomSessionTable, p, 4830, 1440);
    b.label(ctl::lblZoomInd, p, QStringLiteral("qzprop.zind"), 120, 1920);
    b.text(ctl::txtZoomInd, p, 2400, 1860, 600, 0);
    b.label(ctl::lblSearchDesc, p, QStringLiteral("qzprop.srch"), 120, 2340);
    b.text(ctl::txtSearchDesc, p, 2400, 2280, 2400, 17);
    b.zoom(ctl::cmdZoomSearchDesc, p, 4830, 2280);
}

void appearancePage(Builder& b) {
    const props::ControlId p = page(7);
    pageHeader(b, 7);
    const props::ControlId enums = ctl::fraEnumType;
    b.frame(enums, p, QStringLiteral("qzprop.enum"), 120, 600, 7560, 1440);
    b.option(ctl::optCheckbox, enums, QStringLiteral("qzprop.ctrl1"), 120, 300, 3000);
    b.option(ctl::optListbox, enums, QStringLiteral("qzprop.ctrl2"), 120, 630, 3000);
    b.option(ctl::optOptionset, enums, QStringLiteral("qzprop.ctrl3"), 120, 960, 3000);
    b.label(ctl::lblYesValue, enums, QStringLiteral("qzprop.yval"), 3360, 330, 1440);
    b.list(ctl::cboYesValue, enums, 4920, 270);
    b.check(ctl::chkAutoEnable, enums, QStringLiteral("qzlmd308.za_able"), 3360, 720, 3960);
    const props::ControlId strings = ctl::fraStringType;
    b.frame(strings, p, QStringLiteral("qzprop.str"), 120, 2160, 7560, 1320);
    b.option(ctl::optStrNormal, strings, QStringLiteral("qzprop.ctrl4"), 120, 300);
    b.option(ctl::optStrList, strings, QStringLiteral("qzprop.ctrl2"), 120, 630);
    b.option(ctl::optStrCombo, strings, QStringLiteral("qzprop.ctrl5"), 120, 960);
    b.check(ctl::chkSegmented, p, QStringLiteral("qzprop.segm"), 120, 3660);
}

}  // namespace

std::vector<Control> gPROP_Layout() {
    Builder b;
    formFrame(b);
    groupFrame(b);
    pictureFrame(b);
    Control& tabs =
        b.add(Kind::TabStrip, ctl::tabProperties, kWin, QString(), 100, 100, 7995, 5745);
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
    Control& prev = b.button(ctl::cmdPrev, kWin, QStringLiteral("&<<"), 3240, 5925, 420);
    prev.bold = true;
    Control& next = b.button(ctl::cmdNext, kWin, QStringLiteral("&>>"), 3795, 5925, 420);
    next.bold = true;
    b.button(ctl::cmdOk, kWin, QStringLiteral("qzcmd.Ok"), 4440, 5925);
    b.button(ctl::cmdCancel, kWin, QStringLiteral("qzcmd.Cancel"), 5670, 5925);
    b.button(ctl::cmdHelp, kWin, QStringLiteral("qzmnu.Help"), 6975, 5925);
    return b.controls;
}

}  // namespace props
