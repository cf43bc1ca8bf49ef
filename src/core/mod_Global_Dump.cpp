// The definition dump: after a load, every design record goes to the log so that a developer can
// compare what the editor holds with the server's tables.
#include <concepts>

#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// One record's entry: its heading line, then one line per dumped field.
class DumpEntry {
  public:
    DumpEntry(const QString& heading, const QString& arrayName, int index)
        : prefix_(QLatin1Char('\t') + arrayName + QLatin1Char('(') + QString::number(index) +
                  QStringLiteral(").")),
          text_(heading + QLatin1Char(' ') + QString::number(index) + kCrLf) {}

    DumpEntry& add(const char* name, const QString& value) { return line(name, value); }
    DumpEntry& add(const char* name, bool value) {
        return line(name, value ? QStringLiteral("True") : QStringLiteral("False"));
    }
    template <std::integral T>
    requires(!std::same_as<T, bool>) DumpEntry& add(const char* name, T value) {
        return line(name, QString::number(static_cast<qint64>(value)));
    }

    void write() const { gGLOB_WriteLog(text_); }

  private:
    DumpEntry& line(const char* name, const QString& value) {
        text_ += prefix_ + QLatin1String(name) + QStringLiteral(" = ") + value + kCrLf;
        return *this;
    }
    QString prefix_;
    QString text_;
};

void dumpGroup(int i, const GroupDefinition& g) {
    DumpEntry(QStringLiteral("######################### Group "), QStringLiteral("gaGroups"), i)
        .add("sLabelCode", g.sLabelCode)
        .add("Grpi", g.Grpi)
        .add("lGroupLevel", g.lGroupLevel)
        .add("lParentGroup", g.lParentGroup)
        .add("lPreviousGroup", g.lPreviousGroup)
        .add("lNextGroup", g.lNextGroup)
        .add("lChildGroup", g.lChildGroup)
        .add("lFirstField", g.lFirstField)
        .add("iNrOfSubGroups", g.iNrOfSubGroups)
        .add("lAlignmentGroupId", g.lAlignmentGroupId)
        .add("bVirtualGroup", g.bVirtualGroup)
        .add("bShowGroupBox", g.bShowGroupBox)
        .add("bRepeatingGroup", g.bRepeatingGroup)
        .add("bGroupInSingleOcc", g.bGroupInSingleOcc)
        .add("bGroupInMultiOcc", g.bGroupInMultiOcc)
        .add("iGroupWidth", g.iGroupWidth)
        .write();
}

