#include "support/FakePlatform.h"

#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"

namespace fake {

namespace {
// Brings a path to the form used as map key, so that case and trailing backslashes don't matter:
// "Soft\Demo\" and "soft\demo" meet in one entry.
QString normKey(const QString& key) {
    QString k = key.toLower();
    while (k.endsWith(QLatin1Char('\\'))) k.chop(1);
    return k;
}
}  // namespace

bool MachineSettings::keyExists(const QString& key) const {
    return !failReads && keys_.contains(normKey(key));
}

// Creates each missing ancestor as well: "A\B\C" adds "a", "a\b" and "a\b\c". A key already there
// keeps its values and its first spelling.
bool MachineSettings::createKey(const QString& key) {
    if (failWrites) return false;
    const QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& p : parts) {
        path = path.isEmpty() ? p : path + QLatin1Char('\\') + p;
        auto it = keys_.find(normKey(path));
        if (it == keys_.end()) keys_.insert(normKey(path), Key{path, {}});
    }
    return true;
}

// A failed read, a missing key and a missing name all give nullopt, so the caller can't tell them
// apart.
std::optional<platform::SettingValue> MachineSettings::value(const QString& key, const QString& name) const {
    if (failReads) return std::nullopt;
    auto it = keys_.find(normKey(key));
    if (it == keys_.end()) return std::nullopt;
    for (const auto& [n, v] : it->values)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return std::nullopt;
}

// Creating the key first gives the entry its written name, which subKeys reports. Overwriting a
// value keeps the spelling its name was first stored with.
bool MachineSettings::setValue(const QString& key, const QString& name, const platform::SettingValue& value) {
    if (failWrites || !createKey(key)) return false;
    auto& values = keys_[normKey(key)].values;
    for (auto& [n, v] : values)
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return true;
        }
    values.append({name, value});
    return true;
}

bool MachineSettings::deleteValue(const QString& key, const QString& name) {
    if (failWrites) return false;
    auto it = keys_.find(normKey(key));
    if (it == keys_.end()) return false;
    // True only if a value was removed; an absent name gives false, as an absent key does.
    return it->values.removeIf(
               [&](const auto& p) { return p.first.compare(name, Qt::CaseInsensitive) == 0; }) > 0;
}

QStringList MachineSettings::subKeys(const QString& key) const {
    QStringList out;
    // The closing backslash keeps siblings out: for "a\b" the prefix "a\b\" doesn't match "a\bc".
    const QString prefix = normKey(key) + QLatin1Char('\\');
    for (auto it = keys_.begin(); it != keys_.end(); ++it) {
        if (!it.key().startsWith(prefix)) continue;
        const QString rest = it.key().mid(prefix.size());
        // A further backslash means a deeper descendant, so below "a" the entry "a\b" is listed
        // and "a\b\c" is not.
        if (!rest.contains(QLatin1Char('\\'))) out << it->name.section(QLatin1Char('\\'), -1);
    }
    return out;
}

QStringList MachineSettings::valueNames(const QString& key) const {
    QStringList out;
    auto it = keys_.find(normKey(key));
    if (it == keys_.end()) return out;
    for (const auto& p : it->values) out << p.first;
    return out;
}

QString UserSettings::value(const QString& app, const QString& section, const QString& key,
                            const QString& defaultValue) const {
    // App and section must match exactly, while the key is compared without regard to case.
    for (const auto& [k, v] : sections_.value(app + QLatin1Char('|') + section))
        if (k.compare(key, Qt::CaseInsensitive) == 0) return v;
    return defaultValue;
}

QList<QPair<QString, QString>> UserSettings::section(const QString& app, const QString& section) const {
    return sections_.value(app + QLatin1Char('|') + section);
}

bool UserSettings::setValue(const QString& app, const QString& section, const QString& key,
                            const QString& value) {
    if (failWrites) return false;
    auto& list = sections_[app + QLatin1Char('|') + section];
    for (auto& [k, v] : list)
        if (k.compare(key, Qt::CaseInsensitive) == 0) {
            v = value;
            return true;
        }
    list.append({key, value});
    return true;
}

// Only the sections named here are emptied and refilled; others stay. Where a key comes twice in
// the pairs, the later value wins, because setValue overwrites.
bool UserSettings::replaceSections(const QString& app, const QList<QPair<QString, Pairs>>& sections) {
    if (failWrites) return false;
    for (const auto& [name, pairs] : sections) {
        sections_[app + QLatin1Char('|') + name].clear();
        for (const auto& [key, value] : pairs) setValue(app, name, key, value);
    }
    return true;
}

