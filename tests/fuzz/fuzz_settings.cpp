// The settings files are text that a person may edit by hand. Whatever they hold, reading must not
// fail; a write that changes nothing gives the file back byte for byte (the writer's own comment
// aside, which it writes anew); and a write that sets one value changes that value and nothing else
// that is read or left unread.
#include <QByteArray>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/SettingsFile.h"

namespace {

using namespace platform::ini;

void require(bool condition) {
    if (!condition) std::abort();
}

bool sameEntries(const QList<Entry>& a, const QList<Entry>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || !(a[i].value == b[i].value)) return false;
    return true;
}

// A file's last line without a line end takes the file's own when a line is written after it: in a
// CRLF file, its carriage return.
QList<QByteArray> unreadTexts(const Document& doc) {
    QList<QByteArray> texts;
    for (const UnreadLine& line : doc.unreadLines)
        texts << (line.text.endsWith('\r') ? line.text.chopped(1) : line.text);
    std::sort(texts.begin(), texts.end());
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList own{QStringLiteral("written back"), QStringLiteral("and its second line")};
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Document read = parse(bytes, own);
    const QByteArray unchanged = serialize(read, own);
    const Document again = parse(unchanged, own);
    // Only a second copy of the writer's own comment goes, and a copy of it cut short is made whole.
    if (read.ownComments.isEmpty()) require(unchanged == bytes);
    require(again.sections.size() == read.sections.size());
    for (qsizetype i = 0; i < read.sections.size(); ++i) {
        require(again.sections[i].parts == read.sections[i].parts);
        require(sameEntries(again.sections[i].entries, read.sections[i].entries));
    }
    require(unreadTexts(again) == unreadTexts(read));
    require(serialize(again, own) == unchanged);

    // One value set: in the first section, or in a new one when the file has none.
    Document next = read;
    const auto set = platform::SettingValue::fromText(QStringLiteral("set by the fuzz \"target\"\n"));
    if (next.sections.isEmpty()) next.sections << Section(QStringList{QStringLiteral("new section")});
    putEntry(next.sections.front(), QStringLiteral("fuzz.name"), set);
    const Document written = parse(serialize(next, own), own);
    require(written.sections.size() == next.sections.size());
    for (qsizetype i = 0; i < next.sections.size(); ++i) {
        require(written.sections[i].parts == next.sections[i].parts);
        require(sameEntries(written.sections[i].entries, next.sections[i].entries));
    }
    require(unreadTexts(written) == unreadTexts(again));
    return 0;
}
