// The settings files are text that a person may edit by hand. Whatever they hold, reading must not
// fail, and what was read must survive a write and a second read unchanged: every name, part and
// value, numbers and texts kept apart, and every line that could not be read, as it stood and in
// the section it stood in.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/SettingsFile.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool sameEntries(const QList<platform::ini::Entry>& a, const QList<platform::ini::Entry>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || !(a[i].value == b[i].value)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::ini;
    const Document read =
        parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const Document again = parse(serialize(read, {QStringLiteral("written back")}));
    require(again.unreadBeforeSections == read.unreadBeforeSections);
    require(again.sections.size() == read.sections.size());
    for (qsizetype i = 0; i < read.sections.size(); ++i) {
        require(again.sections[i].parts == read.sections[i].parts);
        require(sameEntries(again.sections[i].entries, read.sections[i].entries));
        require(again.sections[i].unread == read.sections[i].unread);
    }
    return 0;
}
