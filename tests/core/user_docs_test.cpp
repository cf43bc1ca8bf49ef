// Every relative link of the README and of docs/ leads to a file, and a link to a heading (#name) to
// a heading of that page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "support/UserDocs.h"

namespace {

QString contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The anchors of a page's headings as a Markdown renderer makes them: lower case, without punctuation,
// blanks as hyphens.
QSet<QString> anchorsOf(const QString& page) {
    QSet<QString> anchors;
    static const QRegularExpression heading(QStringLiteral("^#+ +(.+?) *$"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression dropped(QStringLiteral("[^\\w\\- ]"));
    for (const QRegularExpressionMatch& match : heading.globalMatch(page))
        anchors << match.captured(1).toLower().remove(dropped).replace(u' ', u'-');
    return anchors;
}

// The texts outside code blocks and code spans, where a bracket is no link.
QString proseOf(const QString& page) {
    QString prose = page;
    prose.remove(
        QRegularExpression(QStringLiteral("```.*?```"), QRegularExpression::DotMatchesEverythingOption));
    prose.remove(QRegularExpression(QStringLiteral("`[^`]*`")));
    return prose;
}

TEST(UserDocs, EveryRelativeLinkLeadsToAFileAndEveryAnchorToAHeading) {
    const QStringList pages = userDocs();
    ASSERT_GT(pages.size(), 1) << "docs/ holds no page";
    static const QRegularExpression link(QStringLiteral("\\]\\(([^)\\s]+)\\)"));
    int links = 0;
    for (const QString& page : pages) {
        const QString text = contentsOf(page);
        ASSERT_FALSE(text.isEmpty()) << page.toStdString();
        for (const QRegularExpressionMatch& match : link.globalMatch(proseOf(text))) {
            const QString target = match.captured(1);
            if (target.contains(QStringLiteral("://")) || target.startsWith(QStringLiteral("mailto:")))
                continue;
            ++links;
            const QString where = QFileInfo(page).fileName() + ": " + target;
            const QString file = target.section(u'#', 0, 0);
            const QString anchor = target.section(u'#', 1);
            const QString resolved = file.isEmpty() ? page : QFileInfo(page).dir().absoluteFilePath(file);
            ASSERT_TRUE(QFileInfo(resolved).isFile()) << where.toStdString() << " leads to no file";
            if (!anchor.isEmpty()) {
                EXPECT_TRUE(anchorsOf(contentsOf(resolved)).contains(anchor))
                    << where.toStdString() << " names no heading of " << resolved.toStdString();
            }
        }
    }
    EXPECT_GT(links, pages.size()) << "the README leads to the pages of docs/";
}

}  // namespace
