#pragma once
#include <QList>
#include <QString>
#include <cstdint>

#include "core/mod_ZarnInterface_Quoting.h"
#include "server/mod_DesignDefinitions_Pairs.h"

// The record texts and record keys of the design tables: qxlmd315 (groups), qxlmd301 and qxlmd308
// (a field's definition, and its layout and links), qxlmd302 (a field's input reference and default),
// qxlmd316 (form commands), and the key of a field's documentation record in qxlmd150, written as
// the pair lists of server/mod_DesignDefinitions_Pairs.h.

// The last record text built, or for a form command its text (whose key the builder returns).
extern QString gsRecordText;

// The revision of the definitions that this program writes into every group record.
constexpr int kDefinitionsRevision = 8;

// Keys of a group slot (grpi = slot + 1, which for a freed slot is the number its group had) and of a
// field index in the three field tables (sequ = index).
QString groupRecordKey(int slot);
QString fieldRecordKey(int fieldIndex);

// The key of a form command: the eight pairs in the order of the table's index, no key prefix.
QString table316Key(int sequenceNumber);
// The key of the documentation record of a field name.
QString table150Key(const QString& fieldName);

// The log lines written while a group's or a field's links go into its record.
void logGroupLinks(int previous, int next, int parent, int child, int firstField);
void logFieldLinks(int group, int next, int child, int parent, bool followUp);

// The texts over records that carry the fields of the design records by their names, so that the
// column order stands in one place for the builders of the arrays and for tests.

template <class Group>
QString table315Text(const Group& g) {
    const int algr = g.lAlignmentGroupId >= 0 ? g.lAlignmentGroupId + 1 : g.lAlignmentGroupId - 1;
    logGroupLinks(g.lPreviousGroup, g.lNextGroup, g.lParentGroup, g.lChildGroup, g.lFirstField);
    return RecordPairs::continuing(gDD_BuildKeyPrefix())
        .number("grpi", g.Grpi)
        .yesNo("repe", g.bRepeatingGroup)
        .number("levl", g.lGroupLevel)
        .text("labl", g.sLabelCode)
        .yesNo("fram", g.bShowGroupBox)
        .yesNo("inso", g.bGroupInSingleOcc)
        .yesNo("inmo", g.bGroupInMultiOcc)
        .number("pare", g.lParentGroup)
        .number("prev", g.lPreviousGroup)
        .number("next", g.lNextGroup)
        .number("fld1", g.lFirstField)
        .number("algr", algr)
        .yesNo("virt", g.bVirtualGroup)
        .number("chld", g.lChildGroup)
        .number("wdth", g.iGroupWidth)
        .number("za_revi", kDefinitionsRevision)
        .yesNo("za_cbox", g.bCheckBoxesOnly)
        .yesNo("za_newp", g.bNewPage)
        .yesNo("za_besi", g.bPlaceBeside)
        .bitSet("za_misc", {bool(g.bCheckOnGroupBox), bool(g.bRichView), bool(g.bNewPageMO)})
        .result();
}

template <class Field>
QString table301Text(const Field& f) {
    const QString noDomain;  // a table field takes its domain from the table's definition
    return RecordPairs::continuing(gDD_BuildKeyPrefix())
        .number("sequ", f.lFieldId)
        .number("xpos", f.iFieldXPos)
        .number("ypos", f.iFieldYPos)
        .text("fldn", f.sFieldName)
        .number("elem", f.bMultiCurrency ? -1 : f.iElement)
        .text("pacd", f.bIsTableField ? noDomain : f.sDomainPackage)
        .text("cdom", f.bIsTableField ? noDomain : f.sDomainCode)
        .number("typf", f.lFieldType)
        .text("difo", f.sDisplayFormat)
        .yesNo("difl", f.bLinkDisplFormatToDomain)
        .number("mini", f.iMinInpLen)
        .number("maxd", f.iMaxDispLen)
        .yesNo("mxdl", f.bLinkMaxDisplLenToDomain)
        .number("maxi", f.iMaxInpLen)
        .yesNo("mxil", f.bLinkMaxInpLenToDomain)
        .number("sttp", f.iStartPosOfString)
        .number("mult", 2)
        .number("zoom", f.nZoomField)
        .text("zprg", f.sZoomTo)
        .text("zopm", QStringLiteral("1"))  // a menu zoom target is always stored with parallel menu 1
        .text("zret", f.sZoomReturnField)
        .number("zcsp", 0)
        .yesNo("defa", f.bDefault)
        .text("cmes", f.sMessage)
        .yesNo("echo", f.bEchoField)
        .number("flen", f.iFieldLength)
        .number("omod", f.nOmod)
        .yesNo("mand", f.bMandatoryInput)
        .text("dcex", f.sLanguageUnitExpression)
        .text("labl", f.sLabelCode)
        .result();
}

