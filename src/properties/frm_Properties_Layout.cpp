// The property window's controls: names, kinds, containers, design captions (label codes, replaced
// by their texts when the window loads), the longest typed texts and the design rectangles in
// twips, in the window's control order (which is also the tab order within each container); with
// each input its help context id and its own check.
#include "properties/frm_Properties_Layout.h"

#include <algorithm>
#include <cstdlib>

#include "core/mod_Global_State.h"
#include "properties/PropertyControlIds.h"
#include "properties/frm_Properties.h"
#include "properties/frm_Properties_Bindings.h"
#include "properties/mod_Validation.h"
#include "properties/mod_Validation_Checks.h"
#include "server/mod_ZarnGlobal_FormHeader.h"

namespace props {
namespace {

// Collects the window's controls in the order of the calls. The typed helpers fix the kind and
// usual height and pass on to add; whatever a control needs beyond that is set by the caller
// through the returned reference.
class Builder {
  public:
    // The position in this vector is the control's place in the window, so moving a call in one of
    // the page functions also moves the control in the tab order.
    std::vector<Control> controls;

    // The returned reference points into the vector, and the next add may reallocate it. Finish
    // setting a control's extra fields before adding another one; for the same reason, no
    // reference may be kept across a call to a page function.
    Control& add(Kind kind, const props::ControlId& name, const props::ControlId& container,
                 const QString& caption, int l, int t, int w, int h) {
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
    // A label is 255 high and the inputs beside it 315. Next to a bordered value the label
    // therefore starts 30 lower, for example 150 against 120, so that both have the same centre
    // line; next to a text box the layout mostly uses 60, as with 180 against 120.
    Control& label(const props::ControlId& name, const props::ControlId& in, const QString& caption, int l,
                   int t, int w = 2160) {
        return add(Kind::Label, name, in, caption, l, t, w, 255);
    }
    // A value shown read-only in a bordered label.
    Control& value(const props::ControlId& name, const props::ControlId& in, int l, int t, int w) {
        // It starts without a caption because its content belongs to the record: a row of
        // groupRows or fieldRows, or a step of the window, fills it in later.
        Control& c = add(Kind::Label, name, in, QString(), l, t, w, 315);
        c.bordered = true;
        return c;
    }
    // The default height of 315 is one line. A box that takes several lines gets multiLine from
    // the caller, and a taller h only where the page has room for it, as for txtInpRefExpr with
    // 1080.
    Control& text(const props::ControlId& name, const props::ControlId& in, int l, int t, int w,
                  int maxLength, int h = 315) {
        Control& c = add(Kind::TextBox, name, in, QString(), l, t, w, h);
        c.maxLength = maxLength;
        return c;
    }
    // The width covers the box and its caption together, so a long caption needs a larger w than
    // the default 3600, and a check box beside another input needs a smaller one.
    Control& check(const props::ControlId& name, const props::ControlId& in, const QString& caption, int l,
                   int t, int w = 3600) {
        return add(Kind::CheckBox, name, in, caption, l, t, w, 285);
    }
    Control& option(const props::ControlId& name, const props::ControlId& in, const QString& caption, int l,
                    int t, int w = 3480) {
        return add(Kind::Option, name, in, caption, l, t, w, 285);
    }
    // The list is declared without items. Rows that copy back from a list read the data of the
    // chosen item, not its visible text.
    Control& list(const props::ControlId& name, const props::ControlId& in, int l, int t, int w = 2400) {
        return add(Kind::List, name, in, QString(), l, t, w, 315);
    }
    Control& button(const props::ControlId& name, const props::ControlId& in, const QString& caption, int l,
                    int t, int w = 1140, int h = 360) {
        return add(Kind::Button, name, in, caption, l, t, w, h);
    }
    // Fixed at 225 by 315 to match the height of a text box. It is placed 30 to the right of its
    // box: a box at 2400 with width 2400 ends at 4800, so the button goes to 4830. Widening a box
    // means moving its button as well.
    Control& zoom(const props::ControlId& name, const props::ControlId& in, int l, int t) {
        return add(Kind::ZoomButton, name, in, QString(), l, t, 225, 315);
    }
    // The caption decides the border: a frame with a caption is drawn as a group, one without is
    // only a container, such as the frames of the three modes and the icon preview.
    Control& frame(const props::ControlId& name, const props::ControlId& in, const QString& caption, int l,
                   int t, int w, int h) {
        Control& c = add(Kind::Frame, name, in, caption, l, t, w, h);
        c.bordered = !caption.isEmpty();
        return c;
    }
};

// The help context id and the own check of an input, given where the layout declares it.
Control& help(Control& c, qint32 helpId, bool (*check)(frm_Properties&, const props::ControlId&) = nullptr) {
    // It returns the same control, so a call can still set a field behind it, as with locked or
    // multiLine. Two inputs may share one check, because the check is told which control it runs
    // for; the domain's package and code do this.
    c.helpId = helpId;
    c.check = check;
    return c;
}

// A check box of a column of check boxes, with its help context id.
struct CheckRow {
    // The row holds no position. The loop that reads the table works out each top from the row's
    // index, so the order of the rows is both the order on screen and the tab order.
    props::ControlId name;
    const char* caption;
    qint32 helpId;
};

// The container of everything placed straight on the window: the mode frames, the tab strip, the
// pages and the bottom buttons.
const props::ControlId kWin{QString()};
const props::ControlId kForm = ctl::fraForm;
const props::ControlId kGroups = ctl::fraGroups;
const props::ControlId kPictures = ctl::fraPictures;

// Page numbers run from 1 to 7, while the indexed header labels of the same pages count from 0.
// Mixing the two puts a header on the wrong page.
props::ControlId page(int n) {
    return ctl::fraProperties(n);
}

// The only mode frame that is not at the top of the window: it starts at 6300, just below the
// bottom buttons, which end at 5925 + 360 = 6285. Like the other mode frames it starts hidden.
void formFrame(Builder& b) {
    b.frame(kForm, kWin, QString(), 100, 6300, 7995, 1755).visible = false;
    b.label(ctl::lblFormDesc, kForm, QStringLiteral("qzlmd140.desc"), 120, 150, 1800);
    b.value(ctl::lblSessionDescText, kForm, 2040, 120, 5700);
    help(b.check(ctl::chkSingleOcc, kForm, QStringLiteral("qzprop.inso"), 120, 600), 970);
    help(b.check(ctl::chkMultiOcc, kForm, QStringLiteral("qzprop.inmo"), 120, 960), 980);
    // Whether the two page boxes and the rich view box can be used depends on the record:
    // groupRows enables chkNewPage for a group in single occurrence, and chkNewPageMO and
    // chkRichView for one in multi occurrence.
    help(b.check(ctl::chkNewPage, kForm, QStringLiteral("qzprop.wdth"), 3960, 600, 3800), 990);
    help(b.check(ctl::chkNewPageMO, kForm, QStringLiteral("qzprop.wdthmo"), 3960, 960, 3800), 990);
    help(b.check(ctl::chkRichView, kForm, QStringLiteral("qzprop.rivw"), 120, 1320), 995);
}

// Takes the same rectangle as the tab strip, 100, 100, 7995, 5745, so only one of the two can be
// visible at a time. Controls in the inner frames are measured from the corner of their own frame,
// not from this one.
void groupFrame(Builder& b) {
    b.frame(kGroups, kWin, QString(), 100, 100, 7995, 5745).visible = false;
    b.label(ctl::lblLabelSearchGroups, kGroups, QStringLiteral("qzlmd140.lsst"), 120, 180);
    help(b.text(ctl::txtLabelSearchGroups, kGroups, 2400, 120, 3960, 0), 570, mVAL_CheckLabelSearchGroups);
    b.button(ctl::cmdLabelSearchGroups, kGroups, QStringLiteral("qzcmd.Search"), 6480, 100, 1200);
    b.label(ctl::lblGroupLabelCode, kGroups, QStringLiteral("qzlmd140.clab"), 120, 600);
    help(b.text(ctl::txtGroupLabelCode, kGroups, 2400, 540, 2400, 17), 520, mVAL_CheckGroupLabelCode);
    // The zoom buttons beside the three label codes (group, picture and field) carry
    // usableReadOnly; the other zoom buttons of the layout do not.
    b.zoom(ctl::cmdGroupLabelsZoom, kGroups, 4830, 540).usableReadOnly = true;
    const props::ControlId labels = ctl::fraGroupLabels;
    b.frame(labels, kGroups, QStringLiteral("qzlmd140.desc"), 120, 1020, 7755, 1080);
    b.label(ctl::lblGroupFrameDesc, labels, QStringLiteral("qzlmd308.framlabl"), 120, 330);
    help(b.value(ctl::lblGroupFrameDescText, labels, 2280, 300, 5355), 500);
    b.label(ctl::lblGroupTabDesc, labels, QStringLiteral("qzlmd308.tablabl"), 120, 690);
    help(b.value(ctl::lblGroupTabDescText, labels, 2280, 660, 5355), 600);
    const props::ControlId alignment = ctl::fraGroupAlignment;
    // The three options stand for the sign of one number: groupRows picks the option from
    // lAlignmentGroupId, and the copy-back asks the window for the number again.
    b.frame(alignment, kGroups, QStringLiteral("qzprop.algr"), 120, 2220, 3780, 1320);
    help(b.option(ctl::optGroupAlignmentDef, alignment, QStringLiteral("qzlmd315.alidef"), 120, 300), 430);
    help(b.option(ctl::optGroupAlignmentEqu, alignment, QStringLiteral("qzlmd315.aliequ"), 120, 630), 440);
    help(b.option(ctl::optGroupAlignmentSpec, alignment, QStringLiteral("qzlmd315.alispec"), 120, 960), 510);
    const props::ControlId options = ctl::fraGroupOptions;
    b.frame(options, kGroups, QStringLiteral("qzprop.opti"), 4020, 2220, 3855, 2340);
    // Six rows in steps of 330 put the last one at 300 + 5 * 330 = 1950, ending at 2235 within the
    // frame's 2340. A seventh would end at 2565, so the frame would have to grow first.
    const CheckRow checks[] = {
        {ctl::chkGroupInSingleOcc, "qzprop.inso", 460}, {ctl::chkGroupInMultiOcc, "qzprop.inmo", 550},
        {ctl::chkShowGroupBox, "qzprop.fram", 580},     {ctl::chkCheckOnBox, "qzprop.cong", 470},
        {ctl::chkGrpBeside, "qzprop.besi", 530},        {ctl::chkRepeatingGroup, "qzprop.repe", 560}};
    int top = 300;
    for (const CheckRow& row : checks) {
        help(b.check(row.name, options, QString::fromLatin1(row.caption), 120, top, 3600), row.helpId);
        top += 330;
    }
    b.label(ctl::lblGroupCols, kGroups, QStringLiteral("qzprop.cols"), 120, 3720);
    // One character is enough because widths above 100 are shown less 100: 102 appears as 2.
    help(b.text(ctl::txtGroupCols, kGroups, 2400, 3660, 480, 1), 590, mVAL_CheckGroupCols);
    b.label(ctl::lblGroupNr, kGroups, QStringLiteral("qzprop.grpi"), 120, 4140);
    // Locked because the number is only shown: it is the window's current index plus 1, and its
    // row in groupRows has no place in the copy-back.
    help(b.text(ctl::txtFormNr, kGroups, 2400, 4080, 480, 0), 490).locked = true;
}

// Inputs of a picture field. The ones given a help id all share 850, unlike the field pages, where
// nearly every input has its own topic.
void pictureFrame(Builder& b) {
    b.frame(kPictures, kWin, QString(), 120, 100, 7995, 4600).visible = false;
    // The indexed field name labels 0 to 6 belong to the seven pages, so this frame continues with
    // 7 and 8.
    b.label(ctl::lblFieldName(7), kPictures, QStringLiteral("qzprop.fldn"), 120, 180);
    help(b.text(ctl::txtFieldNamePict, kPictures, 2400, 120, 2400, 17), 850, mVAL_CheckFieldNamePict);
    b.label(ctl::lblFieldName(8), kPictures, QStringLiteral("qzprop.icon"), 120, 600);
    help(b.text(ctl::txtIcon, kPictures, 2400, 540, 2400, 17), 850, mVAL_CheckIcon);
    b.zoom(ctl::cmdIconZoom, kPictures, 4830, 540);
    const props::ControlId preview = ctl::fraIconPreview;
    // The preview frame has no caption and so no border. The image inside fills it completely and
    // draws the border itself; resize the two together.
    b.frame(preview, kPictures, QString(), 5400, 120, 2400, 1200);
    Control& image = b.add(Kind::Image, ctl::imgIcon, preview, QString(), 0, 0, 2400, 1200);
    image.bordered = true;
    help(b.check(ctl::chkSingleOccPict, kPictures, QStringLiteral("qzprop.inso"), 120, 1020, 5000), 850);
    help(b.check(ctl::chkMultiOccPict, kPictures, QStringLiteral("qzprop.inmo"), 120, 1350, 5000), 850);
    help(b.check(ctl::chkImmediateBehindPict, kPictures, QStringLiteral("qzprop.behi"), 120, 1680, 5000),
         850);
    const props::ControlId label = ctl::fraLabelPict;
    b.frame(label, kPictures, QStringLiteral("qztab.label"), 120, 2100, 7755, 2400);
    b.label(ctl::lblLabelSearchPict, label, QStringLiteral("qzlmd140.lsst"), 120, 330);
    help(b.text(ctl::txtLabelSearchPict, label, 2280, 270, 3840, 0), 850);
    b.button(ctl::cmdLabelSearchPict, label, QStringLiteral("qzcmd.Search"), 6240, 250, 1200);
    b.label(ctl::lblLabelCodePict, label, QStringLiteral("qzlmd140.clab"), 120, 750);
    help(b.text(ctl::txtLabelCodePict, label, 2280, 690, 2400, 17), 850, mVAL_CheckLabelCodePict);
    b.zoom(ctl::cmdLabelsZoomPict, label, 4710, 690).usableReadOnly = true;
    b.label(ctl::lblLabelLenPict, label, QStringLiteral("qzprop.llso"), 120, 1170);
    help(b.text(ctl::txtLabelLenPict, label, 2280, 1110, 600, 3), 850, mVAL_CheckLabelLenPict);
    b.label(ctl::lblLabelHghtPict, label, QStringLiteral("qzprop.lhso"), 3120, 1170, 2040);
    help(b.text(ctl::txtLabelHghtPict, label, 5280, 1110, 600, 3), 850, mVAL_CheckLabelHghtPict);
    b.label(ctl::lblLabelDescPict, label, QStringLiteral("qzlmd140.desc"), 120, 1590);
    // One description serves both occurrences: the picture rows copy this caption into the single
    // and the multi occurrence description of the record.
    b.value(ctl::lblLabelDescTextPict, label, 2280, 1530, 5355);
    b.label(ctl::lblLabelPosPict, label, QStringLiteral("qzprop.lpos"), 120, 2010);
    help(b.list(ctl::cboLabelPosPict, label, 2280, 1950), 850);
    b.button(ctl::cmdDummyStretchCursor, kPictures, QString(), 0, 0, 225, 225).visible = false;
    b.button(ctl::cmdDummyUnstretchCursor, kPictures, QString(), 0, 0, 225, 225).visible = false;
}

// The field name and element shown read-only on top of pages 2 to 7.
void pageHeader(Builder& b, int n) {
    // Turns the page number into the index of the header labels: page 2 uses lblFieldName(1) and
    // lblElement(1). Index 0 belongs to the general page, which has typed inputs in that place and
    // builds its own header.
    const int k = n - 1;
    b.label(ctl::lblFieldName(k), page(n), QStringLiteral("qzprop.fldn"), 120, 150, 1800);
    b.value(ctl::lblFieldNameText(k), page(n), 2040, 120, 2760);
    b.label(ctl::lblElement(k), page(n), QStringLiteral("qzprop.elem"), 5040, 150, 1200);
    b.value(ctl::lblElementText(k), page(n), 6360, 120, 1080);
}

// The page on which name and element are typed; pages 2 to 7 only repeat them in labels. A change
// to these inputs therefore has to reach those labels too, which for the element is done by
// setElementLabels.
void generalPage(Builder& b) {
    const props::ControlId p = page(1);
    b.label(ctl::lblFieldName(0), p, QStringLiteral("qzprop.fldn"), 120, 180);
    help(b.text(ctl::txtFieldName, p, 2400, 120, 2400, 17), 370, mVAL_CheckFieldName);
    b.zoom(ctl::cmdFieldNameZoom, p, 4830, 120);
    b.label(ctl::lblElement(0), p, QStringLiteral("qzprop.elem"), 5280, 180, 1200);
    // Starts with element 1 until a record is shown. Three characters also hold the -1 that
    // showElement puts here for a multi-currency field.
    help(b.text(ctl::txtElement, p, 6600, 120, 600, 3), 360, mVAL_CheckElement).text = QStringLiteral("1");
    b.label(ctl::lblFieldType, p, QStringLiteral("qzprop.ftyp"), 120, 600);
    help(b.list(ctl::cboFieldType, p, 2400, 540), 380);
    help(b.check(ctl::chkNoControl, p, QStringLiteral("qzlmd308.lab.only"), 5280, 555, 2400), 410);
    b.label(ctl::lblDomainPackage, p, QStringLiteral("qzprop.cdom"), 120, 1020);
    // The domain is typed in two boxes, a package of up to 2 and a code of up to 12 characters.
    // Both have the same help topic and the same check.
    help(b.text(ctl::txtDomainPackage, p, 2400, 960, 480, 2), 350, mVAL_CheckDomain);
    help(b.text(ctl::txtDomainCode, p, 2940, 960, 1860, 12), 350, mVAL_CheckDomain);
    b.zoom(ctl::cmdDomainZoom, p, 4830, 960);
    b.label(ctl::lblDataType, p, QStringLiteral("qzprop.type"), 120, 1440);
    b.value(ctl::lblDataTypeText, p, 2400, 1380, 3600);
    help(b.check(ctl::chkMandatoryInput, p, QStringLiteral("qzprop.mand"), 120, 1830), 400);
    const props::ControlId def = ctl::fraDefault;
    b.frame(def, p, QStringLiteral("qzprop.defa"), 120, 2220, 7560, 2520);
    b.label(ctl::lblTableDefault, def, QStringLiteral("qzprop.tablefld"), 120, 330);
    // Holds the default that comes from the table. It has a help topic but no check, as nothing
    // can be typed into it.
    help(b.value(ctl::lblTableDefaultVal, def, 2280, 300, 5160), 390);
    help(b.check(ctl::chkDefault, def, QStringLiteral("qzprop.form"), 120, 750, 2040), 390);
    // The combo box of an enumeration default covers the text box exactly.
    help(b.text(ctl::txtDefaultValue, def, 2280, 720, 5160, 65), 411, mVAL_CheckDefaultValue).multiLine =
        true;
    // The rectangle is written out a second time, so a change to the position or size of
    // txtDefaultValue has to be repeated here. The combo box follows the text box directly and so
    // takes the next place in the tab order.
    b.add(Kind::Combo, ctl::cboDefaultValue, def, QString(), 2280, 720, 5160, 315);
}

// The label code and search stand on the page itself because they hold for both occurrences;
// length, height and description are kept per occurrence in the two frames below. The label
// position exists only in the first of them.
void labelPage(Builder& b) {
    const props::ControlId p = page(2);
    pageHeader(b, 2);
    b.label(ctl::lblLabelSearchString, p, QStringLiteral("qzlmd140.lsst"), 120, 660);
    help(b.text(ctl::txtLabelSearchString, p, 2400, 600, 3840, 0), 720, mVAL_CheckLabelSearchString);
    b.button(ctl::cmdLabelSearch, p, QStringLiteral("qzcmd.Search"), 6360, 580, 1200);
    b.label(ctl::lblLabelCode, p, QStringLiteral("qzlmd140.clab"), 120, 1080);
    help(b.text(ctl::txtLabelCode, p, 2400, 1020, 2400, 17), 670, mVAL_CheckLabelCode);
    b.zoom(ctl::cmdLabelsZoom, p, 4830, 1020).usableReadOnly = true;
    const props::ControlId so = ctl::fraLabelSO;
    b.frame(so, p, QStringLiteral("qzprop.inso"), 120, 1500, 7560, 1560);
    b.label(ctl::lblLabelLengthSO, so, QStringLiteral("qzprop.llso"), 120, 360, 2040);
    help(b.text(ctl::txtLabelLengthSO, so, 2280, 300, 600, 3), 680, mVAL_CheckLabelLengthSO);
    b.label(ctl::lblLabelHeightSO, so, QStringLiteral("qzprop.lhso"), 3240, 360, 2040);
    help(b.text(ctl::txtLabelHeightSO, so, 5400, 300, 600, 3), 650, mVAL_CheckLabelHeightSO);
    b.label(ctl::lblLabelDescSO, so, QStringLiteral("qzlmd140.desc"), 120, 780, 2040);
    b.value(ctl::lblLabelDescSOText, so, 2280, 720, 5160);
    b.label(ctl::lblLabelPosition, so, QStringLiteral("qzprop.lpos"), 120, 1200, 2040);
    help(b.list(ctl::cboLabelPosition, so, 2280, 1140), 710, mVAL_CheckLabelPosition);
    const props::ControlId mo = ctl::fraLabelMO;
    b.frame(mo, p, QStringLiteral("qzprop.inmo"), 120, 3180, 7560, 1560);
    // While this is ticked, the multi occurrence length is saved as 999 and the box beside it
    // shows the display length instead, so the number seen there is not the number stored.
    help(b.check(ctl::chkLinkLabLenToDispLen, mo, QStringLiteral("qzprop.llfl"), 120, 300, 7200), 700);
    b.label(ctl::lblLabelLengthMO, mo, QStringLiteral("qzprop.llmo"), 120, 750, 2040);
    help(b.text(ctl::txtLabelLengthMO, mo, 2280, 690, 600, 3), 690, mVAL_CheckLabelLengthMO);
    b.label(ctl::lblLabelHeightMO, mo, QStringLiteral("qzprop.lhmo"), 3240, 750, 2040);
    help(b.text(ctl::txtLabelHeightMO, mo, 5400, 690, 600, 3), 660, mVAL_CheckLabelHeightMO);
    b.label(ctl::lblLabelDescMO, mo, QStringLiteral("qzlmd140.desc"), 120, 1170, 2040);
    b.value(ctl::lblLabelDescMOText, mo, 2280, 1110, 5160);
}

// The boxes are stacked from a table and the linked value list is placed by hand underneath. Some
// of them depend on the form: fieldRows limits the grid and view field boxes on a form of one
// view.
void dataPage(Builder& b) {
    const props::ControlId p = page(3);
    pageHeader(b, 3);
    // Seven rows in steps of 360 put the last one at 600 + 6 * 360 = 2760, ending at 3045. An
    // eighth would reach from 3120 to 3405 and run into the label at 3300.
    const CheckRow checks[] = {{ctl::chkFieldInSingleOcc, "qzprop.inso", 900},
                               {ctl::chkFieldInMultiOcc, "qzprop.inmo", 940},
                               {ctl::chkGrid, "qzprop.grid", 930},
                               {ctl::chkViewField, "qzprop.viewfld", 950},
                               {ctl::chkOccIndependent, "qzprop.ocin", 955},
                               {ctl::chkDependent, "qzprop.depe", 890},
                               {ctl::chkImmediateBehind, "qzprop.behi", 880}};
    int top = 600;
    for (const CheckRow& row : checks) {
        help(b.check(row.name, p, QString::fromLatin1(row.caption), 120, top, 5000), row.helpId);
        top += 360;
    }
    b.label(ctl::lblLinkedValue, p, QStringLiteral("qzprop.cnst"), 120, 3300);
    help(b.list(ctl::cboLinkedValue, p, 2400, 3240, 3600), 870);
}

// Input length, display length and display format each have a box that links them to the domain,
// standing in the same frame as the text it governs.
void displayPage(Builder& b) {
    const props::ControlId p = page(4);
    pageHeader(b, 4);
    b.label(ctl::lblMinInpLength, p, QStringLiteral("qzprop.mini"), 120, 660);
    help(b.text(ctl::txtMinInpLength, p, 2400, 600, 600, 3), 320, mVAL_CheckMinInpLength);
    const props::ControlId maxInp = ctl::fraMaxInpLen;
    b.frame(maxInp, p, QStringLiteral("qzlmd301.maxi1"), 120, 1080, 3720, 960);
    help(b.check(ctl::chkLinkMaxInpLenToDomain, maxInp, QStringLiteral("qzlmd301.link"), 120, 390, 2400),
         230);
    help(b.text(ctl::txtMaxInpLen, maxInp, 2640, 360, 600, 3), 320, mVAL_CheckMaxInpLen);
    const props::ControlId maxDisp = ctl::fraMaxDispLen;
    // The two length frames share the row: the first ends at 120 + 3720 = 3840, the second starts
    // 120 further on and ends at 7680, level with the format frame below.
    b.frame(maxDisp, p, QStringLiteral("qzlmd301.maxd1"), 3960, 1080, 3720, 960);
    help(b.check(ctl::chkLinkMaxDisplLenToDomain, maxDisp, QStringLiteral("qzlmd301.link"), 120, 390, 2400),
         240);
    help(b.text(ctl::txtMaxDispLen, maxDisp, 2640, 360, 600, 3), 310, mVAL_CheckMaxDispLen);
    b.label(ctl::lblDispHeight, p, QStringLiteral("qzprop.hght"), 120, 2280);
    help(b.text(ctl::txtDispHeight, p, 2400, 2220, 600, 3), 280);
    const props::ControlId format = ctl::fraDisplayFormat;
    b.frame(format, p, QStringLiteral("qzprop.difo"), 120, 2700, 7560, 960);
    help(b.check(ctl::chkLinkDisplFormatToDomain, format, QStringLiteral("qzlmd301.link"), 120, 390, 2040),
         250);
    help(b.text(ctl::txtDisplayFormat, format, 2280, 360, 5160, 30), 270, mVAL_CheckDisplayFormat);
    b.label(ctl::lblDataALi, p, QStringLiteral("qzprop.adju"), 120, 3900);
    help(b.list(ctl::cboDataAli, p, 2400, 3840), 260);
}

// Settings that fit no other page. Positions are given one by one here, so a new line means
// shifting the ones below it by hand.
void miscPage(Builder& b) {
    const props::ControlId p = page(5);
    pageHeader(b, 5);
    b.label(ctl::lblLangUnitExpr, p, QStringLiteral("qzprop.dcex"), 120, 660);
    help(b.text(ctl::txtLangUnitExpr, p, 2400, 600, 3000, 20), 790, mVAL_CheckLangUnitExpr);
    b.label(ctl::lblInpRefExpr, p, QStringLiteral("qzprop.inpc"), 120, 1080);
    // The tallest text box of the layout: from 1020 with height 1080 it ends at 2100, which is why
    // the next line starts only at 2220.
    help(b.text(ctl::txtInpRefExpr, p, 2400, 1020, 5160, 65, 1080), 780, mVAL_CheckInpRefExpr).multiLine =
        true;
    b.label(ctl::lblStartPosOfString, p, QStringLiteral("qzprop.sttp"), 120, 2280);
    help(b.text(ctl::txtStartPosOfString, p, 2400, 2220, 600, 3), 820, mVAL_CheckStartPosOfString);
    b.label(ctl::lblMessage, p, QStringLiteral("qzprop.cmes"), 120, 2700);
    help(b.text(ctl::txtMessage, p, 2400, 2640, 1860, 12), 800, mVAL_CheckMessage);
    b.zoom(ctl::cmdMessageZoom, p, 4290, 2640);
    // The box is disabled, so the user cannot tick it; showFieldDocumentation sets what it shows,
    // and it is not copied back. Its text is the separate label to the right, which leaves the
    // caption empty and the width at 300.
    help(b.check(ctl::chkDocu, p, QString(), 120, 3150, 300), 840).enabled = false;
    b.label(ctl::lblDocu, p, QStringLiteral("qzlmd308.docu"), 480, 3165, 1800);
    b.button(ctl::cmdDocuText, p, QStringLiteral("qzcmd.text"), 2400, 3090, 1200);
    help(b.check(ctl::chkEchoField, p, QStringLiteral("qzprop.echo"), 120, 3600), 740);
    help(b.check(ctl::chkSyncField, p, QStringLiteral("qzprop.sync"), 120, 3960), 830);
    help(b.check(ctl::chkMultiCurrency, p, QStringLiteral("qzprop.mcur"), 120, 4320), 810);
}

// Describes the zoom of a field: its kind, its target, the field it returns, an index and a search
// field. The zoom buttons open choices for the target, the return field and the search field.
void zoomPage(Builder& b) {
    const props::ControlId p = page(6);
    pageHeader(b, 6);
    b.label(ctl::lblFieldZoom, p, QStringLiteral("qzprop.zoom"), 120, 660);
    help(b.list(ctl::cboFieldZoom, p, 2400, 600), 1060);
    b.label(ctl::lblFieldZoomTo, p, QStringLiteral("qzprop.zoomto"), 120, 1080);
    help(b.text(ctl::txtFieldZoomTo, p, 2400, 1020, 1860, 13), 1070, mVAL_CheckFieldZoomTo);
    b.zoom(ctl::cmdZoomFieldZoom, p, 4290, 1020);
    // Nobody sees or types into this box, but it must stay in the layout: fieldRows puts
    // sZoomToParallelMenus into it on showing and reads the value back from it on saving.
    Control& menus = b.text(ctl::txtZoomToParallelMenus, p, 4680, 1020, 480, 0);
    menus.visible = false;
    menus.enabled = false;
    b.label(ctl::lblZoomReturnField, p, QStringLiteral("qzprop.zret"), 120, 1500);
    help(b.text(ctl::txtZoomReturnField, p, 2400, 1440, 2400, 17), 1040, mVAL_CheckZoomReturnField);
    b.zoom(ctl::cmdZoomSessionTable, p, 4830, 1440);
    b.label(ctl::lblZoomInd, p, QStringLiteral("qzprop.zind"), 120, 1920);
    help(b.text(ctl::txtZoomInd, p, 2400, 1860, 600, 0), 1050);
    b.label(ctl::lblSearchDesc, p, QStringLiteral("qzprop.srch"), 120, 2340);
    help(b.text(ctl::txtSearchDesc, p, 2400, 2280, 2400, 17), 1010, mVAL_CheckSearchDesc);
    b.zoom(ctl::cmdZoomSearchDesc, p, 4830, 2280);
}

// Two sets of options, one for enumerations and one for strings. The data type decides which set
// is filled on showing, and both end up in the same member, lControl.
void appearancePage(Builder& b) {
    const props::ControlId p = page(7);
    pageHeader(b, 7);
    const props::ControlId enums = ctl::fraEnumType;
    b.frame(enums, p, QStringLiteral("qzprop.enum"), 120, 600, 7560, 1440);
    help(b.option(ctl::optCheckbox, enums, QStringLiteral("qzprop.ctrl1"), 120, 300, 3000), 130);
    help(b.option(ctl::optListbox, enums, QStringLiteral("qzprop.ctrl2"), 120, 630, 3000), 160);
    help(b.option(ctl::optOptionset, enums, QStringLiteral("qzprop.ctrl3"), 120, 960, 3000), 210);
    b.label(ctl::lblYesValue, enums, QStringLiteral("qzprop.yval"), 3360, 330, 1440);
    help(b.list(ctl::cboYesValue, enums, 4920, 270), 140);
    help(b.check(ctl::chkAutoEnable, enums, QStringLiteral("qzlmd308.za_able"), 3360, 720, 3960), 120);
    const props::ControlId strings = ctl::fraStringType;
    b.frame(strings, p, QStringLiteral("qzprop.str"), 120, 2160, 7560, 1320);
    help(b.option(ctl::optStrNormal, strings, QStringLiteral("qzprop.ctrl4"), 120, 300), 200);
    // Shares its caption with optListbox above, so the two can only be told apart by control id,
    // never by text.
    help(b.option(ctl::optStrList, strings, QStringLiteral("qzprop.ctrl2"), 120, 630), 170);
    help(b.option(ctl::optStrCombo, strings, QStringLiteral("qzprop.ctrl5"), 120, 960), 150);
    help(b.check(ctl::chkSegmented, p, QStringLiteral("qzprop.segm"), 120, 3660), 211);
}

}  // namespace

// Builds the whole list in one go: the three mode frames, the tab strip, the seven pages, the
// contents of the pages and last the buttons. Each container is added before the controls that
// stand in it.
std::vector<Control> gPROP_Layout() {
    Builder b;
    formFrame(b);
    groupFrame(b);
    pictureFrame(b);
    // The reference is only good until the next add, so the visibility, items and index of the
    // strip are all set before the loop below adds the pages.
    Control& tabs = b.add(Kind::TabStrip, ctl::tabProperties, kWin, QString(), 100, 100, 7995, 5745);
    tabs.visible = false;
    // One caption per page, in page order: the first belongs to page(1), the seventh to page(7). A
    // new tab needs a caption here, one more turn of the loop below and a function that fills the
    // page.
    for (const char* caption : {"qztab.general", "qztab.label", "qztab.data", "qztab.display", "qztab.misc",
                                "qztab.zoom", "qztab.appe"})
        tabs.items.append(ListItem{QString::fromLatin1(caption), 0});
    tabs.listIndex = 0;
    // The pages belong to the window and not to the tab strip, so their rectangles are measured
    // from the window's corner. They all lie on top of each other inside the strip: the lowest
    // edge is 600 + 5085 = 5685, against 5845 for the strip.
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
    // The captions of the two arrow buttons are the shown text itself, not label codes to be
    // replaced. Both stay narrow at 420, while the buttons after them use the default width of
    // 1140.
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

// Writes plain digits without group separators, so 1200 stays "1200" and the text can be read back
// as a number.
QString decimal(qint64 value) {
    return QString::number(value);
}

// The option that stands for a value: the first whose condition holds, else the last.
const props::ControlId& oneOf(bool first, const props::ControlId& a, bool second, const props::ControlId& b,
                              const props::ControlId& otherwise) {
    // Returns one of its own arguments by reference, so use the result within the same expression.
    // Both conditions are evaluated before the call: with lControl 8, the test for 7 fails, the
    // test for 8 holds and the second control is returned.
    return first ? a : second ? b : otherwise;
}

// A label without a code and without a typed length has length 0 and height 1.
bool noLabel(const QString& length, const QString& code) {
    // Both conditions must hold: a length of 5 without a code still counts as a label, as does a
    // code without a length. A code of blanks only counts as empty.
    return mVAL_lValue(length) < 1 && code.trimmed().isEmpty();
}

}  // namespace

// Rows for the form and group modes, which share one record type. A row that has both a conversion
// and a show step is displayed by the step and copied back by the conversion; a value function
// replaces the conversion on the way back. Save numbers must stay unique within a mode: form uses
// 1 to 6, group 1 to 11. The named fields of a row have to follow the order in which Binding
// declares them, or the row does not compile.
std::vector<props::Binding<GroupDefinition>> PropertyBindings::groupRows() {
    // The search text belongs to no record, so it is emptied whenever a group is shown; otherwise
    // the text typed for the previous group would remain.
    const auto clear = [](W& w, const G&) { w.setText(ctl::txtLabelSearchGroups, QString()); };
    // The sign picks the option: -1 selects the default, 0 the equal and 3 the special alignment.
    // The number itself cannot be seen in the options, so the copy-back gets it from the window.
    const auto alignment = [](W& w, const G& g) {
        w.setValue(oneOf(g.lAlignmentGroupId < 0, ctl::optGroupAlignmentDef, g.lAlignmentGroupId == 0,
                         ctl::optGroupAlignmentEqu, ctl::optGroupAlignmentSpec),
                   1);
    };
    // The typed digit is the width: no 100 is added back for a width shown minus 100.
    const auto columns = [](W& w, const G& g) {
        // 103 is shown as 3 and 2 stays 2. The limit is above 100, so exactly 100 is not reduced.
        w.setText(ctl::txtGroupCols, decimal(g.iGroupWidth > 100 ? g.iGroupWidth - 100 : g.iGroupWidth));
    };
    // Gets the label texts only when there is a code but no frame description yet, so texts kept
    // in the record are not fetched again. It reads the controls rather than the record, and so
    // has to be the last group row, after the code and the description have been shown.
    const auto labelData = [](W& w, const G&) {
        if (!w.text(ctl::txtGroupLabelCode).isEmpty() && w.text(ctl::lblGroupFrameDescText).isEmpty())
            w.mlGetGroupLabelData();
    };
    // The enabling steps of the form rows read the record and not the other check boxes, so they
    // do not depend on which row is shown first. Rows without a save number, such as the session
    // description taken from a global, are display only.
    return {
        // form
        {.mode = Mode::Form,
         .control = ctl::chkSingleOcc,
         .member = &G::bGroupInSingleOcc,
         .conv = Conv::Tick,
         .save = 1},
        {.mode = Mode::Form,
         .control = ctl::chkMultiOcc,
         .member = &G::bGroupInMultiOcc,
         .conv = Conv::Tick,
         .save = 2},
        {.mode = Mode::Form,
         .control = ctl::chkRichView,
         .member = &G::bRichView,
         .conv = Conv::Tick,
         .before = [](W& w, const G& g) { w.setEnabled(ctl::chkRichView, g.bGroupInMultiOcc); },
         .save = 3},
        {.mode = Mode::Form,
         .control = ctl::chkNewPage,
         .member = &G::bNewPage,
         .conv = Conv::Tick,
         .before = [](W& w, const G& g) { w.setEnabled(ctl::chkNewPage, g.bGroupInSingleOcc); },
         .save = 4},
        {.mode = Mode::Form,
         .control = ctl::chkNewPageMO,
         .member = &G::bNewPageMO,
         .conv = Conv::Tick,
         .before = [](W& w, const G& g) { w.setEnabled(ctl::chkNewPageMO, g.bGroupInMultiOcc); },
         .save = 5},
        {.mode = Mode::Form,
         .control = ctl::txtGroupCols,
         .member = &G::iGroupWidth,
         .conv = Conv::Text,
         .save = 6},
        {.mode = Mode::Form,
         .control = ctl::lblSessionDescText,
         .show = [](W& w, const G&) { w.setCaption(ctl::lblSessionDescText, gsFormDescription); }},
        // group
        {.mode = Mode::Group, .control = ctl::txtLabelSearchGroups, .show = clear},
        {.mode = Mode::Group,
         .control = ctl::txtGroupLabelCode,
         .member = &G::sLabelCode,
         .conv = Conv::Text,
         .save = 1},
        {.mode = Mode::Group,
         .control = ctl::optGroupAlignmentDef,
         .member = &G::lAlignmentGroupId,
         .show = alignment,
         .save = 2,
         .value = [](W& w, const G&) -> std::optional<NewValue> {
             // The value comes from the three options together, so this one row stands for all of
             // them; the other two options need no rows of their own.
             return qint64(w.mlGetAlignmentGroupId());
         }},
        {.mode = Mode::Group,
         .control = ctl::chkShowGroupBox,
         .member = &G::bShowGroupBox,
         .conv = Conv::Tick,
         .save = 3},
        {.mode = Mode::Group,
         .control = ctl::chkCheckOnBox,
         .member = &G::bCheckOnGroupBox,
         .conv = Conv::Tick,
         .before = [](W& w, const G& g) { w.setEnabled(ctl::chkCheckOnBox, g.bShowGroupBox); },
         .save = 8},
        {.mode = Mode::Group,
         .control = ctl::chkGrpBeside,
         .member = &G::bPlaceBeside,
         .conv = Conv::Tick,
         .save = 4},
        {.mode = Mode::Group,
         .control = ctl::chkRepeatingGroup,
         .member = &G::bRepeatingGroup,
         .conv = Conv::Tick,
         .save = 5},
        {.mode = Mode::Group,
         .control = ctl::chkGroupInSingleOcc,
         .member = &G::bGroupInSingleOcc,
         .conv = Conv::Tick,
         .save = 6},
        {.mode = Mode::Group,
         .control = ctl::chkGroupInMultiOcc,
         .member = &G::bGroupInMultiOcc,
         .conv = Conv::Tick,
         .save = 7},
        {.mode = Mode::Group,
         .control = ctl::txtGroupCols,
         .member = &G::iGroupWidth,
         .conv = Conv::Text,
         .show = columns,
         .save = 9},
        {.mode = Mode::Group,
         .control = ctl::lblGroupFrameDescText,
         .member = &G::sFrameDesc,
         .conv = Conv::Caption,
         .save = 10},
        {.mode = Mode::Group,
         .control = ctl::lblGroupTabDescText,
         .member = &G::sTabDesc,
         .conv = Conv::Caption,
         .save = 11},
        {.mode = Mode::Group,
         .control = ctl::txtFormNr,
         .show = [](W& w, const G&) { w.setText(ctl::txtFormNr, decimal(w.mlCurIndex + 1)); }},
        {.mode = Mode::Group, .control = std::nullopt, .show = labelData},
    };
}

// Rows for the picture and field modes, which share one record type. Many steps read controls that
// earlier rows have filled, so a row can be moved only after checking what its step reads. Save
// numbers are separate from that order: pictures use 1 to 13 and fields 1 to 51, each once.
std::vector<props::Binding<FieldDefinition>> PropertyBindings::fieldRows() {
    // --- picture
    const auto labelLength = [](W& w, const F&) -> std::optional<NewValue> {
        // The result is either a number or the typed text, which is left for the copy-back to
        // convert. With no length and no code it is 0; with "20" typed it is that text. The single
        // and multi occurrence rows both use this function, so the two lengths always agree.
        if (noLabel(w.text(ctl::txtLabelLenPict), w.text(ctl::txtLabelCodePict))) return qint64(0);
        return w.text(ctl::txtLabelLenPict);
    };
    const auto labelHeight = [](W& w, const F&) -> std::optional<NewValue> {
        // Without a label the height becomes 1 whatever was typed: a 3 left in the height box is
        // dropped once both code and length are gone.
        if (noLabel(w.text(ctl::txtLabelLenPict), w.text(ctl::txtLabelCodePict))) return qint64(1);
        return w.text(ctl::txtLabelHghtPict);
    };
    // --- field
    const auto showElement = [](W& w, const F& f) {
        // A multi-currency field shows -1 and locks the box, whatever element the record holds.
        // The element labels on the other pages are refreshed from the text just set, so that call
        // has to come last.
        w.setText(ctl::txtElement, f.bMultiCurrency ? QStringLiteral("-1") : decimal(f.iElement));
        w.setEnabled(ctl::txtElement, !f.bMultiCurrency);
        w.setElementLabels(w.text(ctl::txtElement));
    };
    const auto stringControl = [](W& w, const F& f) {
        // The type is taken from what the window shows, not from the record. For types other than
        // 6 and 11 the string options stay untouched, because lControl then does not describe a
        // string control.
        const int16_t type = w.shownDataType();
        if (type != 6 && type != 11) return;
        // 7 selects the list, 8 the combo box, and every other number falls back to the normal
        // text box.
        w.setValue(
            oneOf(f.lControl == 7, ctl::optStrList, f.lControl == 8, ctl::optStrCombo, ctl::optStrNormal), 1);
    };
    const auto mandatory = [](W& w, const F& f) {
        // The table's demand counts only for a field that really comes from a table. It is shown
        // as a tick that cannot be removed, and the copy-back row leaves it out, so it does not
        // turn into the form's own setting.
        const bool tableMandatory = f.bIsTableField && f.bTableMandatory;
        w.tick(ctl::chkMandatoryInput, tableMandatory || f.bMandatoryInput);
        w.setEnabled(ctl::chkMandatoryInput, !tableMandatory);
    };
    // A linked MO label length is 999 and shows the display length.
    const auto multiOccLength = [](W& w, const F& f) {
        // Reads the display length from its box, so the row of txtMaxDispLen has to be shown
        // earlier. With a display length of 30 the record's 999 appears as 30 and a tick; on
        // saving, the tick turns it back into 999.
        if (f.iLabelLengthMO == 999) {
            w.tick(ctl::chkLinkLabLenToDispLen, true);
            w.setText(ctl::txtLabelLengthMO, w.text(ctl::txtMaxDispLen));
        } else {
            w.tick(ctl::chkLinkLabLenToDispLen, false);
            // The text is written after the tick is removed, so the record's own length is what
            // remains in the box even if the tick's change has touched it.
            w.setText(ctl::txtLabelLengthMO, decimal(f.iLabelLengthMO));
        }
    };
    // The same rule as for a picture, but only for single occurrence; multi occurrence has its own
    // function because of the link and the minimum length.
    const auto lengthSO = [](W& w, const F&) -> std::optional<NewValue> {
        if (noLabel(w.text(ctl::txtLabelLengthSO), w.text(ctl::txtLabelCode))) return qint64(0);
        return w.text(ctl::txtLabelLengthSO);
    };
    const auto heightSO = [](W& w, const F&) -> std::optional<NewValue> {
        // Tests the length and not the height: a typed height alone does not make a label, and is
        // then replaced by 1.
        if (noLabel(w.text(ctl::txtLabelLengthSO), w.text(ctl::txtLabelCode))) return qint64(1);
        return w.text(ctl::txtLabelHeightSO);
    };
    // A one-line MO label is never shorter than the field.
    const auto lengthMO = [](W& w, const F&) -> std::optional<NewValue> {
        // The cases are tested in a fixed order: no label, linked, no length, several lines, one
        // line. The first that holds decides, so a change in the order changes what is saved.
        const int typed = mVAL_lValue(w.text(ctl::txtLabelLengthMO));
        if (noLabel(w.text(ctl::txtLabelLengthMO), w.text(ctl::txtLabelCode))) return qint64(0);
        // The link wins over the number in the box, which at this point is only the display
        // length. Saving that number instead would cut the link.
        if (w.ticked(ctl::chkLinkLabLenToDispLen)) return qint64(999);
        // A label code with length 0 is kept at 0; without this line the minimum below would raise
        // it to the length of the field.
        if (typed == 0) return qint64(0);
        // From a height of 2 the label can wrap, so a typed 8 is kept even over a field of length
        // 12.
        if (mVAL_lValue(w.text(ctl::txtLabelHeightMO)) >= 2) return qint64(typed);
        // With one line and a field length of 12, a typed 8 becomes 12 and a typed 20 stays 20.
        return std::max<qint64>(w.mCalculateFieldLength(), typed);
    };
    const auto heightMO = [](W& w, const F&) -> std::optional<NewValue> {
        // Looks at the multi occurrence length, so a field may have a label in one occurrence and
        // none in the other, each with its own height.
        if (noLabel(w.text(ctl::txtLabelLengthMO), w.text(ctl::txtLabelCode))) return qint64(1);
        return w.text(ctl::txtLabelHeightMO);
    };
    // Some members appear in two rows. Where one row only shows, it has no save number, as with
    // the icon image next to the icon name; where one control feeds two members, as with the
    // picture label, the second row uses shownByAnotherRow so that nothing is displayed twice.
    return {
        // picture
        {.mode = Mode::Picture,
         .control = ctl::txtLabelSearchPict,
         .show = [](W& w, const F&) { w.setText(ctl::txtLabelSearchPict, QString()); }},
        {.mode = Mode::Picture,
         .control = ctl::imgIcon,
         .member = &F::sIconName,
         .show = [](W& w, const F& f) { w.loadIconPreview(f.sIconName.trimmed()); }},
        {.mode = Mode::Picture,
         .control = ctl::txtFieldNamePict,
         .member = &F::sFieldName,
         .conv = Conv::Text,
         .save = 1},
        {.mode = Mode::Picture,
         .control = ctl::txtIcon,
         .member = &F::sIconName,
         .conv = Conv::Text,
         .save = 7},
        {.mode = Mode::Picture,
         .control = ctl::chkSingleOccPict,
         .member = &F::bFieldInSingleOcc,
         .conv = Conv::Tick,
         .save = 4},
        {.mode = Mode::Picture,
         .control = ctl::chkMultiOccPict,
         .member = &F::bFieldInMultiOcc,
         .conv = Conv::Tick,
         .save = 5},
        {.mode = Mode::Picture,
         .control = ctl::chkImmediateBehindPict,
         .member = &F::bImmediateBehind,
         .conv = Conv::Tick,
         .save = 3},
        {.mode = Mode::Picture,
         .control = ctl::txtLabelCodePict,
         .member = &F::sLabelCode,
         .conv = Conv::Text,
         .save = 2},
        {.mode = Mode::Picture,
         .control = ctl::txtLabelLenPict,
         .member = &F::iLabelLengthSO,
         .conv = Conv::Text,
         .save = 8,
         .value = labelLength},
        {.mode = Mode::Picture,
         .control = ctl::txtLabelHghtPict,
         .member = &F::iLabelHeightSO,
         .conv = Conv::Text,
         .save = 9,
         .value = labelHeight},
        // A picture's MO label is its SO label.
        {.mode = Mode::Picture,
         .control = ctl::txtLabelLenPict,
         .member = &F::iLabelLengthMO,
         .show = shownByAnotherRow<F>,
         .save = 10,
         .value = labelLength},
        {.mode = Mode::Picture,
         .control = ctl::txtLabelHghtPict,
         .member = &F::iLabelHeightMO,
         .show = shownByAnotherRow<F>,
         .save = 11,
         .value = labelHeight},
        {.mode = Mode::Picture,
         .control = ctl::lblLabelDescTextPict,
         .member = &F::sLabelDescSO,
         .conv = Conv::Caption,
         .save = 12},
        {.mode = Mode::Picture,
         .control = ctl::lblLabelDescTextPict,
         .member = &F::sLabelDescMO,
         .conv = Conv::Caption,
         .show = shownByAnotherRow<F>,
         .save = 13},
        {.mode = Mode::Picture,
         .control = ctl::cboLabelPosPict,
         .member = &F::lLabelPosition,
         .conv = Conv::List,
         .save = 6},
        // field
        {.mode = Mode::Field,
         .control = ctl::txtFieldName,
         .member = &F::sFieldName,
         .conv = Conv::Text,
         .save = 1},
        {.mode = Mode::Field,
         .control = ctl::txtElement,
         .member = &F::iElement,
         .show = showElement,
         .save = 2,
         .value = [](W& w, const F&) -> std::optional<NewValue> {
             // Takes off the sign that marks a multi-currency field on screen: -1 is saved as
             // element 1, while 3 stays 3.
             return qint64(std::abs(mVAL_lValue(w.text(ctl::txtElement))));
         }},
        {.mode = Mode::Field,
         .control = ctl::txtLabelSearchString,
         .show = [](W& w, const F&) { w.setText(ctl::txtLabelSearchString, QString()); }},
        {.mode = Mode::Field,
         .control = ctl::txtDomainPackage,
         .member = &F::sDomainPackage,
         .conv = Conv::Text,
         .save = 3},
        {.mode = Mode::Field,
         .control = ctl::txtDomainCode,
         .member = &F::sDomainCode,
         .conv = Conv::Text,
         .save = 4},
        {.mode = Mode::Field,
         .control = ctl::cboFieldType,
         .member = &F::lFieldType,
         .conv = Conv::List,
         .save = 5},
        {.mode = Mode::Field,
         .control = ctl::lblTableDefaultVal,
         .member = &F::sTableDefault,
         .show =
             [](W& w, const F& f) {
                 // The stored default of an enumeration is shown by its description. The row has
                 // no save number, so the translated text cannot find its way into the record.
                 w.setCaption(ctl::lblTableDefaultVal, w.msGetEnumDesc(f.sTableDefault.trimmed()));
             }},
        {.mode = Mode::Field, .control = ctl::optStrNormal, .member = &F::lControl, .show = stringControl},
        {.mode = Mode::Field,
         .control = ctl::optCheckbox,
         .member = &F::lControl,
         .show =
             [](W& w, const F&) {
                 // Only type 7 uses the enumeration controls. The saving of lControl for both
                 // option sets is in this row, through mlControlType; the row of the string
                 // options has no save number, so the member is written only once.
                 if (w.shownDataType() == 7) w.showFieldEnumeration(7);
             },
         .save = 37,
         .value = [](W& w, const F&) -> std::optional<NewValue> { return qint64(w.mlControlType()); }},
        {.mode = Mode::Field,
         .control = ctl::cboYesValue,
         .member = &F::iYesValue,
         .show = shownByAnotherRow<F>,
         .save = 35,
         .value = [](W& w, const F&) -> std::optional<NewValue> {
             // Saves the number attached to the list item, since the visible text is only its
             // description.
             return qint64(w.miGetItemData(ctl::cboYesValue));
         }},
        {.mode = Mode::Field,
         .control = ctl::chkDefault,
         .member = &F::bDefault,
         .conv = Conv::Tick,
         .show = [](W& w, const F&) { w.showFieldDefault(w.shownDataType()); },
         .save = 14},
        {.mode = Mode::Field,
         .control = ctl::txtDefaultValue,
         .member = &F::sDefaultValue,
         .conv = Conv::Text,
         .show = shownByAnotherRow<F>,
         .save = 28},
        {.mode = Mode::Field,
         .control = ctl::chkNoControl,
         .show = [](W& w, const F& f) { w.tick(ctl::chkNoControl, f.sDomainPackage.isEmpty()); }},
        {.mode = Mode::Field,
         .control = std::nullopt,
         .show = [](W& w, const F&) { w.mSetLabelAlignEnum(); }},
        {.mode = Mode::Field,
         .control = ctl::txtLabelCode,
         .member = &F::sLabelCode,
         .conv = Conv::Text,
         .save = 20},
        {.mode = Mode::Field, .control = std::nullopt, .show = [](W& w, const F&) { w.mCheckOldField(); }},
        {.mode = Mode::Field,
         .control = ctl::txtDisplayFormat,
         .member = &F::sDisplayFormat,
         .conv = Conv::Text,
         .save = 6},
        {.mode = Mode::Field,
         .control = ctl::chkLinkDisplFormatToDomain,
         .member = &F::bLinkDisplFormatToDomain,
         .conv = Conv::Tick,
         .save = 7},
        {.mode = Mode::Field,
         .control = ctl::txtMinInpLength,
         .member = &F::iMinInpLen,
         .conv = Conv::Text,
         .save = 8},
        {.mode = Mode::Field,
         .control = ctl::txtMaxDispLen,
         .member = &F::iMaxDispLen,
         .conv = Conv::Text,
         .save = 9},
        {.mode = Mode::Field,
         .control = ctl::txtDispHeight,
         .member = &F::iFieldHeight,
         .conv = Conv::Text,
         .save = 38},
        {.mode = Mode::Field,
         .control = ctl::chkLinkMaxDisplLenToDomain,
         .member = &F::bLinkMaxDisplLenToDomain,
         .conv = Conv::Tick,
         .save = 10},
        {.mode = Mode::Field,
         .control = ctl::txtMaxInpLen,
         .member = &F::iMaxInpLen,
         .conv = Conv::Text,
         .save = 11},
        {.mode = Mode::Field,
         .control = ctl::chkLinkMaxInpLenToDomain,
         .member = &F::bLinkMaxInpLenToDomain,
         .conv = Conv::Tick,
         .save = 12},
        {.mode = Mode::Field,
         .control = ctl::txtStartPosOfString,
         .member = &F::iStartPosOfString,
         .conv = Conv::Text,
         .save = 13},
        // The field's length follows from its lengths and format.
        {.mode = Mode::Field,
         .control = std::nullopt,
         .member = &F::iFieldLength,
         .save = 17,
         .value = [](W& w, const F&) -> std::optional<NewValue> {
             // There is no control for this member: it is worked out from the window's current
             // entries at the moment of saving. The multi occurrence label uses the same
             // calculation as its minimum, so both follow the same inputs.
             return qint64(w.mCalculateFieldLength());
         }},
        {.mode = Mode::Field,
         .control = ctl::cboDataAli,
         .member = &F::iDataAli,
         .show = [](W& w, const F&) { w.showFieldDomain(); },
         .save = 40,
         .value = [](W& w, const F&) -> std::optional<NewValue> {
             // A disabled list means that no alignment applies, so 0 is saved even if an item is
             // still chosen in it.
             if (!w.enabled(ctl::cboDataAli)) return qint64(0);
             if (const std::optional<qint64> data = w.chosenItemData(ctl::cboDataAli)) return NewValue(*data);
             // With nothing chosen there is no new value, and the record keeps the alignment it
             // had instead of falling to 0.
             return std::nullopt;
         }},
        {.mode = Mode::Field,
         .control = ctl::cboLinkedValue,
         .member = &F::iLinkedConst,
         .show = shownByAnotherRow<F>,
         .save = 36,
         .value = [](W& w, const F&) -> std::optional<NewValue> {
             // As with the yes value, the item's number is saved and not its text. The list is
             // filled by the domain step of the row above, which has to run first.
             return qint64(w.miGetItemData(ctl::cboLinkedValue));
         }},
        {.mode = Mode::Field,
         .control = std::nullopt,
         .show = [](W& w, const F&) { w.showFieldMultiOccLabel(); }},
        {.mode = Mode::Field,
         .control = ctl::txtMessage,
         .member = &F::sMessage,
         .conv = Conv::Text,
         .save = 15},
        {.mode = Mode::Field,
         .control = ctl::chkEchoField,
         .member = &F::bEchoField,
         .conv = Conv::Tick,
         .save = 16},
        // A table field that its table declares mandatory is not mandatory by the form.
        {.mode = Mode::Field,
         .control = ctl::chkMandatoryInput,
         .member = &F::bMandatoryInput,
         .show = mandatory,
         .save = 18,
         .value = [](W& w, const F& f) -> std::optional<NewValue> {
             // For a mandatory table field the box is ticked and disabled, yet false is saved,
             // because the tick came from the table. In other cases the tick itself is saved;
             // bTableMandatory has no effect on a field that is not a table field.
             return !(f.bIsTableField && f.bTableMandatory) && w.ticked(ctl::chkMandatoryInput);
         }},
        {.mode = Mode::Field,
         .control = ctl::txtLangUnitExpr,
         .member = &F::sLanguageUnitExpression,
         .conv = Conv::Text,
         .save = 19},
        {.mode = Mode::Field,
         .control = ctl::cboFieldZoom,
         .member = &F::nZoomField,
         .conv = Conv::List,
         .save = 21},
        {.mode = Mode::Field,
         .control = ctl::txtFieldZoomTo,
         .member = &F::sZoomTo,
         .conv = Conv::Text,
         .save = 22},
        {.mode = Mode::Field,
         .control = ctl::txtZoomReturnField,
         .member = &F::sZoomReturnField,
         .conv = Conv::Text,
         .save = 23},
        {.mode = Mode::Field,
         .control = ctl::txtZoomToParallelMenus,
         .member = &F::sZoomToParallelMenus,
         .conv = Conv::Text,
         .save = 24},
        {.mode = Mode::Field,
         .control = ctl::txtZoomInd,
         .member = &F::iZoomIndex,
         .conv = Conv::Text,
         .save = 33},
        {.mode = Mode::Field,
         .control = ctl::txtSearchDesc,
         .member = &F::sSearchField,
         .conv = Conv::Text,
         .save = 34},
        {.mode = Mode::Field,
         .control = ctl::chkMultiCurrency,
         .member = &F::bMultiCurrency,
         .conv = Conv::Tick,
         .save = 25},
        // The multi-currency box's reaction writes its own element text; the record's element stands.
        {.mode = Mode::Field, .control = ctl::txtElement, .show = showElement},
        {.mode = Mode::Field, .control = std::nullopt, .show = [](W& w, const F&) { w.showFieldTable302(); }},
        {.mode = Mode::Field,
         .control = ctl::txtInpRefExpr,
         .member = &F::sInpRefExpr,
         .conv = Conv::Text,
         .save = 26},
        {.mode = Mode::Field,
         .control = ctl::chkSyncField,
         .member = &F::bSyncField,
         .conv = Conv::Tick,
         .save = 27},
        {.mode = Mode::Field,
         .control = ctl::chkDocu,
         .show = [](W& w, const F&) { w.showFieldDocumentation(); }},
        // The node's image follows the field name's kind; what is copied back after it is read after it.
        {.mode = Mode::Field,
         .control = std::nullopt,
         .save = 29,
         .step =
             [](W& w, F& f) {
                 // This row changes the record itself instead of giving a value. A label or a
                 // field without a table has no place in a table's field list, so an index left
                 // from an earlier kind is reset to 0; for other kinds it stays.
                 if (w.msNewNodeType == QLatin1String("label") || w.msNewNodeType == QLatin1String("ntfield"))
                     f.nTableFieldIndex = 0;
                 // The image is chosen by the same node type as the reset above, so the tree and
                 // the record describe the same kind of field.
                 w.tree().setImage(w.shownNode(), w.msNewNodeType);
             }},
        {.mode = Mode::Field,
         .control = ctl::chkImmediateBehind,
         .member = &F::bImmediateBehind,
         .conv = Conv::Tick,
         .save = 30},
        {.mode = Mode::Field,
         .control = ctl::chkFieldInSingleOcc,
         .member = &F::bFieldInSingleOcc,
         .conv = Conv::Tick,
         .save = 31},
        {.mode = Mode::Field,
         .control = ctl::chkGrid,
         .member = &F::bInGrid,
         .conv = Conv::Tick,
         .before =
             [](W& w, const F& f) {
                 // Needs more than one view and a field shown in multi occurrence. The flag is
                 // read from the record because the row of the multi occurrence box comes later,
                 // and that box may still show the previous field.
                 w.setEnabled(ctl::chkGrid, !gZGLOB_IsOneViewForm() && f.bFieldInMultiOcc);
             },
         .save = 49},
        {.mode = Mode::Field,
         .control = ctl::chkFieldInMultiOcc,
         .member = &F::bFieldInMultiOcc,
         .conv = Conv::Tick,
         .save = 32},
        // A form of one view has no view fields: their members stay.
        {.mode = Mode::Field,
         .control = ctl::chkViewField,
         .member = &F::bIsViewField,
         .show = [](W& w, const F&) { w.showFieldViewField(); },
         .save = 41,
         .value = [](W& w, const F&) -> std::optional<NewValue> {
             // Returning no value is different from returning false: on a form of one view, false
             // would wipe a setting that the user was never able to see.
             if (gZGLOB_IsOneViewForm()) return std::nullopt;
             // A disabled box counts as not ticked, so a tick that remains in it is not saved.
             return w.enabled(ctl::chkViewField) && w.ticked(ctl::chkViewField);
         }},
        {.mode = Mode::Field,
         .control = ctl::chkOccIndependent,
         .member = &F::bOccIndependentViewField,
         .show = shownByAnotherRow<F>,
         .save = 42,
         .value = [](W& w, const F&) -> std::optional<NewValue> {
             // The same exception as for the view field, so that the two members either both stay
             // or are both saved. Here the tick alone decides.
             if (gZGLOB_IsOneViewForm()) return std::nullopt;
             return w.ticked(ctl::chkOccIndependent);
         }},
        {.mode = Mode::Field,
         .control = ctl::chkDependent,
         .member = &F::bDependent,
         .conv = Conv::Tick,
         .save = 43},
        {.mode = Mode::Field,
         .control = ctl::chkAutoEnable,
         .member = &F::bAutoEnable,
         .conv = Conv::Tick,
         .save = 39},
        {.mode = Mode::Field,
         .control = ctl::cboLabelPosition,
         .member = &F::lLabelPosition,
         .conv = Conv::List,
         .save = 44},
        {.mode = Mode::Field,
         .control = ctl::txtLabelHeightSO,
         .member = &F::iLabelHeightSO,
         .conv = Conv::Text,
         .save = 46,
         .value = heightSO},
        {.mode = Mode::Field,
         .control = ctl::txtLabelLengthSO,
         .member = &F::iLabelLengthSO,
         .conv = Conv::Text,
         .save = 45,
         .value = lengthSO},
        {.mode = Mode::Field,
         .control = ctl::lblLabelDescSOText,
         .member = &F::sLabelDescSO,
         .conv = Conv::Caption,
         .save = 50},
        {.mode = Mode::Field,
         .control = ctl::txtLabelHeightMO,
         .member = &F::iLabelHeightMO,
         .conv = Conv::Text,
         .save = 48,
         .value = heightMO},
        {.mode = Mode::Field,
         .control = ctl::txtLabelLengthMO,
         .member = &F::iLabelLengthMO,
         .show = multiOccLength,
         .save = 47,
         .value = lengthMO},
        {.mode = Mode::Field,
         .control = ctl::lblLabelDescMOText,
         .member = &F::sLabelDescMO,
         .conv = Conv::Caption,
         .save = 51},
        {.mode = Mode::Field,
         .control = ctl::lblDataTypeText,
         .member = &F::nDomainIndex,
         .show =
             [](W& w, const F& f) {
                 // Only a display of the domain's type, looked up by the index in the record. The
                 // row has no save number, so the index is not changed from here.
                 w.setCaption(ctl::lblDataTypeText, gZGLOB_DomainDisplayText(f.nDomainIndex));
             }},
    };
}
