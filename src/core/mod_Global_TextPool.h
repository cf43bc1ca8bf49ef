#pragma once
#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <unordered_set>

// Equal texts kept once: a form repeats its formats, domains, label codes and label texts from field to
// field, and a copy of each for every field would be an allocation kept for the whole session. A text
// is looked up by its characters, so that one already held is found without a copy being made.
class TextPool {
  public:
    // The text held that equals text; else text, held from now on.
    QString share(QStringView text) {
        if (text.isEmpty()) return text.isNull() ? QString() : QString(QLatin1String(""));
        const auto found = texts_.find(text);
        if (found != texts_.end()) return *found;
        return *texts_.insert(text.toString()).first;
    }
    // The same, in place: text takes the copy held.
    void share(QString& text) {
        if (text.isEmpty()) return;
        text = *texts_.insert(text).first;
    }
    void clear() { texts_.clear(); }

  private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(QStringView text) const noexcept { return qHash(text); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    std::unordered_set<QString, Hash, Equal> texts_;
};
