#pragma once
#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>

// The texts of the design tables' records and keys, as the mutation batch carries them: a list of
// pairs "name, value" joined by ", ". Names and text values are quoted twice (they travel as literals
// inside the batch literal), numbers are bare decimals, a YesNo is 1 for yes and 2 for no, a flag set
// is the sum of the powers of two of its true flags. Texts are sent as held: neither trimmed nor cut.

// Pairs in column order. A list starts without a separator (keys, the key prefix); a continuation puts
// ", " before every pair it adds, also the first (record texts go on behind their key prefix, and a
// form command's text goes on behind its key).
class RecordPairs {
  public:
    RecordPairs() = default;
    // capacity: room for what the pairs add behind the head, so that the text is not moved as it grows.
    static RecordPairs continuing(const QString& head, qsizetype capacity = 32);

    RecordPairs& number(const char* column, int64_t value);
    RecordPairs& yesNo(const char* column, bool value);
    RecordPairs& text(const char* column, QStringView value);
    // Bit 0 first.
    RecordPairs& bitSet(const char* column, const QList<bool>& flags);

    const QString& result() const { return m_text; }

  private:
    // The separator and the quoted name, up to the value.
    RecordPairs& name(const char* column);

    QString m_text;
    bool m_separateFirst = false;
};

// The form identity as seven pairs: cpac, cmod, cfrm (as held), clan (the form language), vers, rele,
// cust; the fixed-width values blank-padded to their widths.
QString gDD_BuildKeyPrefix();
