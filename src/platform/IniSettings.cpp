/*
 * Serves two settings stores from ini::File documents: one addressed by backslash-separated key
 * paths, the other by an application and a section name. Reads work on file_.document() and search
 * its sections and entries one after another. Writes share one course: take
 * file_.documentToChange() into a local document, alter that, and pass it to file_.commit(), whose
 * answer is the method's result. The machine store writes a whole path as a single section part
 * and splits it again for comparison, while the user store matches its two parts through
 * ini::findSection.
 */
#include "platform/IniSettings.h"

#include <QDir>
#include <QFileInfo>

namespace platform {
namespace {

const QString kEscapes = QStringLiteral("with the escapes \\\\ \\\" \\n \\r \\t \\uXXXX");
const QString kNamesNote = QStringLiteral("Names compare without regard to case.");

QStringList machineComment() {
    return {QStringLiteral("Calvoro machine settings: [key\\path] sections, then name=value lines."),
            QStringLiteral("Numbers are bare digits; texts are in double quotes, %1.").arg(kEscapes),
            QStringLiteral("A value without quotes that is no number is a text as it stands."), kNamesNote};
}

// Every value of the user settings is a text: digits typed without quotes are the text of those digits.
QStringList userComment() {
    return {
        QStringLiteral("Calvoro user settings: [application][section] sections, then key=\"text\" lines."),
        QStringLiteral("Every value is a text, in double quotes %1; one typed without quotes is the text "
                       "as it stands.")
            .arg(kEscapes),
        kNamesNote};
}

// Lines that earlier versions wrote in their comments: found there, the comment is written anew.
QStringList formerCommentLines() {
    // Both stores pass this same list to their file, so a line that only one of them ever wrote is
    // looked for in both.
    return {QStringLiteral("Numbers are bare; texts are in double quotes, %1.").arg(kEscapes),
            QStringLiteral("Numbers are bare digits; texts are in double quotes, %1.").arg(kEscapes),
            QStringLiteral("A value without quotes that is no number is a text as it stands.")};
}

QStringList components(const QString& key) {
    return key.split(u'\\', Qt::SkipEmptyParts);
}

// A section without parts yields an empty path here, since value(0) returns an empty string
// instead of reading out of range.
QStringList sectionPath(const ini::Section& s) {
    return components(s.parts.value(0));
}

bool startsWith(const QStringList& path, const QStringList& prefix, qsizetype length) {
    // std::equal reads length names from both lists, so both must be that long.
    if (path.size() < length || prefix.size() < length) return false;
    return std::equal(prefix.begin(), prefix.begin() + length, path.begin(), ini::sameName);
}

qsizetype keySection(const ini::Document& doc, const QStringList& path) {
    for (qsizetype i = 0; i < doc.sections.size(); ++i) {
        const QStringList p = sectionPath(doc.sections[i]);
        // Equal sizes turn the prefix test into a match of the whole path: A\B does not find
        // A\B\C. The first matching section wins.
        if (p.size() == path.size() && startsWith(p, path, path.size())) return i;
    }
    return -1;
}

// Keeps the spelling of every key along the path as it was first written.
QString spelledPath(const ini::Document& doc, QStringList path) {
    // Each step takes the spelling from the first section that agrees down to that depth. With
    // [Software\Classes\Foo] in the file, software\classes\bar becomes Software\Classes\bar.
    for (qsizetype i = 0; i < path.size(); ++i) {
        for (const ini::Section& s : doc.sections) {
            const QStringList p = sectionPath(s);
            if (!startsWith(p, path, i + 1)) continue;
            path[i] = p[i];
            break;
        }
    }
    return path.join(u'\\');
}

// found must be an index into this same doc, or negative to append a section. The reference points
// into doc.sections and holds only until that list changes.
ini::Section& sectionFor(ini::Document& doc, const QStringList& parts, qsizetype found) {
    if (found >= 0) return doc.sections[found];
    return doc.sections.emplace_back(ini::Section(parts));
}

// A number typed into the user file by hand still reads as its text, digits as they were typed.
QString textOf(const SettingValue& v) {
    return v.kind == SettingValue::Kind::Text ? v.text : v.numberText();
}

}  // namespace

IniMachineSettings::IniMachineSettings(const QString& filePath)
    : file_(filePath, machineComment(), formerCommentLines()) {}

bool IniMachineSettings::keyExists(const QString& key) const {
    const QStringList path = components(key);
    // An empty path is a prefix of every section and would otherwise be found in any file that has
    // one.
    if (path.isEmpty()) return false;
    const auto& sections = file_.document().sections;
    return std::any_of(sections.begin(), sections.end(),
                       [&](const ini::Section& s) { return startsWith(sectionPath(s), path, path.size()); });
}

bool IniMachineSettings::createKey(const QString& key) {
    const QStringList path = components(key);
    if (path.isEmpty()) return false;
    // A key that is there only through a section below it counts as well, so nothing is added and
    // the file is not committed.
    if (keyExists(key)) return true;
    ini::Document next = file_.documentToChange();
    // One section carries the whole path. The keys above it get none of their own, since
    // keyExists() finds them as prefixes.
    next.sections.append(ini::Section(QStringList{spelledPath(next, path)}));
    return file_.commit(next);
}

// Only a section with exactly this path is asked: a key that exists just through its sub-keys has
// no values and gives nullopt.
std::optional<SettingValue> IniMachineSettings::value(const QString& key, const QString& name) const {
    const ini::Document& doc = file_.document();
    const qsizetype i = keySection(doc, components(key));
    if (i < 0) return std::nullopt;
    const ini::Entry* e = ini::findEntry(doc.sections[i], name);
    if (!e) return std::nullopt;
    return e->value;
}

bool IniMachineSettings::setValue(const QString& key, const QString& name, const SettingValue& value) {
    const QStringList path = components(key);
    if (path.isEmpty()) return false;
    ini::Document next = file_.documentToChange();
    // Sought in next, the document the index is then used on. The spelled path matters only when
    // no section was found.
    const qsizetype i = keySection(next, path);
    ini::putEntry(sectionFor(next, {spelledPath(next, path)}, i), name, value);
    return file_.commit(next);
}

// Gives false, without a commit, when the key or the value is not there. The section stays even
// when its last entry goes, so the key still exists.
bool IniMachineSettings::deleteValue(const QString& key, const QString& name) {
    ini::Document next = file_.documentToChange();
    const qsizetype i = keySection(next, components(key));
    if (i < 0) return false;
    const auto removed =
        next.sections[i].entries.removeIf([&](const ini::Entry& e) { return ini::sameName(e.name, name); });
    return removed > 0 && file_.commit(next);
}

// Lists direct children only, in the order they first appear: for A, the sections A\B\C and A\D
// give B and D. An empty key lists the topmost names.
QStringList IniMachineSettings::subKeys(const QString& key) const {
    const QStringList path = components(key);
    QStringList out;
    for (const ini::Section& s : file_.document().sections) {
        const QStringList p = sectionPath(s);
        // A path no longer than the key has no name at path.size(), so this test must come before
        // the child is read.
        if (p.size() <= path.size() || !startsWith(p, path, path.size())) continue;
        const QString& child = p[path.size()];
        const bool known =
            std::any_of(out.begin(), out.end(), [&](const QString& c) { return ini::sameName(c, child); });
        if (!known) out << child;
    }
    return out;
}

// Names the line when the entry is found and has a positive line number, otherwise the section,
// with the key spelled as the caller gave it.
QString IniMachineSettings::placeOf(const QString& key, const QString& name) const {
    const ini::Document& doc = file_.document();
    const QString shown = QDir::toNativeSeparators(QFileInfo(file_.path()).absoluteFilePath());
    const qsizetype i = keySection(doc, components(key));
    const ini::Entry* e = i < 0 ? nullptr : ini::findEntry(doc.sections[i], name);
    if (!e || e->line <= 0) return QStringLiteral("%1, section [%2]").arg(shown, key);
    return QStringLiteral("%1, line %2").arg(shown).arg(e->line);
}

QStringList IniMachineSettings::valueNames(const QString& key) const {
    const ini::Document& doc = file_.document();
    const qsizetype i = keySection(doc, components(key));
    QStringList out;
    if (i < 0) return out;
    for (const ini::Entry& e : doc.sections[i].entries) out << e.name;
    return out;
}

IniUserSettings::IniUserSettings(const QString& filePath)
    : file_(filePath, userComment(), formerCommentLines()) {}

QString IniUserSettings::value(const QString& app, const QString& section, const QString& key,
                               const QString& defaultValue) const {
    const ini::Section* s = ini::findSection(file_.document(), {app, section});
    const ini::Entry* e = s ? ini::findEntry(*s, key) : nullptr;
    // The default stands in only for a missing entry; an entry whose text is empty is returned as
    // it is.
    return e ? textOf(e->value) : defaultValue;
}

// A missing section and one without entries look the same to the caller: both give an empty list.
QList<QPair<QString, QString>> IniUserSettings::section(const QString& app, const QString& section) const {
    QList<QPair<QString, QString>> out;
    const ini::Section* s = ini::findSection(file_.document(), {app, section});
    if (!s) return out;
    for (const ini::Entry& e : s->entries) out.append({e.name, textOf(e.value)});
    return out;
}

bool IniUserSettings::setValue(const QString& app, const QString& section, const QString& key,
                               const QString& value) {
    ini::Document next = file_.documentToChange();
    const QStringList parts{app, section};
    ini::Section* existing = ini::findSection(next, parts);
    ini::Section& s = existing ? *existing : next.sections.emplace_back(ini::Section(parts));
    ini::putEntry(s, key, SettingValue::fromText(value));
    return file_.commit(next);
}

// All sections are altered in one document and committed once, at the end. Sections of the
// application that the list does not name are left as they are.
bool IniUserSettings::replaceSections(const QString& app, const QList<QPair<QString, Pairs>>& sections) {
    ini::Document next = file_.documentToChange();
    for (const auto& [name, pairs] : sections) {
        const QStringList parts{app, name};
        ini::Section* existing = ini::findSection(next, parts);
        // The reference is taken anew for each section, because appending to next.sections may
        // move the ones already there.
        ini::Section& s = existing ? *existing : next.sections.emplace_back(ini::Section(parts));
        QList<QPair<QString, SettingValue>> values;
        for (const auto& [key, value] : pairs) values.append({key, SettingValue::fromText(value)});
        ini::replaceEntries(s, values);
    }
    return file_.commit(next);
}

}  // namespace platform
