// The definition dump: after a load, every design record goes to the log so that a developer can
// compare what the editor holds with the server's tables.
#include <concepts>

#include "core/mod_Calvoro_Records_Members.h"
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

// A design record's entry: the members its member table marks for the dump, in their order.
template <class Record>
void dumpRecord(const QString& heading, const QString& arrayName, int i, const Record& record) {
    DumpEntry entry(heading, arrayName, i);
    for (const RecordMember<Record>* member : gCALV_DumpedMembers<Record>())
        entry.add(member->name, gCALV_MemberText(*member, record));
    entry.write();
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

// The last index to visit: the counter's, but never past the end of the array.
int lastIndex(int counter, size_t size) {
    return std::min(counter, static_cast<int>(size) - 1);
}

}  // namespace

void gGLOB_DumpDefinitions() {
    // The writer would drop every entry anyway; a large form need not build them for nothing.
    if (!gbLogging) return;
    for (int i = 0; i < static_cast<int>(gaGroups.size()); ++i)
        if (gaGroups[i].Grpi >= 0)
            dumpRecord(QStringLiteral("######################### Group "), QStringLiteral("gaGroups"), i,
                       gaGroups[i]);
    for (int i = 1; i <= lastIndex(giNrOfFields, gaFields.size()); ++i)
        if (gaFields[i].lFieldId >= 0)
            dumpRecord(QStringLiteral("######################### Field "), QStringLiteral("gaFields"), i,
                       gaFields[i]);
    for (int i = 1; i <= lastIndex(giNrOfDomains, gaDomains.size()); ++i) dumpDomain(i, gaDomains[i]);
    for (int i = 0; i < static_cast<int>(gaSpecificCommands.size()); ++i)
        if (gaSpecificCommands[i].nSpecificCommandId >= 0)
            dumpRecord(QStringLiteral("######################### Form Command "),
                       QStringLiteral("gaSpecificCommands"), i, gaSpecificCommands[i]);
}