template <class Field>
QString table308Text(const Field& f) {
    logFieldLinks(f.Grpi, f.lNextField, f.lChildField, f.lParentField, f.bFollowUp);
    return RecordPairs::continuing(gDD_BuildKeyPrefix())
        .number("sequ", f.lFieldId)
        .number("grpi", f.Grpi)
        .number("next", f.lNextField)
        .yesNo("fwup", f.bFollowUp)
        .yesNo("behi", f.bImmediateBehind)
        .yesNo("inso", f.bFieldInSingleOcc)
        .number("chld", f.lChildField)
        .yesNo("inmo", f.bFieldInMultiOcc)
        .number("aggr", 2)
        .number("lali", f.nLabelAlignment)
        .number("lxpo", f.nLabelXPos)
        .yesNo("depe", f.bDependent)
        .number("lpos", f.lLabelPosition)
        .number("llso", f.iLabelLengthSO)
        .number("lhso", f.iLabelHeightSO)
        .number("llmo", f.iLabelLengthMO)
        .number("lhmo", f.iLabelHeightMO)
        .number("pare", f.lParentField)
        .number("xend", f.nFieldEndPos)
        .number("colu", f.iColumnId)
        .number("optx", f.lOptions)
        .number("za_hght", f.iFieldHeight)
        .yesNo("za_view", f.bIsViewField)
        .number("za_yesv", f.iYesValue)
        .text("za_srch", f.sSearchField)
        .number("za_cnst", f.iLinkedConst)
        .text("za_icon", f.sIconName)
        .number("za_zind", f.iZoomIndex)
        .number("ctrl", f.lControl)
        .number("za_adju", f.iDataAli)
        .yesNo("za_able", f.bAutoEnable)
        .bitSet("za_misc", {bool(f.bInGrid), bool(f.bOccIndependentViewField)})
        .result();
}

template <class Field>
QString table302Text(const Field& f) {
    const QString none;
    return RecordPairs::continuing(gDD_BuildKeyPrefix())
        .number("sequ", f.lFieldId)
        .number("conv", 0)
        .number("adju", 0)
        .text("ille", none)
        .text("lega", none)
        .number("divf", 0)
        .number("rndm", 0)
        .text("rang", none)
        .text("ranm", none)
        .text("itfo", none)
        .text("inpc", f.sInpRefExpr)
        .text("defa", f.sDefaultValue)
        .text("cnow", none)
        .yesNo("za_prop", f.bSyncField)
        .number("zb_mgui", 1)
        .number("zc_mcur", 2)
        .result();
}

// A form command's text: its kind and link only. The command text itself is the server's and is never
// written; the key travels beside the text.
template <class Command>
QString table316Text(const Command& c) {
    return RecordPairs::continuing(QString())
        .number("btyp", c.nCommandType)
        .number("sequ", c.lLinkId)
        .result();
}

// Over the global arrays; each leaves its text in gsRecordText. These are defined beside the arrays.
QString gDD_BuildTable315Record(int slot);
QString gDD_BuildTable301Record(int fieldIndex);
QString gDD_BuildTable308Record(int fieldIndex);
QString gDD_BuildTable302Record(int fieldIndex);
// Returns the command's key and leaves its text in gsRecordText.
QString gDD_BuildTable316Record(int commandIndex);
QString gDD_BuildTable150Key(int fieldIndex);