void dumpField(int i, const FieldDefinition& f) {
    DumpEntry(QStringLiteral("######################### Field "), QStringLiteral("gaFields"), i)
        .add("sFieldName", f.sFieldName)
        .add("lFieldId", f.lFieldId)
        .add("nOmod", f.nOmod)
        .add("Grpi", f.Grpi)
        .add("lParentField", f.lParentField)
        .add("lNextField", f.lNextField)
        .add("lChildField", f.lChildField)
        .add("bFollowUp", f.bFollowUp)
        .add("bImmediateBehind", f.bImmediateBehind)
        .add("iElement", f.iElement)
        .add("sLabelCode", f.sLabelCode)
        .add("nLabelXPos", f.nLabelXPos)
        .add("iLabelLengthSO", f.iLabelLengthSO)
        .add("iLabelLengthMO", f.iLabelLengthMO)
        .add("iFieldXPos", f.iFieldXPos)
        .add("iFieldYPos", f.iFieldYPos)
        .add("iFieldLength", f.iFieldLength)
        .add("nFieldEndPos", f.nFieldEndPos)
        .add("iColumnId", f.iColumnId)
        .add("sDomainPackage", f.sDomainPackage)
        .add("sDomainCode", f.sDomainCode)
        .add("nDomainIndex", f.nDomainIndex)
        .add("lFieldType", f.lFieldType)
        .add("sDisplayFormat", f.sDisplayFormat)
        .add("bLinkDisplFormatToDomain", f.bLinkDisplFormatToDomain)
        .add("iMinInpLen", f.iMinInpLen)
        .add("iMaxDispLen", f.iMaxDispLen)
        .add("bLinkMaxDisplLenToDomain", f.bLinkMaxDisplLenToDomain)
        .add("iMaxInpLen", f.iMaxInpLen)
        .add("bLinkMaxInpLenToDomain", f.bLinkMaxInpLenToDomain)
        .add("iStartPosOfString", f.iStartPosOfString)
        .add("bDefault", f.bDefault)
        .add("sMessage", f.sMessage)
        .add("bEchoField", f.bEchoField)
        .add("bMandatoryInput", f.bMandatoryInput)
        .add("sLanguageUnitExpression", f.sLanguageUnitExpression)
        .add("bMultiCurrency", f.bMultiCurrency)
        .add("bFieldInSingleOcc", f.bFieldInSingleOcc)
        .add("bFieldInMultiOcc", f.bFieldInMultiOcc)
        .add("bDependent", f.bDependent)
        .add("lLabelPosition", f.lLabelPosition)
        .add("iLabelHeightSO", f.iLabelHeightSO)
        .add("iLabelHeightMO", f.iLabelHeightMO)
        .add("bTableMandatory", f.bTableMandatory)
        .add("sTableDefault", f.sTableDefault)
        .add("nTableNrOfElements", f.nTableNrOfElements)
        .add("bTableRef", f.bTableRef)
        .write();
}

void dumpDomain(int i, const DomainDefinition& d) {
    DumpEntry(QStringLiteral("######################### Domain "), QStringLiteral("gaDomains"), i)
        .add("sDomain", d.sDomain)
        .add("lDataType", d.lDataType)
        .add("sDataTypeDesc", d.sDataTypeDesc)
        .add("bIsCheckBox", d.bIsCheckBox)
        .add("sDisplayFormat", d.sDisplayFormat)
        .add("nDigb", d.nDigb)
        .add("nDiga", d.nDiga)
        .add("nLeng", d.nLeng)
        .add("iMaxDispLen", d.iMaxDispLen)
        .add("iMaxInpLen", d.iMaxInpLen)
        .write();
}

void dumpCommand(int i, const SpecificCommandDefinition& c) {
    DumpEntry(QStringLiteral("######################### Form Command "), QStringLiteral("gaSpecificCommands"),
              i)
        .add("sSpecificCommand", c.sSpecificCommand)
        .add("nSpecificCommandId", c.nSpecificCommandId)
        .add("Grpi", c.Grpi)
        .add("lFieldId", c.lFieldId)
        .add("nSequenceNumber", c.nSequenceNumber)
        .add("nCommandType", c.nCommandType)
        .add("lLinkId", c.lLinkId)
        .write();
}

// The last index to visit: the counter's, but never past the end of the array.
int lastIndex(int counter, size_t size) {
    return std::min(counter, static_cast<int>(size) - 1);
}

}  // namespace

void gGLOB_DumpDefinitions() {
    // The writer would drop every entry anyway; a large form need not build them for nothing.
    if (!gbLogging) return;
    for (int i = 0; i < static_cast<int>(gaGroups.size()); ++i)
        if (gaGroups[i].Grpi >= 0) dumpGroup(i, gaGroups[i]);
    for (int i = 1; i <= lastIndex(giNrOfFields, gaFields.size()); ++i)
        if (gaFields[i].lFieldId >= 0) dumpField(i, gaFields[i]);
    for (int i = 1; i <= lastIndex(giNrOfDomains, gaDomains.size()); ++i) dumpDomain(i, gaDomains[i]);
    for (int i = 0; i < static_cast<int>(gaSpecificCommands.size()); ++i)
        if (gaSpecificCommands[i].nSpecificCommandId >= 0) dumpCommand(i, gaSpecificCommands[i]);
}
