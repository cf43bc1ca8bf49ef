// The settings files are text that a person may edit by hand. Whatever they hold, reading must not
// fail, and what was read must survive a write and a second read unchanged: every name, part and
// value, numbers and texts kept apart, every line that could not be read and every comment, as it
// stood and in the section it stood in; the writer's own comment is not kept as the file's.
#include <QByteArray>
#include <QStringList>
#include <algorithm>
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

// A comment's index may point past the last entry; it is written after them all, and read back there.
bool sameComments(const platform::ini::Section& a, const platform::ini::Section& b) {
    if (a.comments.size() != b.comments.size()) return false;
    for (qsizetype i = 0; i < a.comments.size(); ++i) {
        const auto place = [](const platform::ini::Section& s, qsizetype k) {
            return std::min(s.comments[k].before, s.entries.size());
        };
        if (a.comments[i].text != b.comments[i].text || place(a, i) != place(b, i)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::ini;
    const QStringList own{QStringLiteral("written back")};
    const Document read =
        parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), own);
    const Document again = parse(serialize(read, own), own);
    require(again.unreadBeforeSections == read.unreadBeforeSections);
    require(again.commentsBeforeSections == read.commentsBeforeSections);
    require(again.sections.size() == read.sections.size());
    for (qsizetype i = 0; i < read.sections.size(); ++i) {
        require(again.sections[i].parts == read.sections[i].parts);
        require(sameEntries(again.sections[i].entries, read.sections[i].entries));
        require(again.sections[i].unread == read.sections[i].unread);
        require(again.sections[i].commentsAbove == read.sections[i].commentsAbove);
        require(sameComments(again.sections[i], read.sections[i]));
    }
    return 0;
}