ScriptedDialogs::~ScriptedDialogs() = default;

ScriptedDialogs& ScriptedDialogs::expectBox(const QString& prompt, int style, const QString& title,
                                            int answer) {
    boxes_.push_back(ExpectedBox{prompt, style, title, answer, false, false});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectBoxContaining(const QString& text, int answer) {
    boxes_.push_back(ExpectedBox{text, 0, {}, answer, true, true});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectInput(const QString& answer) {
    inputs_.push_back(answer);
    return *this;
}

// Boxes are matched strictly in the order they were expected. A box that differs from the front
// expectation fails the test but still uses it up and gets its answer, so the code under test runs
// on.
int ScriptedDialogs::messageBox(const QString& prompt, int style, const QString& title) {
    const ShownBox box{prompt, style, title};
    shown.append(box);
    // The hook runs before the queue is looked at, so it can still add the expectation for this
    // very box.
    if (onBox) onBox(box);
    if (boxes_.empty()) {
        ADD_FAILURE() << "unexpected box: \"" << prompt.toStdString() << "\" style " << style << " title \""
                      << title.toStdString() << "\"";
        return platform::Cancel;
    }
    // A copy, because pop_front destroys the element that a reference would name.
    const ExpectedBox want = boxes_.front();
    boxes_.pop_front();
    const bool promptOk = want.promptContains ? prompt.contains(want.prompt) : prompt == want.prompt;
    EXPECT_TRUE(promptOk) << "box prompt \"" << prompt.toStdString() << "\", expected \""
                          << want.prompt.toStdString() << "\"";
    if (!want.anyStyleAndTitle) {
        EXPECT_EQ(style, want.style) << "box \"" << prompt.toStdString() << "\"";
        EXPECT_EQ(title, want.title) << "box \"" << prompt.toStdString() << "\"";
    }
    return want.answer;
}

QString ScriptedDialogs::inputBox(const QString& prompt, const QString&, const QString&) {
    inputPrompts << prompt;
    if (inputs_.empty()) {
        ADD_FAILURE() << "unexpected input box: \"" << prompt.toStdString() << "\"";
        return {};
    }
    QString answer = inputs_.front();
    inputs_.pop_front();
    return answer;
}

void ScriptedDialogs::setStatusText(int panel, const QString& text) {
    // Texts for other panels are dropped.
    if (panel == 1) statusTexts << text;
}

void ScriptedDialogs::verifyAllShown() {
    for (const auto& b : boxes_)
        ADD_FAILURE() << "expected box never shown: \"" << b.prompt.toStdString() << "\"";
    for (const auto& i : inputs_)
        ADD_FAILURE() << "expected input never asked, answer \"" << i.toStdString() << "\"";
    // Emptying the queues lets a test call this itself without TearDown reporting the same
    // leftovers again.
    boxes_.clear();
    inputs_.clear();
}

platform::OpenResult Shell::showHelp(const QString& helpFile, int command, int contextId) {
    helpShown.append({helpFile, command, contextId});
    return succeed ? platform::OpenResult::Opened : failure;
}

platform::OpenResult Shell::openFile(const QString& path) {
    filesOpened << path;
    return succeed ? platform::OpenResult::Opened : failure;
}

Platform installFakePlatform() {
    auto machine = std::make_unique<MachineSettings>();
    auto user = std::make_unique<UserSettings>();
    auto dialogs = std::make_unique<ScriptedDialogs>();
    auto shell = std::make_unique<Shell>();
    auto clipboard = std::make_unique<Clipboard>();
    // The pointers are taken before the moves below empty the unique_ptrs, and they hold only
    // while the platform layer keeps these objects.
    Platform p{machine.get(), user.get(), dialogs.get(), shell.get(), clipboard.get()};
    platform::install(std::move(machine));
    platform::install(std::move(user));
    platform::install(std::move(dialogs));
    platform::install(std::move(shell));
    platform::install(std::move(clipboard));
    return p;
}

}  // namespace fake

void PlatformTest::SetUp() {
    gGLOB_ResetRunState();
    // What a test without this fixture left (a settings notice held for later, a pending exit status)
    // is not this test's.
    platform::resetServices();
    platform_ = fake::installFakePlatform();
}

void PlatformTest::TearDown() {
    // This comes before the reset because platform_ doesn't own the dialogs it points to.
    platform_.dialogs->verifyAllShown();
    platform::resetServices();
    gGLOB_SetMessageHandler({});
}
