#pragma once
// The texts a user reads: the README and every page under docs/ that it leads to.
#include <QDir>
#include <QStringList>

inline QStringList userDocs() {
    QStringList paths{QStringLiteral(CALVORO_SOURCE_DIR "/README.md")};
    const QDir docs(QStringLiteral(CALVORO_SOURCE_DIR "/docs"));
    for (const QString& name : docs.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name))
        paths << docs.filePath(name);
    return paths;
}
